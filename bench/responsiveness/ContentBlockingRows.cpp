// Content blocking through its real screen and workspace: the gap covers the
// whole way to a page, until the new rules are in force there (or refused).
// Each run uses lists of its own, so every run compiles afresh.
#include "ContentBlockingRows.h"

#include <fmt/format.h>
#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include <libsoup/soup.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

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
// This bar is held against the time until the switch is painted as on, not against the time until
// the rules are in force. The other rows in this file pass no bar.
constexpr double switchBarMs = 100;
constexpr std::size_t customRulesBytes = 1'000'000;

// The counter lasts as long as the process, so calls give r1, r2, r3 and so on. The tag goes into
// the generated rule text, which keeps two runs in one process from handing over equal lists.
std::string runTag() {
  static int run = 0;
  return fmt::format("r{}", ++run);
}

// Until the page has taken the rules handed to it last (or refused them).
class RulesInForce {
public:
  // A refusal sets the same flag as a success, so a list the page rejects ends the wait instead of
  // leaving it spinning. Both handlers hold `this`, which is why the destructor cuts the
  // connections.
  explicit RulesInForce(nembra::WebPageModel& page)
      : applied(page.events().contentRulesApplied.connect([this] { done = true; })),
        failed(page.events().contentRulesFailed.connect([this] { done = true; })) {}
  ~RulesInForce() {
    applied.disconnect();
    failed.disconnect();
  }
  // Call this right before the measured action. An answer that came earlier leaves the flag set,
  // and wait() would then return at once with nothing measured.
  void reset() { done = false; }
  void wait() {
    benchsupport::spinUntil([this] { return done; });
  }

private:
  bool done = false;
  sigc::connection applied, failed;
};

// Serves filter lists over HTTP on 127.0.0.1 from a thread of its own, so
// serving them costs the measured main loop nothing.
class ListServer {
public:
  // Returns only after the server thread has reported its port, so url() can be used straight
  // away. The lists are in place before the thread starts.
  explicit ListServer(std::map<std::string, std::string> lists) : lists(std::move(lists)) {
    std::promise<int> ready;
    auto listening = ready.get_future();
    thread = std::thread([this, &ready] { serve(ready); });
    port = listening.get();
  }
  ~ListServer() {
    g_main_loop_quit(loop);
    // The members may go only after the thread has ended, because its handler reads `lists` and
    // the server sends the texts from there without a copy.
    thread.join();
  }
  std::string url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port, path); }

private:
  void serve(std::promise<int>& ready) {
    GMainContext* context = g_main_context_new();
    // libsoup takes the thread's default context for its sources, so the push has to come before
    // the server is made and starts listening. Otherwise requests would be handled on the main
    // loop that is being measured.
    g_main_context_push_thread_default(context);
    loop = g_main_loop_new(context, FALSE);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
          // This runs on the server thread. The map is not written after construction, so it is
          // read without a lock.
          const auto& lists = static_cast<ListServer*>(data)->lists;
          const auto found = lists.find(path);
          if (found == lists.end()) {
            soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
            return;
          }
          soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
          // SOUP_MEMORY_STATIC makes libsoup neither copy nor free the text. The bytes stay owned
          // by the map.
          soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_STATIC,
                                           found->second.data(), found->second.size());
        },
        this, nullptr);
    // Port 0 lets the system choose a free port, which is then read back from the server's own
    // URI.
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    // The promise is fulfilled on both branches, with 0 if there is no URI, so the waiting
    // constructor is released either way.
    ready.set_value(uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    g_main_loop_run(loop);
    g_object_unref(server);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::map<std::string, std::string> lists;
  GMainLoop* loop = nullptr;
  int port = 0;
  std::thread thread;
};

