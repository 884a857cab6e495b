// How long the main loop stalls when the ad-block screen's blocking switch is
// clicked, and when 1 MB of custom rules is saved, with two enabled cached
// 40,000-line lists: the click itself, and the longest gap between 1 ms ticks
// until the new rules are in force on a page. Beside each, the engine's own
// compile of the resulting rule list, timed in the same run, and the ratio.
// Target: each stall under 16 ms. Run under a display (xvfb-run).
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "SyntheticFilterList.h"
#include "benchsupport/MainLoopSpin.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/screen/TalvoAdBlockView.h"
#include "ledrum/BrowserLibraryStore.h"
#include "runtime/MainLoop.h"
#include "runtime/UserDefaults.h"
#include "workspace/BrowserWorkspace.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto tickInterval = std::chrono::milliseconds(1);

// CPU time of the calling thread: on a busy machine a long wall-clock gap can
// be the scheduler's, not work done on the main loop.
double threadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

using benchsupport::spinUntil;

GtkWidget* findNamed(GtkWidget* root, const char* name) {
  if (const char* own = gtk_widget_get_name(root); own && std::string_view(own) == name) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = findNamed(child, name)) return found;
  return nullptr;
}

struct Stall {
  double call = 0;
  double longestGap = 0;
  double longestGapEndsAt = 0;
  double longestGapCpu = 0; // main-thread CPU time within the longest gap
  double longestCpuGap = 0; // the most main-thread CPU time between two ticks
  double untilInForce = 0;
  Clock::time_point startedAt;
};

// Runs the action while a 1 ms ticker watches the main loop, until the page
// has the new rules.
Stall measure(nembra::WebPageModel& page, const std::function<void()>& action) {
  bool inForce = false;
  auto applied = page.events().contentRulesApplied.connect([&] { inForce = true; });
  auto failed = page.events().contentRulesFailed.connect([&] { inForce = true; });
  for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
  Stall stall;
  auto start = Clock::now();
  auto lastTick = start;
  double lastCpu = threadCpuMilliseconds();
  auto ticker = runtime::runEvery(tickInterval, [&] {
    const auto now = Clock::now();
    const double cpu = threadCpuMilliseconds();
    if (millisecondsBetween(lastTick, now) > stall.longestGap) {
      stall.longestGap = millisecondsBetween(lastTick, now);
      stall.longestGapEndsAt = millisecondsBetween(start, now);
      stall.longestGapCpu = cpu - lastCpu;
    }
    stall.longestCpuGap = std::max(stall.longestCpuGap, cpu - lastCpu);
    lastTick = now;
    lastCpu = cpu;
    return true;
  });
  start = Clock::now();
  stall.startedAt = start;
  lastTick = start;
  const double cpuBefore = threadCpuMilliseconds();
  action();
  const auto returned = Clock::now();
  stall.call = millisecondsBetween(start, returned);
  stall.longestCpuGap = threadCpuMilliseconds() - cpuBefore;
  lastCpu = threadCpuMilliseconds();
  stall.longestGap = std::max(stall.longestGap, stall.call);
  spinUntil([&] { return inForce; });
  stall.untilInForce = millisecondsBetween(start, Clock::now());
  ticker.cancel();
  applied.disconnect();
  failed.disconnect();
  return stall;
}

// The engine alone compiling the list the pages were given, into a store of its own.
double engineCompile(const std::string& rules, const std::filesystem::path& folder) {
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
  GBytes* bytes = g_bytes_new(rules.data(), rules.size());
  bool done = false;
  const auto start = Clock::now();
  webkit_user_content_filter_store_save(
      store, "bench", bytes, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        if (auto* filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr))
          webkit_user_content_filter_unref(filter);
        *static_cast<bool*>(data) = true;
      },
      &done);
  spinUntil([&] { return done; });
  const double elapsed = millisecondsBetween(start, Clock::now());
  g_bytes_unref(bytes);
  g_object_unref(store);
  return elapsed;
}

void report(const char* what, const Stall& stall, double compile) {
  std::printf(
      "%s: call %.2f ms; longest main-loop stall %.2f ms ending %.0f ms after the click (main-thread CPU "
      "in it %.2f ms); most main-thread CPU between two ticks %.2f ms (target < 16 ms); in force after %.0f ms\n",
      what, stall.call, stall.longestGap, stall.longestGapEndsAt, stall.longestGapCpu, stall.longestCpuGap,
      stall.untilInForce);
  std::printf("  engine compile of the resulting list: %.0f ms; ratio stall / engine compile: %.4f (CPU: %.4f)\n",
              compile, stall.longestGap / compile, stall.longestCpuGap / compile);
}

} // namespace

