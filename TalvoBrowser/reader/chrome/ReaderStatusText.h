#pragma once
// The texts and numbers of the status line over the page and of the chrome's
// chapter pieces: reading progress, the clock, the battery glyph's fill, the
// chapter title shown, the chapter being read. No GTK; no process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPagePosition.h"

namespace reader {

// Share of the book read, 0...1 (0 without chapters or for a non-number).
double readingFraction(const ReaderChapterPageInfo& info, std::int64_t chapterCount);
// "3/12  6.25%": page, "/", pages, two spaces, the percentage with two decimals;
// the percentage alone while the page or the total is not counted (0).
std::string chapterProgressText(const ReaderChapterPageInfo& info, std::int64_t chapterCount);

// Hours and minutes, both two digits, no day period, hour cycle and digits of
// the language tag's locale ("03:07" in English, "15:07" in Chinese).
// timeZone: an Olson name, "" for the system's own.
std::string readerClockText(double seconds, const std::string& languageTag, const std::string& timeZone = {});

// The battery glyph's percent for a level 0...1; none for a negative level or
// a non-number (no glyph).
std::optional<int> batteryPercent(double level);
// Width of the glyph's fill for a percent (clamped to 0...100).
double batteryFillWidth(int percent);

// The trimmed title of the chapter at the index, else the book's title.
std::string statusChapterTitle(const std::vector<ReaderNavigationChapter>& chapters, std::int64_t navigationIndex,
                               const std::string& bookTitle);

// The chapter being read at a chunk: the last one starting at or before it,
// else the first; without chapters, the book's title at chunk 0.
ReaderNavigationChapter currentCatalogChapter(const std::vector<ReaderNavigationChapter>& chapters,
                                              std::int64_t currentChunkIndex, const std::string& bookTitle);
// Index in the list of that chapter (none without chapters).
std::optional<std::size_t> currentCatalogChapterRow(const std::vector<ReaderNavigationChapter>& chapters,
                                                    std::int64_t currentChunkIndex);

// The day word ("today", "yesterday", "the day before") or "MM-dd", a space and
// "HH:mm", for a bookmark made at `created`, seen at `now`, in the calendar and
// zone of the language tag's locale. timeZone: an Olson name, "" for the system's.
std::string bookmarkDateText(double created, double now, const std::string& languageTag,
                             const std::string& timeZone = {});

// The chapter a slider value stands for: rounded half away from zero, clamped
// to the list (0 for an empty list).
std::int64_t chapterSliderIndex(double value, std::int64_t chapterCount);

} // namespace reader
