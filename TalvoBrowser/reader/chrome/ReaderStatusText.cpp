/*
 * Turns reading positions, times and battery levels into the short texts and numbers that the
 * status line and the chapter pieces draw. Both time texts go through formatWithPattern: the clock
 * with a pattern worked out from the locale and cached, the bookmark date with fixed ones. Input
 * that can't be used gives a plain fallback, such as 0, the book's title or no value, instead of
 * an error.
 */
#include "reader/chrome/ReaderStatusText.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "language/AppLanguage.h"

namespace reader {

namespace {

constexpr double millisecondsPerSecond = 1000;
constexpr double batteryFillFullWidth = 16;

// The caller owns the returned zone; both callers hand it straight to an ICU function that adopts
// it. ICU answers an unknown zone name with a GMT zone, not with null.
icu::TimeZone* makeZone(const std::string& timeZone) {
  return timeZone.empty() ? icu::TimeZone::createDefault()
                          : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone));
}

std::string formatWithPattern(const icu::UnicodeString& pattern, double seconds, const icu::Locale& locale,
                              const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  format.adoptTimeZone(makeZone(timeZone));
  icu::UnicodeString text;
  format.format(seconds * millisecondsPerSecond, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// These ASCII bytes never occur inside a longer UTF-8 character, so trimming byte by byte can't
// cut one in half.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(const std::string& text) {
  // Unicode spaces too: a title may come from any file.
  auto begin = text.begin();
  auto end = text.end();
  while (begin != end && isBlank(*begin)) ++begin;
  while (end != begin && isBlank(*(end - 1))) --end;
  std::string out(begin, end);
  // U+3000 and U+00A0, common around Chinese and HTML titles.
  for (const std::string space : {"\u3000", "\u00A0"}) {
    while (out.starts_with(space)) out.erase(0, space.size());
    while (out.ends_with(space)) out.erase(out.size() - space.size());
  }
  // Stripping one kind of space can uncover another, so passes repeat until one removes nothing:
  // U+3000, a space, then "A" loses the first in one pass and the second in the next.
  if (out.size() != text.size()) return trimmed(out);
  return out;
}

} // namespace

double readingFraction(const ReaderChapterPageInfo& info, std::int64_t chapterCount) {
  if (chapterCount < 1) return 0;
  const double pages = static_cast<double>(std::max<std::int64_t>(info.totalPages, 1));
  // Until the chapter's pages are counted, the place is its start.
  const double inChapter = info.totalPages > 0 ? static_cast<double>(info.currentPage) / pages : 0;
  // The current page counts as read: page 6 of 12 in the last of 4 chapters gives (3 + 0.5) / 4 =
  // 0.875, page 12 gives 1.
  const double fraction = (static_cast<double>(info.navigationIndex) + inChapter) / static_cast<double>(chapterCount);
  if (std::isnan(fraction)) return 0;
  return std::clamp(fraction, 0.0, 1.0);
}

std::string chapterProgressText(const ReaderChapterPageInfo& info, std::int64_t chapterCount) {
  // {fmt} ignores the process locale: always a point. No page number before it is counted.
  if (info.totalPages <= 0 || info.currentPage <= 0)
    return fmt::format("{:.2f}%", readingFraction(info, chapterCount) * 100);
  return fmt::format("{}/{}  {:.2f}%", info.currentPage, info.totalPages, readingFraction(info, chapterCount) * 100);
}

namespace {

// The locale's hours and minutes without a day period, two digits for the hour.
icu::UnicodeString clockPattern(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  icu::UnicodeString pattern("HH:mm");
  if (U_FAILURE(status)) return pattern;
  auto best = generator->getBestPattern(icu::UnicodeString("jjmm"), status);
  if (U_FAILURE(status)) return pattern;
  // Keep the locale's hour cycle and separator; drop the day period and
  // the spaces that went with it.
  icu::UnicodeString kept;
  bool quoted = false;
  for (int32_t i = 0; i < best.length(); ++i) {
    const char16_t c = best.charAt(i);
    if (c == u'\'') quoted = !quoted;
    // The letters a, b and B stand for the day period in ICU patterns; inside quotes they are
    // literal text and stay. "h:mm a" becomes "h:mm " here and loses the trailing space below.
    if (!quoted && (c == u'a' || c == u'b' || c == u'B')) continue;
    kept.append(c);
  }
  kept.trim();
  // Spaces (also narrow no-break ones) left at either end by the period.
  while (kept.length() > 0 && (kept.charAt(0) == u'\u202F' || kept.charAt(0) == u'\u00A0')) kept.remove(0, 1);
  while (kept.length() > 0 &&
         (kept.charAt(kept.length() - 1) == u'\u202F' || kept.charAt(kept.length() - 1) == u'\u00A0'))
    kept.truncate(kept.length() - 1);
  // Two digits for the hour whatever the locale's own pattern has.
  for (const char16_t hour : {u'h', u'H', u'k', u'K'}) {
    const int32_t at = kept.indexOf(hour);
    if (at >= 0 && (at + 1 >= kept.length() || kept.charAt(at + 1) != hour)) kept.insert(at, hour);
  }
  return kept.length() > 0 ? kept : pattern;
}

// Loading the locale's pattern data costs milliseconds: once per language.
icu::UnicodeString cachedClockPattern(const std::string& languageTag, const icu::Locale& locale) {
  // The lock is held while a pattern is made, so threads asking for the same new language make it
  // once. The key is the tag alone: the locale passed with it must come from that tag.
  static std::mutex guard;
  static std::map<std::string, icu::UnicodeString, std::less<>> patterns;
  std::lock_guard lock(guard);
  if (const auto found = patterns.find(languageTag); found != patterns.end()) return found->second;
  return patterns.emplace(languageTag, clockPattern(locale)).first->second;
}

} // namespace

