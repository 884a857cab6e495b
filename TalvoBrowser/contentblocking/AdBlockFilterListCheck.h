#pragma once
// Whether a downloaded body is a filter list at all. A sign-in or error page
// served in a list's place must not replace the list the user had: documents
// in HTML or XML, and texts in which almost no line is a rule, are refused.
// Pure; any thread.
#include <cstdint>
#include <expected>
#include <string_view>

#include "contentblocking/AdBlockDownloadOutcome.h"

struct AdBlockFilterListCheck {
  // At least one line in this many must translate to a rule (blank lines,
  // comments and filter syntax that is known but not translated aside).
  static constexpr std::int64_t linesPerRule = 10;

  // The list's rule count; notUtf8, notAFilterList or cannotParseResponse (no rule at all).
  static std::expected<std::int64_t, AdBlockDownloadFailure> check(std::string_view contentType, std::string_view body);

  // An HTML or XML document by its media type or by its first non-blank character.
  static bool isMarkup(std::string_view contentType, std::string_view body);
};
