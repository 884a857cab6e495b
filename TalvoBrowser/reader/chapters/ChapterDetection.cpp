/*
 * Finds chapter headings in a book's text by two routes. The strict scan reads lines opening with
 * 第 or 卷 and can stand alone when its headings spread well over the text. Full detection gathers
 * candidates, cuts a contents listing, filters them by number sequence and bare numbers, merges
 * the result with the strict scan, and finally weighs it against headings derived from the
 * contents. Byte offsets drive the line walking, while heading starts and the distances between
 * them are in UTF-16 units, so a start position has to be given in both.
 */
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/chapters/ReaderChapterSupplementalDetector.h"
#include "reader/chapters/ReaderContentsChapterDetector.h"
#include "reader/chapters/ReaderGutenbergTrimmer.h"
#include "reader/text/LineWalk.h"
#include "reader/text/Unicode.h"

#include "foundation/Utf16.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace reader {
namespace {

using Candidate = ReaderChapterDetector::Candidate;
using Heading = ReaderChapterDetector::Heading;

constexpr std::u32string_view strictUnits = U"章节節回卷集部篇话話巻編编";
constexpr std::u32string_view unitFollowers = U":：-—";
constexpr std::size_t maximumHeadingCharacters = 80;
// The first number of a series must be below this, so a count may open at 50 but not at 51.
constexpr std::int64_t firstNumberLimit = 51;
// Exclusive: the strict scan takes steps of 1 to 12, the same reach as the sequence filter's limit
// for headings that are not Markdown.
constexpr std::int64_t strictStepLimit = 13;
constexpr std::int64_t repeatDistance = 4096;
constexpr std::int64_t previewDistance = 512;

bool isUnit(char32_t c) { return strictUnits.find(c) != std::u32string_view::npos; }

// ---- Sequence filter ------------------------------------------------------

struct SequenceFilter {
  // A reference, so the caller's list must outlive the filter and stay unchanged while it runs.
  const std::vector<Candidate>& c;
  std::vector<Candidate> accepted;
  // The last number accepted under each key from keyOf(); the next number of that key is judged
  // against it.
  std::unordered_map<std::string, std::int64_t> lastNumbers;
  // Series and number of the last container that went through accept(), such as
  // international:volume:2; empty before the first.
  std::optional<std::string> containerKey;
  // Per series, the indices of numbered candidates that are not special, in order.
  std::unordered_map<std::string, std::vector<std::size_t>> bySeries;
  // nextPlain[i]: first index > i that is not special, not a container and numbered.
  std::vector<std::size_t> nextPlain;

  explicit SequenceFilter(const std::vector<Candidate>& candidates) : c(candidates) {
    for (std::size_t i = 0; i < c.size(); ++i)
      if (!c[i].isSpecial && c[i].number) bySeries[c[i].series].push_back(i);
    // Filled from the back. For chapter, container, special title, chapter the result is 3, 3, 3,
    // 4, where 4, the list's size, means that none follows.
    nextPlain.assign(c.size(), c.size());
    std::size_t next = c.size();
    for (std::size_t i = c.size(); i-- > 0;) {
      nextPlain[i] = next;
      if (!c[i].isSpecial && !c[i].isContainer && c[i].number) next = i;
    }
  }

  // Chapters are counted per container, so numbering may start again in each volume: a series S
  // under volume 2 becomes S@international:volume:2. Containers themselves, and chapters before
  // the first one, use the plain series.
  std::string keyOf(const Candidate& x) const {
    if (x.isContainer || !containerKey) return x.series;
    return x.series + "@" + *containerKey;
  }

  // Numbers of up to `limit` candidates after i (special titles excluded)
  // whose key under the current container equals `key`.
  std::vector<std::int64_t> nextNumbersOfKey(std::size_t i, const std::string& key, std::size_t limit) const {
    std::vector<std::int64_t> numbers;
    const auto it = bySeries.find(c[i].series);
    if (it == bySeries.end()) return numbers;
    const auto& list = it->second;
    // The indices are ascending, so a binary search finds the first one after i.
    for (auto at = std::upper_bound(list.begin(), list.end(), i); at != list.end() && numbers.size() < limit; ++at)
      if (keyOf(c[*at]) == key) numbers.push_back(*c[*at].number);
    return numbers;
  }

  static bool sameTitle(const Candidate& a, const Candidate& b) { return text::equalsIgnoringCase(a.title, b.title); }

