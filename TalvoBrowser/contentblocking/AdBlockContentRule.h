#pragma once
// One rule of the engine's content-rule list, and the JSON it serialises to.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

enum class AdBlockRuleAction {
  block,               // "block"
  ignorePreviousRules, // "ignore-previous-rules"
  cssDisplayNone,      // "css-display-none"
};

struct AdBlockContentRule {
  AdBlockRuleAction action = AdBlockRuleAction::block;
  std::string urlFilter;
  bool caseSensitive = false;
  // At most one of the three lists is non-empty: the engine refuses two conditions in one trigger.
  std::vector<std::string> ifDomains;
  std::vector<std::string> unlessDomains;
  std::vector<std::string> ifTopURLs;
  std::vector<std::string> resourceTypes; // engine names: "script", "style-sheet", ...
  std::vector<std::string> loadTypes;     // "first-party" or "third-party"
  std::vector<std::string> loadContexts;  // "child-frame" for sub-documents
  std::string selector;                   // only for cssDisplayNone

  bool operator==(const AdBlockContentRule&) const = default;
};

void to_json(nlohmann::json& json, const AdBlockContentRule& rule);

// The rule array as compact JSON text (UTF-8; invalid bytes are replaced, never thrown on).
std::string serializeContentRules(const std::vector<AdBlockContentRule>& rules);