// The workspace with two enabled, cached 40,000-line lists and one page, and
// the ad-block screen bound to it as the window binds it.
// The screen's requests for the global settings.
struct WorkspaceAdBlockOwner : TalvoAdBlockOwner {
  WorkspaceContentBlocking& blocking;
  explicit WorkspaceAdBlockOwner(WorkspaceContentBlocking& blocking) : blocking(blocking) {}
  void setEnabled(bool value) override { blocking.setEnabled(value, std::nullopt); }
  void setBuiltInEnabled(bool value) override { blocking.setUsesBuiltInRules(value, std::nullopt); }
  void saveCustomRules(std::string text) override { blocking.setCustomRules(std::move(text)); }
  void setSubscription(const std::string& id, bool value) override {
    blocking.setSubscription(id, value, std::nullopt);
  }
  void updateSubscriptions(const std::set<std::string>& ids) override { blocking.downloadSubscriptions(ids); }
  void cancelSubscriptionUpdates(const std::set<std::string>& ids) override {
    blocking.cancelSubscriptionDownloads(ids);
  }
  // No row below presses a control that adds or removes a list or closes the screen, so these
  // three do nothing.
  void addSubscription(const std::string&, const foundation::URL&) override {}
  void removeSubscription(const std::string&) override {}
  void dismiss() override {}
};

// Members are destroyed in reverse order, so the view goes before the actions object it was given,
// and that one before the workspace it refers to.
struct BlockingWindow {
  Stage stage;
  std::unique_ptr<BrowserWorkspace> workspace;
  nembra::WebPageModel* page = nullptr;
  std::unique_ptr<WorkspaceAdBlockOwner> actions;
  std::unique_ptr<TalvoAdBlockView> view;
  sigc::connection follow, downloadsFollow;

  // listsFrom: where the two lists are downloaded from when updated.
  explicit BlockingWindow(bool blockingOn, const ListServer* listsFrom = nullptr) {
    const std::string tag = runTag();
    AdBlockState stored;
    stored.isEnabled = blockingOn;
    stored.subscriptions[0].isEnabled = true;
    stored.subscriptions[3].isEnabled = true;
    if (listsFrom) {
      stored.subscriptions[0].url = *foundation::URL::parse(listsFrom->url("/a.txt"));
      stored.subscriptions[3].url = *foundation::URL::parse(listsFrom->url("/b.txt"));
    }
    // Texts and state are stored before the workspace is made, so that it starts from them. In run
    // r1 the two texts are tagged r1a and r1b, so they also differ from each other.
    AdBlockRuleCache::storeRules(syntheticFilterList(listLines, (tag + "a").c_str()), stored.subscriptions[0].id);
    AdBlockRuleCache::storeRules(syntheticFilterList(listLines, (tag + "b").c_str()), stored.subscriptions[3].id);
    stored.save(runtime::UserDefaults::standard());

    workspace =
        std::make_unique<BrowserWorkspace>(std::nullopt, "https://duckduckgo.com/", ledrum::BrowserLibraryStore());
    page = workspace->tabs().selectedPage();
    // Waits for the workspace and the page alike. Rules still on their way from start-up would
    // otherwise add to the measured gap, or count as the answer to the action.
    benchsupport::spinUntil(
        [&] { return !workspace->contentBlocking().isCompiling() && !page->isCompilingContentRules(); });

    actions = std::make_unique<WorkspaceAdBlockOwner>(workspace->contentBlocking());
    view = std::make_unique<TalvoAdBlockView>(values(), *actions);
    // The screen learns of changes only through these two signals. Each one builds a complete new
    // set of values and hands it to the view.
    follow = workspace->contentBlocking().stateChanged.connect([this] { view->update(values()); });
    downloadsFollow =
        workspace->contentBlocking().downloadingSubscriptionIDsChanged.connect([this] { view->update(values()); });
    stage.window.set_child(*view);
    // The condition is already true, so this waits just for a painted frame and keeps the first
    // paint out of the measurement.
    stage.waitUntilPainted([] { return true; });
  }
  ~BlockingWindow() {
    // The handlers use `view` and `workspace`, so they are cut before either is destroyed. The
    // view is owned here and not by the window, so it is taken out of the window first.
    follow.disconnect();
    downloadsFollow.disconnect();
    stage.window.unset_child();
  }

