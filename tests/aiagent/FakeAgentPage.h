/*
 * Answers the toolbox's page calls from a state that the test fills in and reads back. The state
 * is held by shared pointer, so it can outlive the page and serve several pages in turn; only the
 * loading flag belongs to a single page. A load takes effect at once, and the caller learns
 * whether it has ended by asking isLoading(). Applying, removing and clearing styles first compare
 * the caller's page key with the key of the current address, so a page that has moved refuses
 * them.
 */
#pragma once
// A page for the agent's toolbox without a web engine: the test sets what it
// shows, how a load ends (where it lands, whether it ever stops) and how the
// remix operations answer, and reads back what was asked of it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/agent/TalvoAgentPage.h"
#include "runtime/MainLoop.h"

namespace aiagenttest {

struct FakePageState {
  bool exists = true;
  std::optional<foundation::URL> currentURL;
  std::string title = "Page";
  // Raised by a test to act out a reload; load() does not change it.
  int revision = 1;
  nembra::WebAIPageSnapshot snapshot;
  std::string visibleText;
  std::optional<nembra::WebAIRemixVisualSnapshot> visual;
  // Loads: where a load lands (none: where it was asked), or that it never ends.
  std::map<std::string, std::string> redirects;
  bool neverFinishes = false;
  std::optional<std::string> loadError;
  // Remix: styles on the page by patch id, replays by id.
  std::map<std::string, std::string> styles;
  std::map<std::string, std::string> replays;
  // Makes applying fail with the same answer as a wrong page key.
  bool refuseApply = false;
  // Removal and clearing answer later, from the main loop.
  bool deferRemix = false;
  // Addresses as they were asked for, before a redirect is applied.
  std::vector<std::string> loads;
  int destroyed = 0;
};

class FakeAgentPage final : public TalvoAgentPage {
public:
  explicit FakeAgentPage(std::shared_ptr<FakePageState> state) : state(std::move(state)) {}

  bool exists() const override { return state->exists; }
  void load(const foundation::URL& url) override {
    state->loads.push_back(url.string());
    // The setting is read once per load, so clearing neverFinishes later does not end a load
    // already begun on this page. The address below changes even when the load never ends, and a
    // redirect's target is not looked up again.
    loading = state->neverFinishes;
    const auto redirect = state->redirects.find(url.string());
    state->currentURL = redirect == state->redirects.end() ? url : *foundation::URL::parse(redirect->second);
  }
  bool isLoading() const override { return loading; }
  std::optional<std::string> errorMessage() const override { return state->loadError; }
  std::optional<foundation::URL> currentURL() const override { return state->currentURL; }
  std::string title() const override { return state->title; }
  int documentRevision() const override { return state->revision; }
  void prepareForDestruction() override { ++state->destroyed; }
  void visibleText(int maximumLength, std::function<void(std::string)> completion) override {
    completion(state->visibleText.substr(0, static_cast<std::size_t>(maximumLength)));
  }
  void aiPageSnapshot(int, int maximumLinkCount, int, std::function<void(nembra::WebAIPageSnapshot)> completion) override {
    // Works on a copy, so cutting the links leaves the test's state whole. The other two limits
    // are ignored and the text comes back in full.
    auto snapshot = state->snapshot;
    if (snapshot.links.size() > static_cast<std::size_t>(maximumLinkCount)) snapshot.links.resize(maximumLinkCount);
    completion(snapshot);
  }
  void aiRemixVisualSnapshot(std::function<void(std::optional<nembra::WebAIRemixVisualSnapshot>)> completion) override {
    completion(state->visual);
  }
  void applyAIRemixCSS(const std::string& patchID, const std::string& css, const std::string& key,
                       PatchCompletion completion) override {
    if (!keyMatches(key) || state->refuseApply) return completion({false, "PAGE_KEY_MISMATCH", 0, false});
    state->styles[patchID] = css;
    completion({true, "OK", 1, true});
  }
  void removeAIRemixCSS(const std::string& patchID, const std::string& key, PatchCompletion completion) override {
    // Captures the shared state and not this, so a deferred answer still works after the page is
    // destroyed. The key is checked when the answer runs, so a navigation in between refuses the
    // removal.
    answer([s = state, patchID, key, completion] {
      if (!keyMatches(*s, key)) return completion({false, "PAGE_KEY_MISMATCH", 0, false});
      s->styles.erase(patchID);
      completion({true, "OK", 0, false});
    });
  }
  void clearAIRemixCSS(const std::string& key, PatchCompletion completion) override {
    answer([s = state, key, completion] {
      if (!keyMatches(*s, key)) return completion({false, "PAGE_KEY_MISMATCH", 0, false});
      s->styles.clear();
      completion({true, "OK", 0, false});
    });
  }
  void installAIRemixRefreshReplay(const std::string& id, const std::string&, const std::string& source) override {
    state->replays[id] = source;
  }
  void removeAIRemixRefreshReplay(const std::string& id) override { state->replays.erase(id); }
  void clearAIRemixRefreshReplays() override { state->replays.clear(); }

private:
  void answer(std::function<void()> reply) {
    if (!state->deferRemix) return reply();
    runtime::postWhenIdle(std::move(reply));
  }
  static bool keyMatches(const FakePageState& page, const std::string& key) {
    return page.exists && page.currentURL && nembra::aiRemixPageKey(*page.currentURL) == key;
  }
  bool keyMatches(const std::string& key) const { return keyMatches(*state, key); }

  std::shared_ptr<FakePageState> state;
  bool loading = false;
};

} // namespace aiagenttest
