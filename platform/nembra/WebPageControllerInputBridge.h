#pragma once
// The controller input bridge of one page over WebKitGTK. Our script
// (controller-input.js) runs in our own script world of every frame and keeps
// one request open to us through a message handler registered for that world
// only; we answer it with the frame's commands. The focused frame is found by
// a probe that the top document hands down the chain of focused frames with
// a token only we know; the frame that reports it back through the handler
// takes the session. Main thread only.
#include "nembra/WebControllerInputBridge.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <string>

namespace nembra {

class WebPageControllerInputBridge final : public WebControllerInputBridge {
public:
  static constexpr const char* messageHandlerName = "talvoController";
  // A page's failure text is kept to this many bytes.
  static constexpr std::size_t maximumFailureMessageBytes = 200;

  explicit WebPageControllerInputBridge(WebKitUserContentManager* userContent);
  ~WebPageControllerInputBridge() override;

  // Adds our script; called whenever the page rebuilds its user content.
  void addScript(WebKitUserContentManager* userContent) const;
  // A load of the top document started, was committed (a new document) or ended.
  void mainFrameLoadStarted() { navigating = true; }
  void mainFrameCommitted();
  void mainFrameLoadEnded() { navigating = false; }
  // The web process went away.
  void contentTerminated();
  // Lets every open request go; the page is being torn down.
  void detach();

  void setActive(bool active) override;
  bool canBeginSession() const override;
  bool beginSession(const foundation::UUID& id, bool legacyKeyCode) override;
  void send(const std::vector<WebControllerKeyEvent>& events) override;
  void releaseAll(std::string_view reason) override;
  void refreshCurrentDocumentRegistration() override;
  const WebControllerInputStatus& status() const override { return status_; }

  void noteMessageContext(JSCContext* context) {
    if (!replyContext) replyContext = runtime::GObjectRef<JSCContext>::retain(context);
  }
  // One message from our script; false when it is refused (wrong shape).
  bool receive(const std::string& text, WebKitScriptMessageReply* reply);

private:
  struct Frame {
    bool isTop = false;
    runtime::GObjectRef<WebKitScriptMessageReply> waiting;
    nlohmann::json queued = nlohmann::json::array();
  };

  void enqueue(const std::string& frameKey, nlohmann::json command);
  void flush(Frame& frame);
  void answer(WebKitScriptMessageReply* reply, const std::string& text);
  void dropFrames(bool tellFrames);
  void endSession();
  void publish(WebControllerInputStatus status);
  void pageReleased(const std::string& reason);
  bool hasSession() const { return pendingSession.has_value() || status_.sessionID.has_value(); }

  WebKitUserContentManager* userContent;
  gulong messageHandler = 0;
  runtime::GObjectRef<JSCContext> replyContext;
  std::map<std::string, Frame> frames;
  std::optional<std::string> topFrame;
  std::optional<std::string> targetFrame;
  std::optional<foundation::UUID> pendingSession;
  bool pendingLegacyKeyCode = false;
  std::optional<std::string> probeToken;
  bool active = false;
  bool navigating = false; // the top document may unload for a new one
  WebControllerInputStatus status_;
  runtime::SourceHandle refresh;
};

} // namespace nembra
