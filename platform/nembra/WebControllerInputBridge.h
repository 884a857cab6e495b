#pragma once
// The road from an on-screen controller to a web page: the page's frame that
// takes key events asks for input sessions, receives batches of key events
// and releases every key it holds. The controller's session model holds a
// bridge weakly (it watches `going`); the page owns it. Main thread only.
#include "foundation/UUID.h"

#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nembra {

struct WebControllerInputStatus {
  enum class State {
    idle,       // no document of the page registered
    registered, // a document registered; no session
    connecting, // a session was asked for and not yet taken up
    ready,      // the page takes key events of `sessionID`
    failed,     // the page's side reported a failure
  };

  State state = State::idle;
  std::optional<std::string> frameID;
  std::optional<foundation::UUID> sessionID;
  std::optional<std::string> failureMessage;

  bool isReady() const { return state == State::ready && sessionID.has_value(); }
  bool operator==(const WebControllerInputStatus&) const = default;
};

struct WebControllerKeyEvent {
  foundation::UUID sessionID;
  std::uint64_t sequence = 0;
  std::string code;
  std::string key;
  std::int64_t location = 0;
  bool isDown = false;
  std::uint8_t modifiers = 0; // shift 1, control 2, alt 4, meta 8

  bool operator==(const WebControllerKeyEvent&) const = default;
};

class WebControllerInputBridge {
public:
  WebControllerInputBridge() = default;
  WebControllerInputBridge(const WebControllerInputBridge&) = delete;
  WebControllerInputBridge& operator=(const WebControllerInputBridge&) = delete;
  virtual ~WebControllerInputBridge() { going.emit(); }

  // Whether controller input is wanted now.
  virtual void setActive(bool active) = 0;
  // The page can take a new session now.
  virtual bool canBeginSession() const = 0;
  // Asks the page to open session `id`; false when refused at once.
  virtual bool beginSession(const foundation::UUID& id, bool legacyKeyCode) = 0;
  // One batch, delivered in order.
  virtual void send(const std::vector<WebControllerKeyEvent>& events) = 0;
  // The page lets every key go up and ends its session.
  virtual void releaseAll(std::string_view reason) = 0;
  virtual void refreshCurrentDocumentRegistration() = 0;
  virtual const WebControllerInputStatus& status() const = 0;

  std::function<void(const WebControllerInputStatus&)> onStatusChange;
  // The page released input itself, with a reason code ("navigation", "blur", ...).
  std::function<void(const std::string&)> onRelease;
  // A session may be begun again.
  std::function<void()> onReady;

  // Emitted once when the bridge is destroyed.
  sigc::signal<void()> going;
};

} // namespace nembra
