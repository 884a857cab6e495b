#pragma once
// The rule list both content-rule benchmarks hand to pages: 70,000 rules
// (about 7 MB of JSON), one in ten a per-site hiding rule, the rest blocks.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace contentrulebench {

using Clock = std::chrono::steady_clock;
constexpr int ruleCount = 70000;

inline double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

inline std::string makeRules() {
  nlohmann::json rules = nlohmann::json::array();
  for (int i = 0; i < ruleCount; ++i) {
    if (i % 10 == 9) {
      rules.push_back({{"trigger", {{"url-filter", ".*"}, {"if-domain", {fmt::format("*site{}.example", i)}}}},
                       {"action", {{"type", "css-display-none"}, {"selector", fmt::format(".ad-slot-{}", i)}}}});
    } else {
      rules.push_back({{"trigger", {{"url-filter", fmt::format("^https?://([^/]+\\.)?tracker{}\\.example/", i)}}},
                       {"action", {{"type", "block"}}}});
    }
  }
  return rules.dump();
}

} // namespace contentrulebench
