// Assembling the rule list from two cached 40,000-line subscriptions.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <glib.h>

#include "SyntheticFilterList.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockState.h"

int main() {
  char* home = g_dir_make_tmp("talvo-bench-XXXXXX", nullptr);
  // Set before the first cache call; the same directory is deleted at the end.
  g_setenv("TALVO_HOME", home, TRUE);
  // The tags a and b make every generated line after the header differ between the two lists, so
  // the second is not a repeat of the first.
  if (!AdBlockRuleCache::storeRules(syntheticFilterList(40000, "a"), "easylist") ||
      !AdBlockRuleCache::storeRules(syntheticFilterList(40000, "b"), "easyprivacy")) {
    std::fprintf(stderr, "cannot write the cache files\n");
    return 1;
  }
  AdBlockState state;
  state.isEnabled = true;
  state.usesBuiltInRules = true;
  state.customRules = "||mine.example^\n##.my-ad";
  state.subscriptions[0].isEnabled = true;
  state.subscriptions[3].isEnabled = true;
  state.domainSettings["quiet.example"] = {false, false, std::nullopt};

  constexpr int runs = 5;
  double best = 1e9;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto json = AdBlockRuleCompiler::compile(state);
    // The fastest run is kept, as the one least disturbed by other load; 1e9 seconds lets the
    // first run replace it.
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // An empty result is reported as 0 bytes rather than dereferenced.
    bytes = json ? json->size() : 0;
  }
  std::printf("assemble two cached 40000-line lists: %.3f s (best of %d), %zu bytes JSON\n", best, runs, bytes);
  // The path must still be allocated here, so it is freed afterwards.
  std::filesystem::remove_all(home);
  g_free(home);
  return 0;
}
