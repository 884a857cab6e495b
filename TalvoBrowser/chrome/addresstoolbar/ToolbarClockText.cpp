/*
 * Formats a moment as hours and minutes through ICU, with an empty string as the result when the
 * formatter cannot be made.
 */
#include "chrome/addresstoolbar/ToolbarClockText.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

std::string toolbarClockText(double seconds, const std::string& locale, const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  // A fresh formatter each time: the default locale and zone may have changed.
  icu::SimpleDateFormat format(icu::UnicodeString("HH:mm"), where, status);
  if (U_FAILURE(status)) return {};
  // The formatter takes ownership of the zone, so it must not be deleted here.
  if (!timeZone.empty()) format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  constexpr double millisecondsPerSecond = 1000;
  icu::UnicodeString text;
  // ICU counts dates in milliseconds: 90 seconds become 90000, shown as 00:01 in UTC with Latin
  // digits.
  format.format(seconds * millisecondsPerSecond, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}
