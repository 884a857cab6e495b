// The AI page remix on a page: style patches in our script world, the page's
// look for the remix tools, and the replays that re-apply patches after a reload.
#include "nembra/PageResources.h"
#include "nembra/WebPageModel.h"
#include "nembra/WebPageScriptResults.h"

namespace nembra {

namespace {

// Caps sent to ai-remix-visual.js by aiRemixVisualSnapshot. The answer is not cut again on this
// side, so these numbers take effect only through the script.
constexpr int maximumVisualElements = 40;
constexpr int maximumVisualText = 120;
constexpr int maximumVisualVariables = 40;

// An answer given without running any script: not ok, no styles counted, no content match. Only
// the code tells the caller why.
WebAIRemixPatchResult refused(const char* code) { return {false, code, 0, false}; }

// The page key of the document a replay runs in, worked out the way
// aiRemixPageKey does; the replay runs only where it equals its own.
constexpr const char* replayGuardStart = R"JS((() => {
  const key = (() => {
    const scheme = location.protocol.replace(/:$/, '').toLowerCase();
    if (scheme !== 'http' && scheme !== 'https') return null;
    let path = location.pathname;
    try { path = decodeURIComponent(path); } catch (error) {}
    return scheme + '://' + location.hostname.toLowerCase() + (location.port ? ':' + location.port : '') + (path || '/');
  })();
  if (key !== )JS";

} // namespace

void WebPageModel::addRemixReplays(WebKitUserContentManager* manager) const {
  for (const auto& [id, replay] : remixReplays) {
    const auto& [pageKey, source] = replay;
    // dump() writes the page key as a quoted, escaped JavaScript literal, so a quote or backslash
    // in it cannot end the comparison early. The source sits in the same arrow function as the
    // guard, which is why the guard's return skips it. The line break before the closing brace
    // keeps a trailing // comment in the source from swallowing the end of the wrapper.
    const std::string guarded =
        std::string(replayGuardStart) + nlohmann::json(pageKey).dump() + ") return;\n" + source + "\n})();";
    // The null allow and block lists let the script into every address, so the guard in its text
    // is what limits it to one page. Frames inside the page do not get it.
    WebKitUserScript* script =
        webkit_user_script_new_for_world(guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, scriptWorldName, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager holds its own reference after the add, so the one from the constructor is given
    // back here.
    webkit_user_script_unref(script);
  }
}

// Shared path of apply, remove and clear. A refusal calls completion before this returns, so
// callers must be ready for an answer during their own call.
void WebPageModel::runRemixPatchScript(const char* action, const std::string& patchID, const std::string& css,
                                       const std::string& expectedPageKey,
                                       std::function<void(WebAIRemixPatchResult)> completion) {
  const auto key = currentURL_ ? aiRemixPageKey(*currentURL_) : std::nullopt;
  // An absent address gives no key and is refused here too, which is what allows currentURL_ to be
  // dereferenced below.
  if (destroyed || !key || *key != expectedPageKey) {
    completion(refused("PAGE_KEY_MISMATCH"));
    return;
  }
  // The script checks the address again: a navigation may commit before it runs.
  runResourceScript("ai-remix-patch.js",
                    {{"action", action}, {"patchID", patchID}, {"css", css}, {"expectedHref", currentURL_->string()}},
                    [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                      // An absent or malformed result still becomes an answer, with the code
                      // SCRIPT_FAILED.
                      completion(scriptresults::remixPatch(result));
                    });
}

void WebPageModel::applyAIRemixCSS(const std::string& patchID, const std::string& css, const std::string& expectedPageKey,
                                   std::function<void(WebAIRemixPatchResult)> completion) {
  runRemixPatchScript("apply", patchID, css, expectedPageKey, std::move(completion));
}

void WebPageModel::removeAIRemixCSS(const std::string& patchID, const std::string& expectedPageKey,
                                    std::function<void(WebAIRemixPatchResult)> completion) {
  runRemixPatchScript("remove", patchID, {}, expectedPageKey, std::move(completion));
}

void WebPageModel::clearAIRemixCSS(const std::string& expectedPageKey,
                                   std::function<void(WebAIRemixPatchResult)> completion) {
  // Names no patch, so the id and the css both go to the script as empty strings.
  runRemixPatchScript("clear", {}, {}, expectedPageKey, std::move(completion));
}

void WebPageModel::aiRemixVisualSnapshot(std::function<void(std::optional<WebAIRemixVisualSnapshot>)> completion) {
  // Takes no page key, unlike the patch operations: the answer describes whichever document the
  // script ran in.
  runResourceScript(
      "ai-remix-visual.js",
      {{"maximumElements", maximumVisualElements},
       {"maximumText", maximumVisualText},
       {"maximumVariables", maximumVisualVariables}},
      [completion = std::move(completion)](std::optional<nlohmann::json> result) {
        completion(scriptresults::remixVisualSnapshot(result));
      });
}

void WebPageModel::installAIRemixRefreshReplay(const std::string& id, const std::string& expectedPageKey,
                                               const std::string& source) {
  if (destroyed) return;
  // Installing under an id already in use replaces its page key and source. The entry has to be
  // stored before the rebuild for the rebuild to see it.
  remixReplays[id] = {expectedPageKey, source};
  rebuildUserContent();
}

void WebPageModel::removeAIRemixRefreshReplay(const std::string& id) {
  // The destroyed check comes first, so nothing is erased after teardown. An unknown id erases 0
  // entries and spares the rebuild.
  if (destroyed || remixReplays.erase(id) == 0) return;
  rebuildUserContent();
}

void WebPageModel::clearAIRemixRefreshReplays() {
  if (destroyed || remixReplays.empty()) return;
  remixReplays.clear();
  rebuildUserContent();
}

} // namespace nembra
