/*
 * Turns a string-table key and a number into a sentence with the right plural form, by running the
 * table's text through ICU's MessageFormat. A lookup tries the requested language's table, then
 * the English one, and ends at the bare key, so the caller gets a string even when both fail. A
 * nullopt from the formatting step is what moves the lookup on. The functions that list selectors
 * and plural categories read messages and rules without filling anything in.
 */
#include "language/CountMessage.h"

#include "language/AppLanguage.h"
#include "language/IcuLocale.h"
#include "language/PseudoText.h"
#include "language/StringTables.h"
#include "language/TextFallback.h"

#include <unicode/messagepattern.h>
#include <unicode/msgfmt.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <memory>

namespace countmessage {
namespace {

constexpr std::string_view countArgument = "count";

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

} // namespace

// The match is literal: a message spelled "{count,plural," without the space does not count as
// one, and format() then returns nullopt for it.
bool isCountMessage(std::string_view text) { return text.find("{count, plural,") != std::string_view::npos; }

std::optional<std::string> format(std::string_view message, std::string_view tag, std::int64_t count) {
  if (!isCountMessage(message)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat formatter(unicode(message), icuLocaleOf(tag), status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString names[] = {unicode(countArgument)};
  const icu::Formattable values[] = {icu::Formattable(static_cast<int64_t>(count))};
  icu::UnicodeString result;
  formatter.format(names, values, 1, result, status);
  if (U_FAILURE(status)) return std::nullopt;
  return utf8(result);
}

std::vector<std::string> selectors(std::string_view message) {
  std::vector<std::string> found;
  UErrorCode status = U_ZERO_ERROR;
  icu::MessagePattern pattern(unicode(message), nullptr, status);
  if (U_FAILURE(status)) return found;
  // The parsed pattern is a flat list of parts, nested arguments included, so the selectors of a
  // plural or select inside a branch would be listed too.
  for (int32_t index = 0; index < pattern.countParts(); ++index) {
    const auto& part = pattern.getPart(index);
    if (part.getType() == UMSGPAT_PART_TYPE_ARG_SELECTOR) found.push_back(utf8(pattern.getSubstring(part)));
  }
  return found;
}

std::vector<std::string> categories(std::string_view tag) {
  std::vector<std::string> found;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icuLocaleOf(tag), status));
  if (U_FAILURE(status)) return found;
  // getKeywords hands over a new enumeration, hence the owning pointer.
  std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
  if (U_FAILURE(status)) return found;
  while (const char* keyword = keywords->next(nullptr, status)) {
    if (U_FAILURE(status)) break;
    found.emplace_back(keyword);
  }
  return found;
}

std::string categoryOf(std::string_view tag, std::int64_t count) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icuLocaleOf(tag), status));
  if (U_FAILURE(status)) return "other";
  // In English 1 gives "one" and 5 gives "other"; in Russian 3 gives "few".
  return utf8(rules->select(static_cast<double>(count)));
}

} // namespace countmessage

std::string localizedCount(std::string_view key, std::int64_t count) {
  return localizedCountIn(AppLanguage::currentTag(), key, count);
}

// The filled-in message is dressed whole: its plural syntax is gone by then.
std::string localizedCountIn(std::string_view tag, std::string_view key, std::int64_t count) {
  const auto& own = stringtables::table(tag);
  if (auto found = own.find(key); found != own.end()) {
    // A text that is present but does not format falls through to English just as a missing key
    // does.
    if (auto text = countmessage::format(found->second, tag, count)) return pseudotext::shown(*text);
  }
  textfallback::report(tag, key, "has no count text");
  const auto& english = stringtables::table("en");
  if (auto found = english.find(key); found != english.end()) {
    // Formatted as "en" rather than with the asked-for tag, because an English message lists only
    // the English categories.
    if (auto text = countmessage::format(found->second, "en", count)) return pseudotext::shown(*text);
  }
  return std::string(key);
}
