/*
 * Finds where a contents listing ends and drops the heading candidates before that point. If the
 * opening candidates sit close together, strategies 1, 2 and 3 are tried in that order and the
 * first answer wins; otherwise strategy 0 alone is asked. Candidates before the cut are discarded
 * except for a few opening titles, and the rest keep their order. Candidates must arrive in
 * ascending offset order, because density is judged from differences between offsets.
 */
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/text/Unicode.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace reader {
namespace {

using Candidate = ReaderChapterDetector::Candidate;

constexpr std::string_view leadingSpecialTitles[] = {"序", "序章", "楔子", "引子", "前言", "正文"};
constexpr std::size_t minimumCandidates = 10;
constexpr std::size_t denseLookahead = 44;
constexpr std::int64_t denseSpan = 4096;
constexpr std::int64_t volumeGap = 512;

// The title must match exactly, so "序章" survives while "序章 风起" and "# 序章" go with the listing.
bool isLeadingSpecial(const Candidate& c) {
  if (!c.isSpecial) return false;
  for (const auto t : leadingSpecialTitles)
    if (c.title == t) return true;
  return false;
}

struct Listing {
  // Borrowed, not copied, so the vector must outlive the Listing.
  const std::vector<Candidate>& c;
  std::int64_t off(std::size_t i) const { return c[i].utf16Offset; }

  // Widens a cut backwards over directly preceding volume headings, so a volume stays with its
  // first chapter. Each step allows a gap of at most 512 units: with volumes at 1000 and 1300
  // before a chapter at 1350, the cut moves to the volume at 1000.
  std::size_t moveBack(std::size_t i) const {
    while (i > 0 && c[i - 1].isContainer && off(i) - off(i - 1) <= volumeGap) --i;
    return i;
  }

  // Dense means five consecutive candidates, within the first 44, whose first and last offsets
  // differ by at most 4096 units.
  bool denseOpening() const {
    const std::size_t limit = std::min(c.size(), denseLookahead);
    for (std::size_t i = 0; i + 5 <= limit; ++i)
      if (off(i + 4) - off(i) <= denseSpan) return true;
    return false;
  }

  // A volume listing: a container followed by chapters numbered 1, 2, 3.
  std::optional<std::size_t> strategy0() const {
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (!c[i].isContainer) continue;
      std::optional<std::string> series;
      std::vector<std::int64_t> numbers;
      // Collects up to three numbers before the next container. The first numbered chapter fixes
      // the series, and chapters of other series are passed over.
      for (std::size_t j = i + 1; j < c.size() && !c[j].isContainer && numbers.size() < 3; ++j) {
        if (c[j].isSpecial || !c[j].number) continue;
        if (!series) series = c[j].series;
        if (c[j].series == *series) numbers.push_back(*c[j].number);
      }
      if (numbers == std::vector<std::int64_t>{1, 2, 3}) return moveBack(i);
    }
    return std::nullopt;
  }

  // Chapter 1 seen again after a listing of the same key.
  std::optional<std::size_t> strategy1() const {
    std::vector<std::string> keys(c.size());
    std::optional<std::string> containerKey;
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i].isContainer) {
        keys[i] = c[i].series;
        if (c[i].number) containerKey = c[i].series + ":" + std::to_string(*c[i].number);
      } else {
        // The volume is part of the key, so chapter 1 of volume 2 ("章@卷:2") is not taken for a
        // repeat of chapter 1 of volume 1 ("章@卷:1").
        keys[i] = containerKey ? c[i].series + "@" + *containerKey : c[i].series;
      }
    }
    // plain[i]: candidates before i that are numbered, not bare, not containers.
    std::vector<std::size_t> plain(c.size() + 1, 0);
    for (std::size_t i = 0; i < c.size(); ++i)
      plain[i + 1] = plain[i] + ((c[i].number && !c[i].isBareNumber && !c[i].isContainer) ? 1 : 0);
    std::unordered_map<std::string, std::vector<std::size_t>> numberedByKey;
    std::unordered_map<std::string, std::size_t> lastOne;
    for (std::size_t j = 0; j < c.size(); ++j) {
      const bool isOne = c[j].number && *c[j].number == 1;
      if (isOne && j > 0) {
        if (const auto k = lastOne.find(keys[j]); k != lastOne.end()) {
          const auto& list = numberedByKey[keys[j]];
          const auto from = std::lower_bound(list.begin(), list.end(), k->second);
          const auto count = static_cast<std::size_t>(list.end() - from); // all of them lie before j
          if (count >= 3) {
            const std::size_t last = list.back();
            const bool onlyQuiet = plain[j] - plain[last + 1] == 0;
            // count is at least 3 here, so the divisor is not zero. Entries at 100, 130 and 160
            // give 60 / 2 = 30, and a second chapter 1 at 200 passes with a distance of 40.
            const std::int64_t spacing = (off(last) - off(k->second)) / static_cast<std::int64_t>(count - 1);
            if (onlyQuiet && spacing <= 16384 && off(j) - off(last) >= 32) return moveBack(j);
          }
        }
      }
      // Recorded after the test, so j is compared with earlier candidates only.
      if (c[j].number) numberedByKey[keys[j]].push_back(j);
      if (isOne) lastOne[keys[j]] = j;
    }
    return std::nullopt;
  }

  // A run 1, 2, 3 after a denser listing of another series.
  std::optional<std::size_t> strategy2() const {
    std::unordered_map<std::string, std::vector<std::size_t>> bySeries; // not special, numbered
    std::vector<std::string> seriesOrder;
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i].isSpecial || !c[i].number) continue;
      auto& list = bySeries[c[i].series];
      if (list.empty()) seriesOrder.push_back(c[i].series);
      list.push_back(i);
    }
    for (std::size_t i = 3; i < c.size(); ++i) {
      if (!c[i].number || *c[i].number != 1 || c[i].isSpecial) continue;
      const auto& own = bySeries[c[i].series];
      const auto at = std::lower_bound(own.begin(), own.end(), i);
      // own contains i, so at points to it, and the next two entries of the series must be 2 and
      // 3.
      if (own.end() - at < 3 || *c[*(at + 1)].number != 2 || *c[*(at + 2)].number != 3) continue;
      for (const auto& t : seriesOrder) {
        if (t == c[i].series) continue;
        const auto& list = bySeries.at(t);
        const auto before = static_cast<std::size_t>(std::lower_bound(list.begin(), list.end(), i) - list.begin());
        if (before < 5) continue;
        if (*c[list[0]].number != 1 || *c[list[1]].number != 2 || *c[list[2]].number != 3) continue;
        // Averages the gaps of at most 20 entries. Five entries 40 units apart give 160 / 4 = 40,
        // so the run must begin at least 80 units after the last of them.
        const std::size_t firstCount = std::min<std::size_t>(before, 20);
        std::int64_t sum = 0;
        for (std::size_t k = 1; k < firstCount; ++k) sum += off(list[k]) - off(list[k - 1]);
        const std::int64_t average = sum / static_cast<std::int64_t>(firstCount - 1);
        if (average > 1024) continue;
        const std::int64_t gap = off(i) - off(list[before - 1]);
        if (gap >= 32 && gap >= 2 * average) return moveBack(i);
      }
    }
    return std::nullopt;
  }

  static std::string titleKey(std::string_view title) {
    std::string noHash;
    for (const char ch : title)
      if (ch != '#') noHash.push_back(ch);
    return text::lowercased(text::collapseWhitespace(noHash));
  }

  // Headings seen before: three candidates in a row repeat earlier titles.
  std::optional<std::size_t> strategy3() const {
    if (c.size() < 8) return std::nullopt;
    std::vector<std::string> keys(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) keys[i] = titleKey(c[i].title);
    std::unordered_set<std::string> seen(keys.begin(), keys.begin() + 5);
    for (std::size_t i = 5; i + 3 <= c.size(); ++i) {
      // Keeps seen equal to the titles before i: five at the start, then one more per step.
      if (i > 5) seen.insert(keys[i - 1]);
      if (seen.count(keys[i]) && seen.count(keys[i + 1]) && seen.count(keys[i + 2]) &&
          !(c[i].isBareNumber && c[i + 1].isBareNumber && c[i + 2].isBareNumber)) {
        int close = 0;
        // Counts close neighbours among up to 20 candidates before i. Five are needed, and at i =
        // 5 only four gaps exist, so the earliest cut is 6.
        for (std::size_t m = std::max<std::size_t>(i >= 20 ? i - 20 : 0, 1); m < i; ++m)
          if (off(m) - off(m - 1) <= 512) ++close;
        if (close > 4) return i;
      }
    }
    return std::nullopt;
  }
};

} // namespace

std::optional<std::size_t> ReaderChapterDetector::contentsListingCut(const std::vector<Candidate>& candidates) {
  if (candidates.size() < minimumCandidates) return std::nullopt;
  const Listing listing{candidates};
  std::optional<std::size_t> cut;
  if (listing.denseOpening()) {
    cut = listing.strategy1();
    if (!cut) cut = listing.strategy2();
    if (!cut) cut = listing.strategy3();
  } else {
    cut = listing.strategy0();
  }
  return cut;
}

std::vector<ReaderChapterDetector::Candidate> ReaderChapterDetector::removeContentsListing(
    std::vector<Candidate> candidates) {
  const auto cut = contentsListingCut(candidates);
  if (!cut) return candidates;
  std::vector<Candidate> kept;
  kept.reserve(candidates.size() - *cut);
  // Opening titles before the cut stay ahead of the body; a cut of 0 drops nothing.
  for (std::size_t i = 0; i < *cut; ++i)
    if (isLeadingSpecial(candidates[i])) kept.push_back(std::move(candidates[i]));
  for (std::size_t i = *cut; i < candidates.size(); ++i) kept.push_back(std::move(candidates[i]));
  return kept;
}

} // namespace reader
