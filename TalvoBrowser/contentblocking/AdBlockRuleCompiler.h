#pragma once
// Filter lines (the common ad-block syntax) to the engine's content-rule list.
// Pure functions with no GTK and no main-loop needs: they run on worker threads.
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contentblocking/AdBlockContentRule.h"
#include "contentblocking/AdBlockFilterLine.h"

struct AdBlockState;
struct AdBlockRuleTiers;

// The lines of a text that give no rule: how many, and the first of them.
struct AdBlockSkippedLines {
  std::size_t count = 0;
  std::vector<AdBlockSkippedLine> lines;
};

struct AdBlockRuleCompiler {
  // The list never holds more rules than this.
  static constexpr std::size_t ruleLimit = 45000;

  // Pattern pieces of the translated url-filters.
  static constexpr std::string_view domainAnchor = "^https?://([^/]+\\.)?";
  static constexpr std::string_view separatorClass = "[^a-zA-Z0-9_\\-.%]";
  static constexpr std::string_view endOfHost = "[/:]";
  static constexpr std::string_view everyURL = ".*";

  // No address is this long: a longer pattern is damage, and would only slow the engine's compile.
  static constexpr std::size_t maxPatternLength = 16384;
  // A skipped line is shown up to this many bytes.
  static constexpr std::size_t skippedLineLength = 200;

  // One line; nothing when the line is blank, a comment, or cannot be expressed
  // exactly in the engine's format.
  static std::optional<AdBlockFilterLine> parseFilterLine(std::string_view line);
  // The same, saying why a line gives nothing.
  static std::expected<AdBlockFilterLine, AdBlockSkipReason> readFilterLine(std::string_view line);

  // A network pattern without "@@" and options; nothing for an empty host or pattern.
  static std::optional<std::string> regex(std::string_view filterPattern);
  // A pattern that does not start with "||".
  static std::string wildcardRegex(std::string_view pattern);

  static nlohmann::json trigger(const std::string& urlFilter, const std::vector<std::string>& ifDomains,
                                const std::vector<std::string>& unlessDomains);

  // Appends the rules of a whole text, restricted to where its source applies:
  // everywhere but inactiveDomains, or only on activeDomains.
  static void appendRules(std::string_view filterText, std::vector<AdBlockContentRule>& rules, bool appliesEverywhere,
                          const std::vector<std::string>& activeDomains,
                          const std::vector<std::string>& inactiveDomains);

  // The same into the list's strength groups, where "#@#" lines also count.
  static void appendRules(std::string_view filterText, AdBlockRuleTiers& tiers, bool appliesEverywhere,
                          const std::vector<std::string>& activeDomains,
                          const std::vector<std::string>& inactiveDomains);

  // How many lines of the text translate to a rule (domains and the limit aside).
  static std::int64_t ruleCount(std::string_view filterText);
  // How many of its lines are filters at all (blank lines, comments and headers aside).
  static std::int64_t filterLineCount(std::string_view filterText);
  // The filters that give no rule, with their line numbers; the first keep of them kept.
  static AdBlockSkippedLines skippedLines(std::string_view filterText, std::size_t keep);
  // Whether one does: stops at the first, so a long text costs little.
  static bool hasRule(std::string_view filterText);

  // The seven built-in block rules, with the built-in source's domain condition.
  static void builtInRules(std::vector<AdBlockContentRule>& rules, bool appliesEverywhere,
                           const std::vector<std::string>& activeDomains,
                           const std::vector<std::string>& inactiveDomains);

  // Every rule source of the settings, as the engine's JSON; nothing when no rule results.
  static std::optional<std::string> compile(const AdBlockState& state);
  // The same, as the rule array (for callers that count or inspect).
  static std::vector<AdBlockContentRule> compileRules(const AdBlockState& state);

  // A domain or settings key as an engine pattern: lower-case ASCII (IDN hosts
  // in punycode) with one "*" in front; nothing when it cannot be made valid.
  static std::optional<std::string> domainPattern(std::string_view domain);
};
