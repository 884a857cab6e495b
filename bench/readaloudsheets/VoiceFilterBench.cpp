// Filtering 131 voices per keystroke of a typed query (target: under 2 ms),
// against a plain byte-wise substring filter of the names in the same run.
// The voices are made from ICU's locales, so names and languages are real.
#include <unicode/locid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "readaloud/views/sheets/ReaderTTSVoiceSearch.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t voiceCount = 131;
constexpr int rounds = 200;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Walks ICU's locale list until 131 voices are made or the list ends, so the result can be shorter
// than voiceCount.
std::vector<readaloud::ReaderSpeechVoice> voices() {
  std::vector<readaloud::ReaderSpeechVoice> list;
  int32_t count = 0;
  // The array belongs to ICU and must not be freed.
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count && list.size() < voiceCount; ++i) {
    // A fresh status for each locale matters: ICU functions do nothing when handed a status that
    // already holds a failure, so one bad locale would spoil all that follow.
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locales[i].toLanguageTag<std::string>(status);
    // A skipped locale does not count towards the 131. The voice ids use the locale's position, so
    // they may have gaps but stay unique.
    if (U_FAILURE(status)) continue;
    icu::UnicodeString name;
    // Passing the locale twice asks for its name in its own language, so the names cover many
    // scripts, such as Deutsch for de.
    locales[i].getDisplayName(locales[i], name);
    std::string text;
    name.toUTF8String(text);
    list.push_back(
        {"voice-" + std::to_string(i), text, tag, readaloud::ReaderSpeechVoiceQuality::defaultQuality, false});
  }
  return list;
}

} // namespace

int main() {
  const auto list = voices();
  const std::string typed = "Chinese (Taiwan)";

  auto start = Clock::now();
  ReaderTTSVoiceSearchIndex index(list);
  const double indexMicros = microseconds(Clock::now() - start);

  // Collects the result sizes of every search and is printed at the end, so the searches cannot be
  // optimised away.
  std::size_t sink = 0;
  std::vector<double> perKeystroke;
  // Each prefix stands for one keystroke: "C", "Ch" and so on up to the full 16 characters, giving
  // 16 figures.
  for (std::size_t length = 1; length <= typed.size(); ++length) {
    const std::string query = typed.substr(0, length);
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) sink += index.matches(query).size();
    // The mean of the 200 repeats: 4,000 us for the batch is 20 us per keystroke.
    perKeystroke.push_back(microseconds(Clock::now() - start) / rounds);
  }
  std::vector<double> plainPerKeystroke;
  for (std::size_t length = 1; length <= typed.size(); ++length) {
    const std::string query = typed.substr(0, length);
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
      // Made anew in each repeat, so the plain filter also pays for building its result list.
      std::vector<std::size_t> found;
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name.find(query) != std::string::npos) found.push_back(i);
      sink += found.size();
    }
    plainPerKeystroke.push_back(microseconds(Clock::now() - start) / rounds);
  }
  // The search that builds its index on the spot, as a redraw without the sheet's index would.
  start = Clock::now();
  // The 20 here must match the divisor on the next line. There are fewer repeats than above
  // because each one prepares the whole voice list again.
  for (int r = 0; r < 20; ++r) sink += readerTTSSearchResults(list, "chin").size();
  const double unindexedMicros = microseconds(Clock::now() - start) / 20;

  // The slowest prefix counts, not the average, since the target holds for every keystroke.
  // Dereferencing is valid because the typed text is not empty.
  const double worst = *std::max_element(perKeystroke.begin(), perKeystroke.end());
  const double worstPlain = *std::max_element(plainPerKeystroke.begin(), plainPerKeystroke.end());
  std::printf("voices: %zu (checksum %zu)\n", list.size(), sink);
  std::printf("index build (once per voice list): %.1f us\n", indexMicros);
  std::printf("per keystroke, worst of %zu: %.2f us (target < 2000 us)\n", perKeystroke.size(), worst);
  std::printf("plain byte-wise name filter, worst: %.2f us; ratio %.1fx\n", worstPlain, worst / worstPlain);
  std::printf("search without an index (folds and names every voice): %.1f us\n", unindexedMicros);
  // Only the indexed search decides the exit code; the index build, the plain filter and the
  // search without an index are there for comparison.
  return worst < 2000 ? 0 : 1;
}
