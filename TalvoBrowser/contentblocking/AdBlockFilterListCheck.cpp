/*
 * Judges a downloaded body in stages, and the first that fails names the failure. Encoding comes
 * before markup, so an HTML page that is not UTF-8 is reported as notUtf8. Only then does each
 * line go through AdBlockRuleCompiler, and the rules are weighed against the lines that count.
 */
#include "contentblocking/AdBlockFilterListCheck.h"

#include <array>

#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/FilterText.h"
#include "foundation/AsciiText.h"

namespace {

constexpr std::array<std::string_view, 4> markupTypes = {"text/html", "application/xhtml+xml", "text/xml",
                                                         "application/xml"};
constexpr std::string_view xmlSuffix = "+xml";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Cosmetic filters of other syntaxes: a list's own lines, though none becomes a rule here.
constexpr std::array<std::string_view, 6> untranslatedMarkers = {"#@#", "#?#", "#$#", "#%#", "#^#", "##+js("};

// The line must not be empty, as front() needs a character; check() tests that first.
bool isComment(std::string_view line) { return line.front() == '!' || line.front() == '['; }

bool hasUntranslatedMarker(std::string_view line) {
  for (const auto marker : untranslatedMarkers)
    if (line.find(marker) != std::string_view::npos) return true;
  return false;
}

} // namespace

bool AdBlockFilterListCheck::isMarkup(std::string_view contentType, std::string_view body) {
  // "Text/HTML ; charset=utf-8" becomes "text/html"; without a ';' the whole value is kept.
  const auto mediaType =
      foundation::asciiLowercased(foundation::trimmingCharacters(contentType.substr(0, contentType.find(';')), " \t"));
  for (const auto type : markupTypes)
    if (mediaType == type) return true;
  if (mediaType.ends_with(xmlSuffix)) return true;
  // The mark is not '<', so it has to go before the first character is looked at.
  if (body.starts_with(byteOrderMark)) body.remove_prefix(byteOrderMark.size());
  const auto first = adblocktext::trim(body);
  return !first.empty() && first.front() == '<';
}

std::expected<std::int64_t, AdBlockDownloadFailure> AdBlockFilterListCheck::check(std::string_view contentType,
                                                                                  std::string_view body) {
  if (!adblocktext::isUtf8(body)) return std::unexpected(AdBlockDownloadFailure::notUtf8);
  if (isMarkup(contentType, body)) return std::unexpected(AdBlockDownloadFailure::notAFilterList);
  std::int64_t lines = 0;
  std::int64_t rules = 0;
  adblocktext::forEachLine(body, [&](std::string_view raw) {
    const auto line = adblocktext::trim(raw);
    if (line.empty() || isComment(line)) return true;
    // Markers matter only once parsing fails: a "#@#" line that parses still counts as a rule.
    if (AdBlockRuleCompiler::parseFilterLine(line)) {
      ++rules;
      ++lines;
    } else if (!hasUntranslatedMarker(line)) {
      ++lines;
    }
    return true;
  });
  // Without this, a body of comments alone would pass the ratio below, as 0 < 0 is false.
  if (rules < 1) return std::unexpected(AdBlockDownloadFailure::cannotParseResponse);
  // With 3 rules, 30 counted lines pass and 31 are refused.
  if (rules * linesPerRule < lines) return std::unexpected(AdBlockDownloadFailure::notAFilterList);
  return rules;
}