std::string readerClockText(double seconds, const std::string& languageTag, const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(languageTag, status);
  return formatWithPattern(cachedClockPattern(languageTag, locale), seconds, locale, timeZone);
}

std::optional<int> batteryPercent(double level) {
  // NaN is turned away before the cast, since converting it to an integer is undefined. A level
  // above 1 isn't limited here; batteryFillWidth clamps its own input.
  if (std::isnan(level) || level < 0) return std::nullopt;
  // Single precision, truncated toward zero: 0.999 gives 99.
  return static_cast<int>(static_cast<float>(level) * 100.0f);
}

double batteryFillWidth(int percent) { return batteryFillFullWidth * std::clamp(percent, 0, 100) / 100.0; }

std::string statusChapterTitle(const std::vector<ReaderNavigationChapter>& chapters, std::int64_t navigationIndex,
                               const std::string& bookTitle) {
  if (navigationIndex < 0 || navigationIndex >= static_cast<std::int64_t>(chapters.size())) return bookTitle;
  auto title = trimmed(chapters[static_cast<std::size_t>(navigationIndex)].title);
  return title.empty() ? bookTitle : title;
}

std::optional<std::size_t> currentCatalogChapterRow(const std::vector<ReaderNavigationChapter>& chapters,
                                                    std::int64_t currentChunkIndex) {
  if (chapters.empty()) return std::nullopt;
  // Walks back from the last row, so the list must be ordered by chunkIndex; of rows sharing a
  // chunk the last wins. With chapters at chunks 2, 5 and 9, chunk 7 gives row 1 and chunk 0 falls
  // through to row 0.
  for (std::size_t row = chapters.size(); row-- > 0;) {
    if (chapters[row].chunkIndex <= currentChunkIndex) return row;
  }
  return 0;
}

ReaderNavigationChapter currentCatalogChapter(const std::vector<ReaderNavigationChapter>& chapters,
                                              std::int64_t currentChunkIndex, const std::string& bookTitle) {
  const auto row = currentCatalogChapterRow(chapters, currentChunkIndex);
  if (!row) return ReaderNavigationChapter{bookTitle, 0};
  return chapters[*row];
}

std::string bookmarkDateText(double created, double now, const std::string& languageTag, const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(languageTag, status);
  // ICU calls do nothing when handed a failed status, so a failure from the tag must not carry
  // over to the calendar.
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(makeZone(timeZone), locale, status));
  std::optional<int32_t> days;
  if (U_SUCCESS(status)) {
    // Cutting both times to midnight counts calendar days, not 24-hour spans: made at 23:50 and
    // seen at 00:10 the next day gives 1, "yesterday". Each call moves the shared calendar, so the
    // results are kept as plain dates.
    const auto startOfDay = [&](double seconds) {
      calendar->setTime(seconds * millisecondsPerSecond, status);
      calendar->set(UCAL_HOUR_OF_DAY, 0);
      calendar->set(UCAL_MINUTE, 0);
      calendar->set(UCAL_SECOND, 0);
      calendar->set(UCAL_MILLISECOND, 0);
      return calendar->getTime(status);
    };
    const UDate createdDay = startOfDay(created);
    const UDate today = startOfDay(now);
    // The difference runs from the calendar's own time, which the last call left at today, so it
    // is set back first. A bookmark dated after today gives a negative count and the MM-dd form.
    calendar->setTime(createdDay, status);
    const int32_t difference = calendar->fieldDifference(today, UCAL_DATE, status);
    if (U_SUCCESS(status)) days = difference;
  }
  std::string day;
  if (!days || *days == 0) {
    day = AppLanguage::localized("reader.bookmark.today");
  } else if (*days == 1) {
    day = AppLanguage::localized("reader.bookmark.yesterday");
  } else if (*days == 2) {
    day = AppLanguage::localized("reader.bookmark.dayBeforeYesterday");
  } else {
    day = formatWithPattern(icu::UnicodeString("MM-dd"), created, locale, timeZone);
  }
  return day + " " + formatWithPattern(icu::UnicodeString("HH:mm"), created, locale, timeZone);
}

std::int64_t chapterSliderIndex(double value, std::int64_t chapterCount) {
  // NaN has to go before the integer cast. With 3 chapters, 2.5 rounds to 3 and is clamped to
  // index 2.
  if (chapterCount < 1 || std::isnan(value)) return 0;
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(value)), 0, chapterCount - 1);
}

} // namespace reader
