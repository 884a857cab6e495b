// The history search at every keystroke: 200 recorded chats of about 50 KB
// each, searched for a growing word that only the last chat's answer holds.
// Target: under 10 ms per keystroke (the folded texts are kept between keystrokes).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/center/TalvoAIHistorySearch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int entryCount = 200;
constexpr std::size_t entryBytes = 50 * 1024;
constexpr int rounds = 20;

// No text but the last answer contains a "z", so even the one-letter search has a single chat to
// find in the message texts.
std::vector<TalvoAIHistoryEntry> history() {
  std::vector<TalvoAIHistoryEntry> entries;
  const std::string paragraph = "Ein Überblick über Kaffee, Tee und Wasser; le café du matin. ";
  for (int i = 0; i < entryCount; ++i) {
    TalvoAIHistoryEntry entry{foundation::UUID::random(), foundation::Date::now(), "Page " + std::to_string(i),
                              "https://example.test/" + std::to_string(i), "Provider", "model", {}};
    // The text goes into the entry twice, once per role, so it grows to half of entryBytes: at
    // least 25,600 bytes each, about 50 KB together.
    std::string text;
    while (text.size() < entryBytes / 2) text += paragraph;
    entry.messages.push_back({foundation::UUID::random(), TalvoAIMessage::Role::user, text});
    // Added after the question has taken its copy, so the word is in the answer alone.
    if (i == entryCount - 1) text += " Zanzibar";
    entry.messages.push_back({foundation::UUID::random(), TalvoAIMessage::Role::assistant, text});
    entries.push_back(std::move(entry));
  }
  return entries;
}

} // namespace

int main() {
  const auto entries = history();
  // Upper case against the stored "Zanzibar", so finding it depends on the search ignoring case.
  const std::string word = "ZANZIBAR";
  // One object serves all searches; a new one for each keystroke would have no folded texts to
  // reuse.
  TalvoAIHistorySearch search;
  const auto first = Clock::now();
  std::size_t found = search.filtered(entries, word.substr(0, 1)).size();
  const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t length = 1; length <= word.size(); ++length) {
      const auto start = Clock::now();
      found = search.filtered(entries, word.substr(0, length)).size();
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  // The picks below need sorted times. 20 rounds of 8 prefixes give 160 values: the median is at
  // index 80, the p95 at 160 * 95 / 100 = 152.
  std::sort(times.begin(), times.end());
  std::printf("history search, %d chats of %zu KB: first keystroke %.2f ms (folds every chat once; the tab does\n"
              "this when it is first shown)\n",
              entryCount,
              entryBytes / 1024, firstMs);
  std::printf("per keystroke: median %.3f ms  p95 %.3f ms  max %.3f ms  (target < 10 ms; %zu found)\n",
              times[times.size() / 2], times[times.size() * 95 / 100], times.back(), found);
  return 0;
}