  TalvoAdBlockValues values() const {
    return TalvoAdBlockValues{workspace->contentBlocking().state(),
                              workspace->contentBlocking().selection(std::nullopt), std::nullopt,
                              workspace->contentBlocking().downloadingSubscriptionIDs()};
  }
  GtkWidget* named(std::string_view name) { return findNamed(GTK_WIDGET(stage.window.gobj()), name); }
};

// The switch's own knob slide is GTK's animation, not our latency: toggled
// the way it is at the end of the slide.
void toggle(GtkWidget* widget) {
  auto settings = Gtk::Settings::get_default();
  // The setting belongs to the whole process. Its old value is read first and put back after the
  // activation, so a run that already had animations off keeps them off.
  const bool animations = settings->property_gtk_enable_animations().get_value();
  settings->property_gtk_enable_animations() = false;
  gtk_widget_activate(widget);
  settings->property_gtk_enable_animations() = animations;
}

// Two spans start at the same click. The reported time ends when the switch is painted as on,
// while the gap probe runs on until the page has the new rules. No reset() is needed, since
// `rules` is made after start-up has settled and nothing is touched before the click.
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
  // The current length serves as the number in each rule, so no rule repeats: the first line is
  // ads0 and 23 bytes long, so the second is ads23. The loop ends with the first line that reaches
  // 1,000,000 bytes.
  std::string text;
  while (text.size() < customRulesBytes) text += fmt::format("||ads{}.example^$script\n", text.size());
  auto* editor = GTK_TEXT_VIEW(window.named("ad-block-custom-rules"));
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(editor), text.c_str(), static_cast<int>(text.size()));
  window.stage.waitUntilPainted([] { return true; });
  // The button is looked up and the text laid out before the clock starts, so only the Save itself
  // is timed.
  GtkWidget* save = window.named("ad-block-save");
  rules.reset();
  benchsupport::MainLoopGapProbe probe;
  const auto start = Clock::now();
  g_signal_emit_by_name(save, "clicked");
  rules.wait();
  return {"Save of 1 MB custom rules, two lists", probe.longestGap(), milliseconds(Clock::now() - start), std::nullopt};
}

// Both lists downloaded anew (each of them changed) from a loopback server.
Row updateSubscriptions() {
  // This tag is taken before the window takes its own. If the server's lists are tagged r1, the
  // cached ones are tagged r2, so both downloads bring changed text. The server is also declared
  // before the window and therefore outlives it.
  const std::string tag = runTag();
  ListServer server({{"/a.txt", syntheticFilterList(listLines, (tag + "a").c_str())},
                     {"/b.txt", syntheticFilterList(listLines, (tag + "b").c_str())}});
  BlockingWindow window(true, &server);
  RulesInForce rules(*window.page);
  g_signal_emit_by_name(window.named("ad-block-subscriptions-row"), "clicked");
  window.stage.waitUntilPainted([] { return true; });
  GtkWidget* update = window.named("ad-block-update");
  rules.reset();
  benchsupport::MainLoopGapProbe probe;
  const auto start = Clock::now();
  g_signal_emit_by_name(update, "clicked");
  rules.wait();
  return {"subscription update, two 40,000-line lists", probe.longestGap(), milliseconds(Clock::now() - start),
          std::nullopt};
}

// Shaped like a big translated list: blocks, and one in ten a per-site hiding rule.
std::string pushedRuleList(const std::string& tag) {
  nlohmann::json rules = nlohmann::json::array();
  // Of every ten rules, numbers 0 to 8 block and number 9 hides: 63,000 blocking and 7,000 hiding
  // rules in all. The tag and the index keep each host name different.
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
  // One shared text, made before the clock starts, as the window hands it on.
  const auto rules = std::make_shared<const std::string>(pushedRuleList(runTag()));
  // No workspace or ad-block screen takes part. The page gets finished JSON, so the gap holds no
  // translation of filter lists.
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
      {"adblock-update", updateSubscriptions},
      {"adblock-push", firstPush},
  };
}
