// Translating a 70,000-line filter list, against the engine compiling the
// resulting rule list in the same run.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <glib.h>

#include "SyntheticFilterList.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "nembra/ContentRuleEngineCheck.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
  const std::string list = syntheticFilterList(70000, "a");
  constexpr int runs = 5;

  double best = 1e9;
  std::string json;
  std::size_t ruleCount = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // A new vector for each run, so that rules from an earlier run are not serialized again and
    // ruleCount stays that of one translation.
    std::vector<AdBlockContentRule> rules;
    AdBlockRuleCompiler::appendRules(list, rules, true, {}, {"*quiet.example"});
    // Serializing is inside the timed span, so the reported time covers the whole way from list
    // text to JSON.
    json = serializeContentRules(rules);
    best = std::min(best, secondsSince(start));
    ruleCount = rules.size();
  }
  double bestCount = 1e9;
  std::int64_t counted = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // Counting is timed in its own loop over the same text and does not add to the translation
    // time.
    counted = AdBlockRuleCompiler::ruleCount(list);
    bestCount = std::min(bestCount, secondsSince(start));
  }

  char* folder = g_dir_make_tmp("talvo-bench-XXXXXX", nullptr);
  const auto engineStart = std::chrono::steady_clock::now();
  // The engine compiles the JSON left by the last translation run. It is timed once, while the
  // translation figure is the best of five.
  const auto result = nembra::compileInEngineStore(folder, json);
  const double engine = secondsSince(engineStart);
  // The same list without any site entry: how much the per-site condition costs the engine.
  std::vector<AdBlockContentRule> plainRules;
  // Only the last argument differs from the translation above, where it names one site.
  AdBlockRuleCompiler::appendRules(list, plainRules, true, {}, {});
  const auto plainStart = std::chrono::steady_clock::now();
  const auto plain = nembra::compileInEngineStore(folder, serializeContentRules(plainRules));
  const double plainEngine = secondsSince(plainStart);
  // Both compiles use this folder, so it can go only after the second.
  std::filesystem::remove_all(folder);
  g_free(folder);

  // The cast is needed because std::int64_t may be long, while %lld expects long long.
  std::printf("filter list: 70000 lines, %zu bytes; %lld translatable lines\n", list.size(),
              static_cast<long long>(counted));
  std::printf("translate to rule list (%zu rules, %zu bytes JSON): %.3f s (best of %d)\n", ruleCount, json.size(), best,
              runs);
  std::printf("count translatable lines (whole list): %.3f s (best of %d)\n", bestCount, runs);
  std::printf("engine compile of that rule list: %.3f s (%s)\n", engine,
              result.outcome == nembra::ContentRuleEngineResult::Outcome::compiled ? "compiled" : result.error.c_str());
  // Both times are in seconds, so a value below 1 means that translating took less time than the
  // engine's compile.
  std::printf("ratio translate / engine compile: %.3f\n", best / engine);
  std::printf("engine compile of the same list with no site entry (no unless-domain): %.3f s (%s)\n", plainEngine,
              plain.outcome == nembra::ContentRuleEngineResult::Outcome::compiled ? "compiled" : plain.error.c_str());
  // The exit status follows the first compile alone; a failure of the one without a site entry is
  // only printed.
  return result.outcome == nembra::ContentRuleEngineResult::Outcome::compiled ? 0 : 1;
}