  // The first accepted entry may be any special title. Later, a start-only title needs to be
  // Markdown and must not repeat a special title just before it. Other special titles are dropped
  // just when they repeat the special title accepted last within 4096 units.
  void visitSpecial(const Candidate& x) {
    if (accepted.empty()) {
      accepted.push_back(x);
      return;
    }
    const Candidate& last = accepted.back();
    const bool repeat = sameTitle(x, last) && x.utf16Offset - last.utf16Offset <= repeatDistance;
    if (x.series == "start-only") {
      if (!last.isSpecial) {
        if (x.isMarkdown) accepted.push_back(x);
        return;
      }
      if (x.isMarkdown && !repeat) accepted.push_back(x);
      return;
    }
    if (!last.isSpecial || !repeat) accepted.push_back(x);
  }

  void accept(const Candidate& x, const std::string& key) {
    accepted.push_back(x);
    lastNumbers[key] = *x.number;
    if (x.isContainer) {
      // A new part or volume forgets the counts kept under containers, recognised by the @ in
      // their keys. Otherwise a container key that comes up again would carry on from an old
      // count.
      if (x.series == "international:part" || x.series == "international:volume") {
        for (auto it = lastNumbers.begin(); it != lastNumbers.end();)
          it = it->first.find('@') != std::string::npos ? lastNumbers.erase(it) : std::next(it);
      }
      containerKey = x.series + ":" + std::to_string(*x.number);
    }
  }

  void visitNumbered(std::size_t i) {
    const Candidate& x = c[i];
    const std::int64_t n = *x.number;
    // A chapter heading repeated just before a volume heading is a preview.
    if (x.isContainer && !accepted.empty()) {
      const Candidate& a = accepted.back();
      if (!a.isSpecial && !a.isContainer && x.utf16Offset - a.utf16Offset <= previewDistance) {
        // The first plain chapter after the volume decides: if it has the same number and title as
        // the one accepted before the volume, the earlier one is removed.
        const std::size_t j = nextPlain[i];
        if (j < c.size() && a.number && *c[j].number == *a.number && sameTitle(c[j], a)) accepted.pop_back();
      }
    }
    const std::string key = keyOf(x);
    const auto entry = lastNumbers.find(key);
    if (entry == lastNumbers.end()) {
      // Opens a series. Markdown marks a heading clearly enough to start at any number.
      if (n < firstNumberLimit || x.isMarkdown) accept(x, key);
      return;
    }
    const std::int64_t p = entry->second;
    // A bare number that skips ahead needs support from what follows. After 3, a 6 needs a 7 among
    // the next four numbers. It is still refused if those start with 4 and include 5, because the
    // count then goes on from 3 without it.
    if (x.isBareNumber && n - p >= 2) {
      const auto next = nextNumbersOfKey(i, key, 4);
      if (std::find(next.begin(), next.end(), n + 1) == next.end()) return;
      if (n - p > 2 && !next.empty() && next.front() == p + 1 &&
          std::find(next.begin(), next.end(), p + 2) != next.end())
        return;
    }
    // After 3, a plain heading may jump as far as 15 and a Markdown one as far as 53.
    const std::int64_t bound = x.isMarkdown ? 50 : 12;
    if (p < n && n - p <= bound) {
      accept(x, key);
      return;
    }
    const Candidate* d = i + 1 < c.size() ? &c[i + 1] : nullptr;
    const bool dSameKey = d && !d->isSpecial && d->number && keyOf(*d) == key;
    // A repeated number standing where the next one belongs, as in 4, 4, 6, is kept as a heading.
    // The count stays at 4, and 6 is then a step of two.
    if (n == p && dSameKey && *d->number == n + 2) {
      accepted.push_back(x);
      return;
    }
    // Numbering that starts again without a new container: after 20, a 1 is taken when the next
    // two numbers of the key are 2 and 3. Resetting the count to 1 lets those through.
    if (n == 1 && p > 2) {
      if (nextNumbersOfKey(i, key, 2) == std::vector<std::int64_t>{2, 3}) {
        accepted.push_back(x);
        lastNumbers[key] = 1;
        return;
      }
    }
    // A container number too far ahead, such as 2, 22, 3, is kept when the very next candidate
    // resumes the count. The count stays at 2 so that 3 still fits.
    if (x.isContainer && n > p && dSameKey && *d->number == p + 1) accepted.push_back(x);
  }

  // Candidates with neither a number nor the special mark are dropped. The result is moved out, so
  // a filter runs once.
  std::vector<Candidate> run() {
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i].isSpecial)
        visitSpecial(c[i]);
      else if (c[i].number)
        visitNumbered(i);
    }
    return std::move(accepted);
  }
};

