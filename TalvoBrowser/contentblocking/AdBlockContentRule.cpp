/*
 * Writes content rules as JSON in two ways: to_json builds a document tree for one rule, while
 * serializeContentRules appends the text of a whole list straight to one string. Both leave out
 * empty lists and a false case flag, and give a selector only to hiding rules. They spell the same
 * keys separately, so a key added to one has to be added to the other.
 */
#include "contentblocking/AdBlockContentRule.h"

#include <glib.h>

#include "runtime/GLibOwnership.h"

namespace {

const char* actionName(AdBlockRuleAction action) {
  switch (action) {
  case AdBlockRuleAction::block: return "block";
  case AdBlockRuleAction::ignorePreviousRules: return "ignore-previous-rules";
  case AdBlockRuleAction::cssDisplayNone: return "css-display-none";
  }
  return "block";
}

void appendJsonString(std::string& out, std::string_view text) {
  std::string repaired;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    // The repaired copy lives in a string outside this block because text is pointed at it and
    // read until the end of the function.
    repaired = runtime::GLibText(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()))).str();
    text = repaired;
  }
  out.push_back('"');
  for (char c : text) {
    // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 could be negative, pass
    // the test below 0x20 and index the hex table out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void appendList(std::string& out, std::string_view key, const std::vector<std::string>& values) {
  // An empty list writes nothing, not even its comma. The comma leads the key, which is valid only
  // because url-filter has already been written.
  if (values.empty()) return;
  out.append(",\"").append(key).append("\":[");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    appendJsonString(out, values[i]);
  }
  out.push_back(']');
}

void appendRule(std::string& out, const AdBlockContentRule& rule) {
  out.append("{\"trigger\":{\"url-filter\":");
  appendJsonString(out, rule.urlFilter);
  if (rule.caseSensitive) out.append(",\"url-filter-is-case-sensitive\":true");
  appendList(out, "if-domain", rule.ifDomains);
  appendList(out, "unless-domain", rule.unlessDomains);
  appendList(out, "if-top-url", rule.ifTopURLs);
  appendList(out, "resource-type", rule.resourceTypes);
  appendList(out, "load-type", rule.loadTypes);
  appendList(out, "load-context", rule.loadContexts);
  out.append("},\"action\":{\"type\":\"").append(actionName(rule.action)).append("\"");
  if (rule.action == AdBlockRuleAction::cssDisplayNone) {
    out.append(",\"selector\":");
    appendJsonString(out, rule.selector);
  }
  out.append("}}");
}

} // namespace

// Keys are added one by one so that an unused condition is absent, not an empty array. Strings go
// in unrepaired here, unlike in the text writer above.
void to_json(nlohmann::json& json, const AdBlockContentRule& rule) {
  nlohmann::json trigger = {{"url-filter", rule.urlFilter}};
  if (rule.caseSensitive) trigger["url-filter-is-case-sensitive"] = true;
  if (!rule.ifDomains.empty()) trigger["if-domain"] = rule.ifDomains;
  if (!rule.unlessDomains.empty()) trigger["unless-domain"] = rule.unlessDomains;
  if (!rule.ifTopURLs.empty()) trigger["if-top-url"] = rule.ifTopURLs;
  if (!rule.resourceTypes.empty()) trigger["resource-type"] = rule.resourceTypes;
  if (!rule.loadTypes.empty()) trigger["load-type"] = rule.loadTypes;
  if (!rule.loadContexts.empty()) trigger["load-context"] = rule.loadContexts;
  nlohmann::json action = {{"type", actionName(rule.action)}};
  if (rule.action == AdBlockRuleAction::cssDisplayNone) action["selector"] = rule.selector;
  json = {{"trigger", std::move(trigger)}, {"action", std::move(action)}};
}

std::string serializeContentRules(const std::vector<AdBlockContentRule>& rules) {
  std::string out;
  // A rough guess of 96 bytes a rule, to save reallocations; longer rules still fit, as the string
  // grows.
  out.reserve(rules.size() * 96 + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (i > 0) out.push_back(',');
    appendRule(out, rules[i]);
  }
  out.push_back(']');
  return out;
}
