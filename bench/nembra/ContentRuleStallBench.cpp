// How long the main loop stalls when a page is first handed a 70,000-rule
// list (about 7 MB of JSON): the hand-over call itself, and the longest gap
// between 1 ms ticks of the main loop until the compiled list is in force.
// For comparison, the same run times the copy and SHA-256 of the text that
// the hand-over once did on the main loop. Target: under 50 ms. Run under a
// display (xvfb-run).
#include "Sorvane/WebsiteDataStorePolicy.h"
#include "nembra/ContentRuleListStore.h"
#include "nembra/WebPageModel.h"
#include "ContentRuleBenchList.h"
#include "runtime/MainLoop.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using contentrulebench::Clock;
using contentrulebench::makeRules;
using contentrulebench::millisecondsBetween;
using contentrulebench::ruleCount;
constexpr auto tickInterval = std::chrono::milliseconds(1);

} // namespace

int main() {
  char homeTemplate[] = "/tmp/talvo-bench-XXXXXX";
  const std::filesystem::path home = g_mkdtemp(homeTemplate);
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  const auto rules = std::make_shared<const std::string>(makeRules());
  std::printf("rule list: %d rules, %.1f MB of JSON\n", ruleCount, rules->size() / 1e6);

  sorvane::WebsiteDataStorePolicy policy;
  nembra::WebPageModel page(sorvane::BrowsingMode::standard(), policy, 100, false, false);
  bool applied = false;
  page.events().contentRulesApplied.connect([&] { applied = true; });
  page.events().contentRulesFailed.connect([&] { applied = true; });

  // The shared store opens its folder once per process, not per hand-over.
  (void)nembra::ContentRuleListStore::shared();
  // Let the page settle before measuring.
  for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);

  double longestGap = 0;
  double longestGapEndsAt = 0;
  Clock::time_point start;
  auto lastTick = Clock::now();
  auto ticker = runtime::runEvery(tickInterval, [&] {
    const auto now = Clock::now();
    if (millisecondsBetween(lastTick, now) > longestGap) {
      longestGap = millisecondsBetween(lastTick, now);
      longestGapEndsAt = millisecondsBetween(start, now);
    }
    lastTick = now;
    return true;
  });
  start = Clock::now();
  lastTick = start;
  page.setContentBlockingRules(rules, false);
  const auto handedOver = Clock::now();
  longestGap = std::max(longestGap, millisecondsBetween(start, handedOver));
  while (!applied) g_main_context_iteration(nullptr, TRUE);
  const auto inForce = Clock::now();
  ticker.cancel();

  // What the hand-over used to do on the main loop: copy the text and hash it.
  const auto oldStart = Clock::now();
  const std::string copy = *rules;
  const auto copied = Clock::now();
  const auto identifier = nembra::ContentRuleListStore::identifierFor(copy);
  const double oldWork = millisecondsBetween(oldStart, Clock::now());
  const double copyAlone = millisecondsBetween(oldStart, copied);

  std::printf("hand-over call: %.2f ms\n", millisecondsBetween(start, handedOver));
  std::printf("longest main-loop stall until the list is in force: %.2f ms, ending %.0f ms after the hand-over (target < 50 ms)\n",
              longestGap, longestGapEndsAt);
  std::printf("time until the list is in force (engine compile included): %.0f ms\n", millisecondsBetween(start, inForce));
  std::printf("copy and SHA-256 of the text on one thread (%s...): %.2f ms, of which the copy %.2f ms\n",
              identifier.substr(0, 12).c_str(), oldWork, copyAlone);
  std::printf("ratio longest stall / copy and hash: %.3f\n", longestGap / oldWork);

  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