// ---- Bare-number filter ---------------------------------------------------

std::vector<Candidate> filterBareNumbers(const std::vector<Candidate>& list) {
  std::size_t numbered = 0;
  std::map<std::string, std::size_t> bareBySeries; // sorted by code points (UTF-8 byte order)
  bool hasContainer = false;
  for (const auto& x : list) {
    if (x.number && !x.isBareNumber && !x.isContainer) ++numbered;
    if (x.isBareNumber) ++bareBySeries[x.series];
    hasContainer = hasContainer || x.isContainer;
  }
  std::optional<std::string> dominantSeries;
  std::size_t dominant = 0;
  for (const auto& [series, count] : bareBySeries) {
    // Strictly greater, so on a tie the first series in sorted order wins and the result does not
    // depend on the order in the text.
    if (count > dominant) {
      dominant = count;
      dominantSeries = series;
    }
  }
  std::size_t ones = 0;
  for (const auto& x : list)
    if (x.isBareNumber && dominantSeries && x.series == *dominantSeries && x.number && *x.number == 1) ++ones;

  std::vector<Candidate> kept;
  // Bare numbers replace the ordinary headings when they clearly outnumber them: with 3 ordinary
  // ones, 6 bare ones are enough. Three or more entries numbered 1 rule this out, since a count
  // that restarts so often looks like lists.
  const bool bareMode = numbered >= 3 && dominant >= numbered + 3 && ones < 3;
  for (const auto& x : list) {
    if (bareMode) {
      // The dereference is valid because bare mode needs a dominant count of at least 6, which
      // sets the series.
      if ((x.isBareNumber && x.series == *dominantSeries) || x.isSpecial || x.isContainer) kept.push_back(x);
      continue;
    }
    if (!x.isBareNumber) {
      kept.push_back(x);
      continue;
    }
    // Outside bare mode, bare numbers stay just where ordinary headings are scarce: at most 2 of
    // those, and 3 bare ones, or 2 if there is a container.
    if (dominantSeries && x.series == *dominantSeries && numbered <= 2 &&
        (dominant >= 3 || (dominant == 2 && hasContainer)))
      kept.push_back(x);
  }
  return kept;
}

// ---- Reconciling with the strict scan ---------------------------------------

bool isSpecialTitleText(std::string_view title) {
  const auto trimmed = text::trim(title, [](char32_t ch) { return ch == '#' || ch == ' '; });
  for (const auto& t : ReaderChapterDetector::specialTitles())
    if (text::equalsIgnoringCase(trimmed, t)) return true;
  return false;
}

// Takes the accepted candidates rather than their headings: a special title
// with a subtitle (終章　夜明け) is one by its candidate, not by its whole title.
std::vector<Heading> reconcile(std::vector<Candidate> accepted, const std::vector<Heading>& s) {
  std::vector<Heading> p;
  p.reserve(accepted.size());
  // Moves the titles out but leaves the isSpecial marks, which the merging below reads by the same
  // index.
  for (auto& x : accepted) p.push_back({std::move(x.title), x.utf16Offset});
  // Fewer than three strict headings are too few to build on. With three or more, they win
  // outright over a pattern list of under two.
  if (s.size() < 3) return p;
  if (p.size() < 2) return s;
  std::vector<std::int64_t> strictStarts;
  for (const auto& h : s) strictStarts.push_back(h.start);
  std::sort(strictStarts.begin(), strictStarts.end());
  // The strict headings are the base; from the pattern list come special titles and containers at
  // starts the strict scan does not have.
  std::vector<Heading> merged = s;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& h = p[i];
    if (std::binary_search(strictStarts.begin(), strictStarts.end(), h.start)) continue;
    const auto trimmed = text::trim(h.title, [](char32_t ch) { return ch == '#' || ch == ' '; });
    bool extra = accepted[i].isSpecial || isSpecialTitleText(h.title);
    if (!extra) {
      const auto m = ReaderChapterSupplementalDetector::firstMatch(trimmed);
      extra = m && m->isContainer;
    }
    if (extra) merged.push_back(h);
  }
  std::stable_sort(merged.begin(), merged.end(), [](const Heading& a, const Heading& b) { return a.start < b.start; });
  // The merged list wins unless the pattern list is more than two longer: 10 merged headings beat
  // 12, but lose to 13.
  return merged.size() + 2 >= p.size() ? merged : p;
}

