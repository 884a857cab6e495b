// Twenty pages handed one 70,000-rule list: how many compiles, how long the
// compile takes against the engine compiling the same JSON directly, and how
// long the compiled list takes to reach every page once it is ready.
// Run under a display (xvfb-run).
#include "ContentRuleBenchList.h"
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "benchsupport/MainLoopSpin.h"
#include "nembra/ContentRuleListStore.h"
#include "nembra/WebPageModel.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using contentrulebench::Clock;
using contentrulebench::makeRules;
using contentrulebench::millisecondsBetween;
using contentrulebench::ruleCount;
constexpr int pageCount = 20;

using benchsupport::spinUntil;

} // namespace

int main() {
  // g_mkdtemp replaces the six X characters in place, so the template has to be a writable array
  // and not a pointer to a literal.
  char homeTemplate[] = "/tmp/talvo-bench-XXXXXX";
  const std::filesystem::path home = g_mkdtemp(homeTemplate);
  // Set before GTK, the rule store and any page exist, so that code reading the variable later
  // finds the temporary folder, and no other thread is reading the environment yet.
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  const std::string rules = makeRules();
  std::printf("rule list: %d rules, %.1f MB of JSON\n", ruleCount, rules.size() / 1e6);

  sorvane::WebsiteDataStorePolicy policy;
  std::vector<std::unique_ptr<nembra::WebPageModel>> pages;
  for (int i = 0; i < pageCount; ++i)
    pages.push_back(
        std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, false));

  auto& store = nembra::ContentRuleListStore::shared();
  // The counter belongs to the shared store, so the figure for this run is the difference from
  // this starting value.
  const auto compilesBefore = store.compileCount();
  // Holds one time per signal, in order of arrival and not in page order: the front is the first
  // page to have the list, the back is the last.
  std::vector<Clock::time_point> appliedAt;
  for (auto& page : pages) page->events().contentRulesApplied.connect([&] { appliedAt.push_back(Clock::now()); });

  // One shared text for every page, as the window hands it on.
  const auto ruleText = std::make_shared<const std::string>(rules);
  const auto start = Clock::now();
  // The first page is handed the list on its own so that its call can be timed apart from the
  // nineteen that follow.
  pages.front()->setContentBlockingRules(ruleText, false);
  const auto firstHandedOver = Clock::now();
  for (std::size_t i = 1; i < pages.size(); ++i) pages[i]->setContentBlockingRules(ruleText, false);
  const auto handedOver = Clock::now();
  spinUntil([&] { return appliedAt.size() == pages.size(); });
  // Runs from before the first hand-over to the first page's signal, so it takes in the hand-over
  // calls and the delivery to that page as well as the compile.
  const double ours = millisecondsBetween(start, appliedAt.front());
  // The spread between the first and last page. With signals at 900 ms and 904 ms after the start,
  // the push is 4 ms, however long the compile took.
  const double push = millisecondsBetween(appliedAt.front(), appliedAt.back());
  // Read before the later pages exist, so the exit code judges the first twenty pages alone; the
  // last line printed reads the counter again.
  const auto compiles = store.compileCount() - compilesBefore;

  // The engine alone compiling the same JSON into a store of its own.
  const auto engineFolder = home / "engine-only";
  std::filesystem::create_directories(engineFolder);
  WebKitUserContentFilterStore* engineStore = webkit_user_content_filter_store_new(engineFolder.c_str());
  // g_bytes_new copies the whole text. That happens before the engine's clock starts, so the copy
  // is not charged to the engine.
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  bool engineDone = false;
  const auto engineStart = Clock::now();
  Clock::time_point engineEnd;
  // The C callback has to be a lambda without captures, so the two locals reach it through this
  // struct. The struct and both locals must stay alive until the callback has run, which the spin
  // after the save call ensures.
  struct State {
    bool* done;
    Clock::time_point* end;
  } state{&engineDone, &engineEnd};
  webkit_user_content_filter_store_save(
      engineStore, "engine-only", source, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        *s->end = Clock::now();
        // The finish call returns a reference the caller owns, or null on failure, hence the check
        // before the unref. The end time is taken first, and the done flag is set in both cases so
        // that the wait ends.
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, nullptr);
        if (filter) webkit_user_content_filter_unref(filter);
        *s->done = true;
      },
      &state);
  spinUntil([&] { return engineDone; });
  const double engine = millisecondsBetween(engineStart, engineEnd);

  // Pages that get the same rules later take the compiled list at once.
  std::vector<std::unique_ptr<nembra::WebPageModel>> laterPages;
  for (int i = 0; i < pageCount; ++i)
    laterPages.push_back(
        std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::standard(), policy, 100, false, false));
  // A plain count is enough here, because only the moment the last page is served matters.
  int laterApplied = 0;
  for (auto& page : laterPages) page->events().contentRulesApplied.connect([&] { ++laterApplied; });
  const auto laterStart = Clock::now();
  for (auto& page : laterPages) page->setContentBlockingRules(ruleText, false);
  spinUntil([&] { return laterApplied == pageCount; });
  const double later = millisecondsBetween(laterStart, Clock::now());

  std::printf("compiles for %d pages: %zu\n", pageCount, compiles);
  std::printf("handing the list to the first page: %.2f ms, to the other %d: %.2f ms\n",
              millisecondsBetween(start, firstHandedOver), pageCount - 1,
              millisecondsBetween(firstHandedOver, handedOver));
  std::printf("compile through the shared store: %.1f ms\n", ours);
  std::printf("engine's own compile of the same JSON: %.1f ms\n", engine);
  std::printf("ratio (ours / engine): %.3f\n", ours / engine);
  std::printf("push to all %d pages after the compile: %.3f ms (target < 10 ms)\n", pageCount, push);
  std::printf("%d more pages given the same list later: %.2f ms, compiles now %zu\n", pageCount, later,
              store.compileCount() - compilesBefore);

  // The signal handlers hold references to appliedAt and laterApplied, which are declared after
  // the page vectors and would be destroyed before them. Clearing both vectors here lets the pages
  // go while the variables still exist.
  pages.clear();
  laterPages.clear();
  g_bytes_unref(source);
  g_object_unref(engineStore);
  // With an error code passed in, remove_all reports a failure there instead of throwing, so a
  // leftover folder cannot change the result.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  // Success needs exactly one compile and a push under 10 ms: 1 compile with 4 ms gives 0, 2
  // compiles give 1. The ratio to the engine and the later pages' time are only printed.
  return compiles == 1 && push < 10.0 ? 0 : 1;
}
