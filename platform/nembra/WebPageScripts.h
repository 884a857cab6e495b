#pragma once
// What a page answers by running our own scripts in it (reads, commands) and
// its pictures. Each completion runs once, on the main thread; once the page
// is torn down every read answers empty and every command does nothing.
#include "nembra/WebPageValues.h"

#include "runtime/GLibOwnership.h"

#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nembra {

enum class WebSnapshotRegion { visible, fullPage };

class WebPageScripts {
public:
  using ScriptCompletion = std::function<void(std::optional<nlohmann::json>)>;

  // currentURL is the page's own, read when a read needs it.
  WebPageScripts(WebKitWebView* view, const std::optional<foundation::URL>& currentURL);
  WebPageScripts(const WebPageScripts&) = delete;
  WebPageScripts& operator=(const WebPageScripts&) = delete;

  // Runs a function body in the page with named arguments; the result is its
  // JSON text, or none when the script threw.
  void evaluateScript(const std::string& functionBody, const nlohmann::json& arguments, ScriptCompletion completion);
  // The same with one of our resource scripts as the body.
  void runResourceScript(const char* resource, const nlohmann::json& arguments, ScriptCompletion completion);

  void visibleText(int maximumLength, std::function<void(std::string)> completion);
  void aiPageSnapshot(int maximumTextLength, int maximumLinkCount, int maximumHTMLLength,
                      std::function<void(WebAIPageSnapshot)> completion);
  void epubDocumentSnapshot(int maximumCharacters,
                            std::function<void(std::optional<WebEPUBDocumentSnapshot>)> completion);
  void contextMenuElement(double x, double y, std::function<void(std::optional<WebPageContextElement>)> completion);
  void declaredIconData(std::size_t maximumByteCount, std::function<void(std::optional<std::string>)> completion);
  void declaredIconURLs(int maximumCount, std::function<void(std::vector<foundation::URL>)> completion);
  // Image of the visible area or of the whole document (none on failure).
  void snapshot(WebSnapshotRegion region, std::function<void(runtime::GObjectRef<GdkTexture>)> completion);

  void pageUp();
  void pageDown();
  void jumpToTop();
  void jumpToBottom();

  // The page is torn down.
  void end() { view = nullptr; }

private:
  WebKitWebView* view;
  const std::optional<foundation::URL>& currentURL;
};

} // namespace nembra