struct StrictScan {
  std::vector<Heading> headings;
  // Where the last accepted heading line starts, in bytes.
  std::size_t lastByteStart = 0;
  // A line numbered 1 of a unit already counting: a contents listing before
  // the text, or chapter numbers starting again in a new volume.
  bool metChapterOneAgain = false;
};

// The number and unit of a 第 + number + unit line (第三章, 第 12 回：归来).
std::optional<std::int64_t> ordinalHeadingNumber(std::string_view trimmed, char32_t& unit) {
  // A character takes at least one byte, so a line of up to 80 bytes needs no counting.
  if (trimmed.size() > maximumHeadingCharacters &&
      text::graphemeCount(trimmed, maximumHeadingCharacters) > maximumHeadingCharacters)
    return std::nullopt;
  std::size_t pos = 0;
  text::nextCodePoint(trimmed, pos); // 第
  const std::size_t numberStart = pos;
  std::optional<std::size_t> unitAt;
  std::size_t afterUnit = 0;
  // The first unit character ends the number: 第三章 gives 三 and 章. Nothing between 第 and the unit
  // means no heading.
  while (pos < trimmed.size()) {
    const std::size_t at = pos;
    const char32_t ch = text::nextCodePoint(trimmed, pos);
    if (isUnit(ch)) {
      unitAt = at;
      unit = ch;
      afterUnit = pos;
      break;
    }
  }
  if (!unitAt || *unitAt == numberStart) return std::nullopt;
  const auto number =
      ReaderChapterDetector::parseNumber(text::trimWhitespace(trimmed.substr(numberStart, *unitAt - numberStart)));
  if (!number) return std::nullopt;
  // The unit must end the line or be followed by a space, colon or dash. This turns away running
  // text such as 第三章里.
  if (afterUnit < trimmed.size()) {
    std::size_t k = afterUnit;
    const char32_t follower = text::nextCodePoint(trimmed, k);
    if (!text::isWhitespaceOrNewline(follower) && unitFollowers.find(follower) == std::u32string_view::npos)
      return std::nullopt;
  }
  return number;
}

// byteStart and utf16Start must name the same place in the text. The callback returns true on
// refusals too, as one unfit line does not end the walk.
StrictScan scanStrict(std::string_view text, std::size_t byteStart, std::int64_t utf16Start) {
  StrictScan scan;
  auto& result = scan.headings;
  // Each unit counts separately, so volumes in 卷 do not disturb chapters in 章.
  std::unordered_map<char32_t, std::int64_t> lastByUnit;
  text::walkLines(text, byteStart, text.size(), static_cast<std::size_t>(utf16Start), {},
                  [&](std::string_view line, std::size_t lineByteStart, std::size_t utf16Start) {
                    // Cheap rejection on the first character before anything else.
                    std::size_t i = 0;
                    char32_t first = 0;
                    while (i < line.size()) {
                      first = text::nextCodePoint(line, i);
                      if (!text::isWhitespaceOrNewline(first)) break;
                    }
                    if (first != U'第' && first != U'卷') return true;
                    const auto trimmed = text::trimWhitespace(line);
                    char32_t unit = U'卷';
                    const auto number = first == U'卷' ? ReaderChapterDetector::bareVolumeNumber(trimmed)
                                                       : ordinalHeadingNumber(trimmed, unit);
                    if (!number) return true;
                    const auto entry = lastByUnit.find(unit);
                    if (entry != lastByUnit.end()) {
                      // After 5, numbers 6 to 17 are taken; a 5 or an 18 is skipped and leaves the
                      // count alone.
                      if (!(*number > entry->second && *number - entry->second < strictStepLimit)) {
                        scan.metChapterOneAgain = scan.metChapterOneAgain || *number == 1;
                        return true;
                      }
                    } else if (*number >= firstNumberLimit) {
                      return true;
                    }
                    lastByUnit[unit] = *number;
                    result.push_back({std::string(trimmed), static_cast<std::int64_t>(utf16Start)});
                    scan.lastByteStart = lineByteStart;
                    return true;
                  });
  return scan;
}

// A special title (終章, 尾声, Epilogue …) after the last strict heading: a
// closing section that only the full detection sees.
bool hasSpecialTitleAfter(std::string_view text, const StrictScan& scan) {
  if (scan.headings.empty()) return false;
  const auto body = ReaderGutenbergTrimmer::bodyByteRange(text);
  bool found = false;
  bool headingLine = true;
  text::walkLines(text, scan.lastByteStart, body.end, static_cast<std::size_t>(scan.headings.back().start), {},
                  [&](std::string_view line, std::size_t lineByteStart, std::size_t utf16Start) {
                    if (headingLine) {
                      // The walk starts at the last strict heading itself, so its own line is
                      // passed over.
                      headingLine = false;
                      return true;
                    }
                    const auto c = ReaderChapterDetector::candidate(line, static_cast<std::int64_t>(lineByteStart),
                                                                    static_cast<std::int64_t>(utf16Start));
                    // Start-only titles there are dropped by the sequence filter.
                    found = c && c->isSpecial && (c->series != "start-only" || c->isMarkdown);
                    return !found;
                  });
  return found;
}

} // namespace