int main() {
  char* home = g_dir_make_tmp("talvo-bench-XXXXXX", nullptr);
  g_setenv("TALVO_HOME", home, TRUE);
  Gtk::init_gtkmm_internals();
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  AdBlockState stored;
  stored.isEnabled = false;
  stored.subscriptions[0].isEnabled = true;
  stored.subscriptions[3].isEnabled = true;
  if (!AdBlockRuleCache::storeRules(syntheticFilterList(40000, "a"), stored.subscriptions[0].id) ||
      !AdBlockRuleCache::storeRules(syntheticFilterList(40000, "b"), stored.subscriptions[3].id)) {
    std::fprintf(stderr, "cannot write the cache files\n");
    return 1;
  }
  stored.save(runtime::UserDefaults::standard());

  BrowserWorkspace workspace(std::nullopt, "https://duckduckgo.com/", ledrum::BrowserLibraryStore());
  nembra::WebPageModel* page = workspace.tabs().selectedPage();
  spinUntil([&] { return !workspace.contentBlocking().isCompiling() && !page->isCompilingContentRules(); });

  // The screen bound as the window binds it, in a window of its own.
  auto values = [&] {
    return TalvoAdBlockValues{workspace.contentBlocking().state(), workspace.contentBlocking().selection(std::nullopt),
                              std::nullopt, workspace.contentBlocking().downloadingSubscriptionIDs()};
  };
  // The switches and the rules this bench uses, for the global settings.
  struct WorkspaceAdBlockOwner : TalvoAdBlockOwner {
    WorkspaceContentBlocking& blocking;
    explicit WorkspaceAdBlockOwner(WorkspaceContentBlocking& blocking) : blocking(blocking) {}
    void setEnabled(bool value) override { blocking.setEnabled(value, std::nullopt); }
    void setBuiltInEnabled(bool value) override { blocking.setUsesBuiltInRules(value, std::nullopt); }
    void saveCustomRules(std::string text) override { blocking.setCustomRules(std::move(text)); }
    void setSubscription(const std::string&, bool) override {}
    void updateSubscriptions(const std::set<std::string>&) override {}
    void cancelSubscriptionUpdates(const std::set<std::string>&) override {}
    void addSubscription(const std::string&, const foundation::URL&) override {}
    void removeSubscription(const std::string&) override {}
    void dismiss() override {}
  } actions(workspace.contentBlocking());
  TalvoAdBlockView view(values(), actions);
  Clock::time_point compiledAt;
  workspace.contentBlocking().rulesChanged.connect([&] { compiledAt = Clock::now(); });
  workspace.contentBlocking().stateChanged.connect([&] { view.update(values()); });
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view.gobj()));
  gtk_window_present(GTK_WINDOW(window));

  const auto compileFolder = std::filesystem::path(home) / "engine-only";
  GtkWidget* enabledSwitch = findNamed(GTK_WIDGET(view.gobj()), "ad-block-enabled-switch");
  const Stall click = measure(*page, [&] { g_signal_emit_by_name(enabledSwitch, "clicked"); });
  std::printf("rule list assembled %.0f ms after the click\n", millisecondsBetween(click.startedAt, compiledAt));
  report("blocking switch click", click,
         engineCompile(workspace.contentBlocking().rules() ? *workspace.contentBlocking().rules() : "[]",
                       compileFolder / "1"));

  std::string large;
  while (large.size() < 1'000'000) large += "||ads" + std::to_string(large.size()) + ".example^$script\n";
  g_signal_emit_by_name(findNamed(GTK_WIDGET(view.gobj()), "ad-block-custom-rules-row"), "clicked");
  auto* editor = GTK_TEXT_VIEW(findNamed(GTK_WIDGET(view.gobj()), "ad-block-custom-rules"));
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(editor), large.c_str(), static_cast<int>(large.size()));
  GtkWidget* save = findNamed(GTK_WIDGET(view.gobj()), "ad-block-save");
  const Stall saved = measure(*page, [&] { g_signal_emit_by_name(save, "clicked"); });
  std::printf("rule list assembled %.0f ms after the save\n", millisecondsBetween(saved.startedAt, compiledAt));
  report("save of 1 MB custom rules", saved,
         engineCompile(workspace.contentBlocking().rules() ? *workspace.contentBlocking().rules() : "[]",
                       compileFolder / "2"));
  std::printf("rule list handed to the page: %.1f MB\n",
              (workspace.contentBlocking().rules() ? workspace.contentBlocking().rules()->size() : 0) / 1e6);

  gtk_window_set_child(GTK_WINDOW(window), nullptr);
  gtk_window_destroy(GTK_WINDOW(window));
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  g_free(home);
  return 0;
}
