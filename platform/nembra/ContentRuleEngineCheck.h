#pragma once
// Compiles a content-rule list in a real engine filter store, to check that
// what the translator writes is accepted. For tests and measurements: it spins
// the default main context until the engine answers.
#include <filesystem>
#include <string>
#include <string_view>

namespace nembra {

struct ContentRuleEngineResult {
  enum class Outcome {
    compiled,
    noRules, // the engine kept no rule (for example only invalid selectors)
    failed,
  };
  Outcome outcome = Outcome::failed;
  std::string error;
};

ContentRuleEngineResult compileInEngineStore(const std::filesystem::path& storeFolder, std::string_view ruleListJson);

} // namespace nembra
