// Content blocking through its real screen and workspace: the gap covers the
// whole way to a page, until the new rules are in force there (or refused).
// Each run uses lists of its own, so every run compiles afresh.
#include "ContentBlockingRows.h"

#include <fmt/format.h>
#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "../contentblocking/SyntheticFilterList.h"
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/screen/TalvoAdBlockSwitch.h"
#include "contentblocking/screen/TalvoAdBlockView.h"
#include "ledrum/BrowserLibraryStore.h"
#include "nembra/WebPageModel.h"
#include "runtime/UserDefaults.h"
#include "workspace/BrowserWorkspace.h"

namespace {

using namespace responsiveness;

constexpr int listLines = 40000;
constexpr int pushedRules = 70000;
constexpr double switchBarMs = 100;
constexpr std::size_t customRulesBytes = 1'000'000;

std::string runTag() {
  static int run = 0;
  return fmt::format("r{}", ++run);
}

// Until the page has taken the rules handed to it last (or refused them).
class RulesInForce {
public:
  explicit RulesInForce(nembra::WebPageModel& page)
      : applied(page.contentRulesApplied.connect([this] { done = true; })),
        failed(page.contentRulesFailed.connect([this] { done = true; })) {}
  ~RulesInForce() {
    applied.disconnect();
    failed.disconnect();
  }
  void reset() { done = false; }
  void wait() {
    benchsupport::spinUntil([this] { return done; });
  }

private:
  bool done = false;
  sigc::connection applied, failed;
};

// The workspace with two enabled, cached 40,000-line lists and one page, and
// the ad-block screen bound to it as the window binds it.
struct BlockingWindow {
  Stage stage;
  std::unique_ptr<BrowserWorkspace> workspace;
  nembra::WebPageModel* page = nullptr;
  std::unique_ptr<TalvoAdBlockView> view;
  sigc::connection follow;

  explicit BlockingWindow(bool blockingOn) {
    const std::string tag = runTag();
    AdBlockState stored;
    stored.isEnabled = blockingOn;
    stored.subscriptions[0].isEnabled = true;
    stored.subscriptions[3].isEnabled = true;
    AdBlockRuleCache::storeRules(syntheticFilterList(listLines, (tag + "a").c_str()), stored.subscriptions[0].id);
    AdBlockRuleCache::storeRules(syntheticFilterList(listLines, (tag + "b").c_str()), stored.subscriptions[3].id);
    stored.save(runtime::UserDefaults::standard());

    workspace =
        std::make_unique<BrowserWorkspace>(std::nullopt, "https://duckduckgo.com/", ledrum::BrowserLibraryStore());
    page = workspace->selectedPage();
    benchsupport::spinUntil([&] { return !workspace->isCompilingContentRules() && !page->isCompilingContentRules(); });

    TalvoAdBlockActions actions;
    actions.setEnabled = [this](bool value) { workspace->setAdBlockEnabled(value, std::nullopt); };
    actions.setBuiltInEnabled = [this](bool value) { workspace->setAdBlockUsesBuiltInRules(value, std::nullopt); };
    actions.saveCustomRules = [this](const std::string& text) { workspace->setAdBlockCustomRules(text); };
    actions.dismiss = [] {};
    view = std::make_unique<TalvoAdBlockView>(values(), actions);
    follow = workspace->adBlockStateChanged.connect([this] { view->update(values()); });
    stage.window.set_child(*view);
    stage.waitUntilPainted([] { return true; });
  }
  ~BlockingWindow() {
    follow.disconnect();
    stage.window.unset_child();
  }

  TalvoAdBlockValues values() const {
    return TalvoAdBlockValues{workspace->adBlockState(), workspace->adBlockSelection(std::nullopt), std::nullopt,
                              workspace->downloadingAdBlockSubscriptionIDs()};
  }
  GtkWidget* named(std::string_view name) { return findNamed(GTK_WIDGET(stage.window.gobj()), name); }
};

// The switch's own knob slide is GTK's animation, not our latency: toggled
// the way it is at the end of the slide.
void toggle(GtkWidget* widget) {
  auto settings = Gtk::Settings::get_default();
  const bool animations = settings->property_gtk_enable_animations().get_value();
  settings->property_gtk_enable_animations() = false;
  gtk_widget_activate(widget);
  settings->property_gtk_enable_animations() = animations;
}

Row switchBlockingOn() {
  BlockingWindow window(false);
  RulesInForce rules(*window.page);
  auto* enabled = dynamic_cast<TalvoAdBlockSwitch*>(Glib::wrap(window.named("ad-block-enabled-switch")));
  benchsupport::MainLoopGapProbe probe;
  const auto start = Clock::now();
  toggle(GTK_WIDGET(enabled->gobj()));
  window.stage.waitUntilPainted([&] { return enabled->isOn(); });
  const double shown = milliseconds(Clock::now() - start);
  rules.wait();
  return {"ad-block switch, two 40,000-line lists", probe.longestGap(), shown, switchBarMs};
}

Row saveCustomRules() {
  BlockingWindow window(true);
  RulesInForce rules(*window.page);
  g_signal_emit_by_name(window.named("ad-block-custom-rules-row"), "clicked");
  std::string text;
  while (text.size() < customRulesBytes) text += fmt::format("||ads{}.example^$script\n", text.size());
  auto* editor = GTK_TEXT_VIEW(window.named("ad-block-custom-rules"));
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(editor), text.c_str(), static_cast<int>(text.size()));
  window.stage.waitUntilPainted([] { return true; });
  GtkWidget* save = window.named("ad-block-save");
  rules.reset();
  benchsupport::MainLoopGapProbe probe;
  const auto start = Clock::now();
  g_signal_emit_by_name(save, "clicked");
  rules.wait();
  return {"Save of 1 MB custom rules, two lists", probe.longestGap(), milliseconds(Clock::now() - start), std::nullopt};
}

// Shaped like a big translated list: blocks, and one in ten a per-site hiding rule.
std::string pushedRuleList(const std::string& tag) {
  nlohmann::json rules = nlohmann::json::array();
  for (int i = 0; i < pushedRules; ++i) {
    if (i % 10 == 9)
      rules.push_back({{"trigger", {{"url-filter", ".*"}, {"if-domain", {fmt::format("*site{}{}.example", tag, i)}}}},
                       {"action", {{"type", "css-display-none"}, {"selector", fmt::format(".ad-slot-{}", i)}}}});
    else
      rules.push_back(
          {{"trigger", {{"url-filter", fmt::format("^https?://([^/]+\\.)?tracker{}{}\\.example/", tag, i)}}},
           {"action", {{"type", "block"}}}});
  }
  return rules.dump();
}

Row firstPush() {
  const std::string rules = pushedRuleList(runTag());
  Stage stage;
  sorvane::WebsiteDataStorePolicy policy;
  nembra::WebPageModel page(sorvane::BrowsingMode::standard(), policy, 100, false, false);
  RulesInForce inForce(page);
  stage.waitUntilPainted([] { return true; });
  benchsupport::MainLoopGapProbe probe;
  const auto start = Clock::now();
  page.setContentBlockingRules(rules, false);
  inForce.wait();
  return {"first push of 70,000 rules into a page", probe.longestGap(), milliseconds(Clock::now() - start),
          std::nullopt};
}

} // namespace

std::vector<Action> contentBlockingActions() {
  return {
      {"adblock-switch", switchBlockingOn},
      {"adblock-save", saveCustomRules},
      {"adblock-push", firstPush},
  };
}