std::vector<ReaderChapterDetector::Heading> ReaderChapterDetector::strictScan(std::string_view text) {
  return strictScan(text, 0, 0);
}

std::vector<ReaderChapterDetector::Heading>
ReaderChapterDetector::strictScan(std::string_view text, std::size_t byteStart, std::int64_t utf16Start) {
  return scanStrict(text, byteStart, utf16Start).headings;
}

namespace {

// Tells real chapters from a cluster such as a contents page: at least three headings, the last
// far enough in, and a wide enough span. A text of 3000 units needs its last heading at 1000 or
// later and a span of 750. The branches meet at their limits, since 768 / 3 = 256 and 512 / 4 =
// 128.
bool acceptedAsStructure(const std::vector<ReaderChapterDetector::Heading>& h, std::int64_t length) {
  if (h.size() < 3) return false;
  const std::int64_t first = h.front().start;
  const std::int64_t last = h.back().start;
  if (length >= 768) {
    if (last < length / 3) return false;
  } else if (last < 256) {
    return false;
  }
  const std::int64_t span = last - first;
  if (length < 512) return span > 127;
  return span >= length / 4;
}

} // namespace

std::optional<std::vector<ReaderChapterDetector::Heading>> ReaderChapterDetector::headings(std::string_view text) {
  auto h = strictScan(text);
  // Measured in UTF-16 units to match the heading starts.
  if (!acceptedAsStructure(h, static_cast<std::int64_t>(foundation::utf16Length(text)))) return std::nullopt;
  return h;
}

std::optional<std::vector<ReaderChapterDetector::Heading>>
ReaderChapterDetector::completeStrictHeadings(std::string_view text) {
  auto scan = scanStrict(text, 0, 0);
  if (!acceptedAsStructure(scan.headings, static_cast<std::int64_t>(foundation::utf16Length(text))))
    return std::nullopt;
  // Either sign means the strict list may be incomplete or taken from a contents listing, so the
  // caller gets nothing instead of a doubtful list.
  if (scan.metChapterOneAgain || hasSpecialTitleAfter(text, scan)) return std::nullopt;
  return std::move(scan.headings);
}

std::vector<ReaderChapterDetector::Heading> ReaderChapterDetector::detectHeadings(std::string_view text) {
  auto list = candidates(text);

  std::size_t markdownChapters = 0;
  for (const auto& x : list)
    if (x.isMarkdown && x.number && x.unit && *x.unit == "章") ++markdownChapters;
  // Three Markdown headings with the unit 章 show that the text marks its chapters this way, so
  // unmarked candidates other than special titles are dropped.
  if (markdownChapters >= 3) std::erase_if(list, [](const Candidate& x) { return !(x.isMarkdown || x.isSpecial); });

  // The strict scan must not read a contents listing that was cut here: its
  // numbers would run ahead of the text's and hide the real chapters.
  std::size_t strictByteStart = 0;
  std::int64_t strictUtf16Start = 0;
  // Read before removeContentsListing() takes the list, because the cut is an index into the uncut
  // one.
  if (const auto cut = contentsListingCut(list); cut && *cut < list.size()) {
    strictByteStart = static_cast<std::size_t>(list[*cut].start);
    strictUtf16Start = list[*cut].utf16Offset;
  }
  list = removeContentsListing(std::move(list));
  // run() returns its own vector before the assignment, so the list the filter refers to is intact
  // while it works.
  list = SequenceFilter(list).run();
  list = filterBareNumbers(list);

  const auto pattern = reconcile(std::move(list), strictScan(text, strictByteStart, strictUtf16Start));

  auto contents = ReaderContentsChapterDetector::headings(text);
  const std::size_t n = pattern.size();
  const std::size_t m = contents.size();
  // With no pattern headings, three from the contents are enough. Otherwise the contents must
  // offer at least two more: against 10, 12 win and 11 do not.
  if (n == 0) return m >= 3 ? contents : pattern;
  return m >= n + 2 ? contents : pattern;
}

} // namespace reader
