#pragma once
// The AI page remix on one page. Patches are style elements our script world
// keeps; each operation refuses a page whose key differs from expectedPageKey.
// A replay is a script of this view that re-applies a patch after reloads of
// that page only; it survives the workspace's user-script pushes.
#include "nembra/WebAIRemix.h"
#include "nembra/WebPageScripts.h"

#include <webkit/webkit.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace nembra {

class WebPageRemix {
public:
  // userContentChanged rebuilds the page's scripts, which takes addReplays.
  WebPageRemix(WebPageScripts& scripts, const std::optional<foundation::URL>& currentURL,
               std::function<void()> userContentChanged);
  WebPageRemix(const WebPageRemix&) = delete;
  WebPageRemix& operator=(const WebPageRemix&) = delete;

  void visualSnapshot(std::function<void(std::optional<WebAIRemixVisualSnapshot>)> completion);
  void applyCSS(const std::string& patchID, const std::string& css, const std::string& expectedPageKey,
                std::function<void(WebAIRemixPatchResult)> completion);
  void removeCSS(const std::string& patchID, const std::string& expectedPageKey,
                 std::function<void(WebAIRemixPatchResult)> completion);
  void clearCSS(const std::string& expectedPageKey, std::function<void(WebAIRemixPatchResult)> completion);
  void installRefreshReplay(const std::string& id, const std::string& expectedPageKey, const std::string& source);
  void removeRefreshReplay(const std::string& id);
  void clearRefreshReplays();
  std::size_t refreshReplayCount() const { return replays.size(); }

  // The replays as scripts of the page's content manager.
  void addReplays(WebKitUserContentManager* manager) const;
  // The page is torn down: patches are refused and replays stay as they are.
  void end() { ended = true; }

private:
  void runPatchScript(const char* action, const std::string& patchID, const std::string& css,
                      const std::string& expectedPageKey, std::function<void(WebAIRemixPatchResult)> completion);

  WebPageScripts& scripts;
  const std::optional<foundation::URL>& currentURL;
  std::function<void()> userContentChanged;
  bool ended = false;
  // Replay id -> its page key and source.
  std::map<std::string, std::pair<std::string, std::string>> replays;
};

} // namespace nembra
