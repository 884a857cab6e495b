#pragma once
// Heading lines beyond the 第N章 family: chapter, act, scene, volume, part and
// book lines in many languages, Korean units, list numbers, Roman numerals,
// parenthesised and bare numbers, and the 上/中/下 volume markers.
#include "reader/text/ReaderRegex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct ReaderChapterSupplementalDetector {
  struct Match {
    std::int64_t number = 0;
    std::string series;
    std::optional<std::string> unit;
    bool isBareNumber = false;
    bool isContainer = false;
    bool isExplicitHeading = false;
    bool operator==(const Match&) const = default;
  };

  struct LocalPattern {
    text::ReaderRegex expression;
    int numberGroup = 1;
    std::optional<int> unitGroup;
    std::optional<int> prefixGroup;
    std::optional<std::string> series;
    bool isBareNumber = false;
    bool isContainer = false;
  };

  struct InternationalPattern {
    text::ReaderRegex expression;
    std::string series;
    bool isContainer = false;
    bool requiresLeadingUppercase = true;
    std::optional<std::size_t> maximumLength;
  };

  // Each takes the heading text of one line (trimmed, without Markdown mark).
  static std::optional<Match> actSceneMatch(std::string_view text);
  static std::optional<Match> bookChapterMatch(std::string_view text);
  static std::optional<Match> localMatch(std::string_view text);
  static std::optional<Match> internationalMatch(std::string_view text);
  // The four in their fixed order; the first match wins.
  static std::optional<Match> firstMatch(std::string_view text);

  static const std::vector<LocalPattern>& localPatterns();
  static const std::vector<InternationalPattern>& internationalPatterns();
  // Every compiled pattern of the heading rules with its source, so tests can
  // check that none failed to compile.
  static std::vector<std::pair<std::string, const text::ReaderRegex*>> allPatterns();
};

} // namespace reader
