/*
 * Writes a date as year, month and day through an ICU formatter for the given language. Formatters
 * stay in a map for the life of the process; the map has no lock, so calls must not overlap on
 * different threads.
 */
#include "export/SavedPageDateText.h"

#include <map>
#include <memory>

#include <unicode/smpdtfmt.h>

namespace {

constexpr const char* savedPageDatePattern = "yyyy-MM-dd";

// One formatter per language for the process, made on first use.
icu::SimpleDateFormat* formatterFor(std::string_view languageTag) {
  static std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formatters;
  if (auto found = formatters.find(languageTag); found != formatters.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(languageTag.data(), languageTag.size()), status);
  // An unusable language tag still yields a date, in the root locale.
  if (U_FAILURE(status) || locale.isBogus()) locale = icu::Locale::getRoot();
  status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(savedPageDatePattern), locale, status);
  // A failure is not cached, so the next call tries again; the caller returns an empty text.
  if (U_FAILURE(status)) return nullptr;
  return formatters.emplace(std::string(languageTag), std::move(format)).first->second.get();
}

} // namespace

std::string savedPageDateText(foundation::Date date, std::string_view languageTag) {
  auto* format = formatterFor(languageTag);
  if (!format) return {};
  icu::UnicodeString text;
  // ICU counts in milliseconds since 1970, hence the factor of 1000.
  format->format(static_cast<UDate>(date.timeIntervalSince1970() * 1000.0), text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}
