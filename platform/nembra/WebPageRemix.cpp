/*
 * Applies, removes and clears style patches in a page through a script, reads the page's look, and
 * keeps replay scripts for later loads. Patch calls go through one check of the page key and then
 * one script, whose answer is read into a plain result. Replays are only stored here: a change
 * calls userContentChanged, whose rebuild is expected to call addReplays with the content manager.
 * After end, patch calls are refused and the stored replays can no longer change.
 */
#include "nembra/WebPageRemix.h"

#include "nembra/PageResources.h"
#include "nembra/WebPageScriptResults.h"

namespace nembra {

namespace {

// Limits for what ai-remix-visual.js collects. The reader of its answer takes whatever comes back,
// without counting.
constexpr int maximumVisualElements = 40;
constexpr int maximumVisualText = 120;
constexpr int maximumVisualVariables = 40;

// Has the same form as a script's own answer, so callers handle a refusal like any other failed
// patch.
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

// The address is held by reference, so it must outlive this object, and each patch call sees the
// page's present address.
WebPageRemix::WebPageRemix(WebPageScripts& scripts, const std::optional<foundation::URL>& currentURL,
                           std::function<void()> userContentChanged)
    : scripts(scripts), currentURL(currentURL), userContentChanged(std::move(userContentChanged)) {}

void WebPageRemix::addReplays(WebKitUserContentManager* manager) const {
  // The map is sorted by id, so replays are added in id order and not in the order they were
  // installed.
  for (const auto& [id, replay] : replays) {
    const auto& [pageKey, source] = replay;
    // The key is embedded as an escaped JSON string, which JavaScript reads as a literal. On a
    // mismatch the guard returns from the function that also encloses the source, so none of it
    // runs. The source follows on its own line and is closed on another, so a // comment at its
    // end does no harm.
    const std::string guarded =
        std::string(replayGuardStart) + nlohmann::json(pageKey).dump() + ") return;\n" + source + "\n})();";
    // No address lists are given, so the script enters the top frame of every page and the guard
    // alone decides whether the source runs.
    WebKitUserScript* script =
        webkit_user_script_new_for_world(guarded.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, scriptWorldName, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // Drops the creation reference; the manager keeps the script through its own.
    webkit_user_script_unref(script);
  }
}

void WebPageRemix::runPatchScript(const char* action, const std::string& patchID, const std::string& css,
                                  const std::string& expectedPageKey,
                                  std::function<void(WebAIRemixPatchResult)> completion) {
  const auto key = currentURL ? aiRemixPageKey(*currentURL) : std::nullopt;
  // Covers a page that has ended, an address without a key and a page other than the expected one.
  // Past this point currentURL is known to hold a value, which the argument list below relies on.
  // On refusal completion runs inside this call.
  if (ended || !key || *key != expectedPageKey) {
    completion(refused("PAGE_KEY_MISMATCH"));
    return;
  }
  // The script checks the address again: a navigation may commit before it runs.
  scripts.runResourceScript(
      "ai-remix-patch.js",
      {{"action", action}, {"patchID", patchID}, {"css", css}, {"expectedHref", currentURL->string()}},
      [completion = std::move(completion)](std::optional<nlohmann::json> result) {
        // Captures nothing of this object, so the answer can still be delivered after it is gone.
        completion(scriptresults::remixPatch(result));
      });
}

void WebPageRemix::applyCSS(const std::string& patchID, const std::string& css, const std::string& expectedPageKey,
                            std::function<void(WebAIRemixPatchResult)> completion) {
  runPatchScript("apply", patchID, css, expectedPageKey, std::move(completion));
}

void WebPageRemix::removeCSS(const std::string& patchID, const std::string& expectedPageKey,
                             std::function<void(WebAIRemixPatchResult)> completion) {
  runPatchScript("remove", patchID, {}, expectedPageKey, std::move(completion));
}

void WebPageRemix::clearCSS(const std::string& expectedPageKey, std::function<void(WebAIRemixPatchResult)> completion) {
  // Clearing concerns no single patch, so the id and css are sent empty.
  runPatchScript("clear", {}, {}, expectedPageKey, std::move(completion));
}

void WebPageRemix::visualSnapshot(std::function<void(std::optional<WebAIRemixVisualSnapshot>)> completion) {
  // Neither the page key nor the ended flag is checked here; a result that is no object reaches
  // the caller as nullopt.
  scripts.runResourceScript("ai-remix-visual.js",
                            {{"maximumElements", maximumVisualElements},
                             {"maximumText", maximumVisualText},
                             {"maximumVariables", maximumVisualVariables}},
                            [completion = std::move(completion)](std::optional<nlohmann::json> result) {
                              completion(scriptresults::remixVisualSnapshot(result));
                            });
}

void WebPageRemix::installRefreshReplay(const std::string& id, const std::string& expectedPageKey,
                                        const std::string& source) {
  if (ended) return;
  // An id has one replay at a time: a second install under it overwrites the page key and source.
  // Storing comes before the notice because the rebuild reads this map.
  replays[id] = {expectedPageKey, source};
  userContentChanged();
}

void WebPageRemix::removeRefreshReplay(const std::string& id) {
  // erase reports 0 for an unknown id, and the scripts are then not rebuilt for nothing. Once
  // ended, the erase is not even reached.
  if (ended || replays.erase(id) == 0) return;
  userContentChanged();
}

void WebPageRemix::clearRefreshReplays() {
  // With nothing stored there is nothing to rebuild.
  if (ended || replays.empty()) return;
  replays.clear();
  userContentChanged();
}

} // namespace nembra
