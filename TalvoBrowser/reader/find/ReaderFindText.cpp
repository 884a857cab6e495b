#include "reader/find/ReaderFindText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "foundation/Utf16.h"
#include "foundation/Utf8.h"

namespace reader {

namespace {

constexpr std::uint32_t expansionFlag = 0x8000'0000u;
constexpr char32_t basicPlaneEnd = 0x10000;

std::u32string toCodePoints(const icu::UnicodeString& text) {
  std::u32string out;
  for (std::int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

// Decomposition with the nonspacing marks left out.
icu::UnicodeString withoutMarks(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
  if (U_FAILURE(status)) decomposed = text;
  icu::UnicodeString kept;
  for (std::int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    i += U16_LENGTH(c);
  }
  return kept;
}

std::u32string computeFold(char32_t codePoint) {
  icu::UnicodeString text(static_cast<UChar32>(codePoint));
  text = withoutMarks(text);
  text.foldCase(U_FOLD_CASE_DEFAULT);
  // A folded letter may decompose again (a capital with a dot above).
  return toCodePoints(withoutMarks(text));
}

// The basic plane folded once: most entries are the code point itself; the
// others point into the list of expansions (empty for a dropped mark).
struct FoldTable {
  std::vector<std::uint32_t> entries;
  std::vector<std::u32string> expansions;

  FoldTable() : entries(basicPlaneEnd) {
    for (char32_t c = 0; c < basicPlaneEnd; ++c) {
      if (c < 0x80) {
        entries[c] = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        entries[c] = c;
        continue;
      }
      auto folded = computeFold(c);
      if (folded.size() == 1) {
        entries[c] = folded.front();
      } else {
        entries[c] = expansionFlag | static_cast<std::uint32_t>(expansions.size());
        expansions.push_back(std::move(folded));
      }
    }
  }
};

const FoldTable& foldTable() {
  static const FoldTable table;
  return table;
}

// Appends the folded code point; returns how many units it added.
template <class Append>
void appendFolded(const FoldTable& table, char32_t c, Append&& append) {
  if (c < basicPlaneEnd) {
    const auto entry = table.entries[c];
    if (!(entry & expansionFlag)) {
      append(static_cast<char32_t>(entry));
      return;
    }
    for (const char32_t unit : table.expansions[entry & ~expansionFlag]) append(unit);
    return;
  }
  for (const char32_t unit : computeFold(c)) append(unit);
}

// The folded text of the UTF-16 range [from, to) of a UTF-8 text, with the
// UTF-16 offset of the source character each folded unit came from.
struct FoldedPiece {
  std::u32string units;
  std::vector<std::int64_t> sources;
  std::int64_t end = 0; // UTF-16 offset where the piece ends
};

FoldedPiece foldRange(std::string_view text, std::int64_t from, std::int64_t to) {
  const auto& table = foldTable();
  FoldedPiece piece;
  piece.units.reserve(text.size());
  piece.sources.reserve(text.size());
  std::int64_t offset = 0;
  std::size_t i = 0;
  // Skip to the first whole character at or after `from`.
  while (i < text.size()) {
    const auto decoded = foundation::decodeUtf8At(text, i);
    if (offset >= from) break;
    offset += decoded.value >= basicPlaneEnd ? 2 : 1;
    i += decoded.length;
  }
  while (i < text.size()) {
    const auto decoded = foundation::decodeUtf8At(text, i);
    const std::int64_t width = decoded.value >= basicPlaneEnd ? 2 : 1;
    if (offset + width > to) break;
    appendFolded(table, decoded.value, [&](char32_t unit) {
      piece.units.push_back(unit);
      piece.sources.push_back(offset);
    });
    offset += width;
    i += decoded.length;
  }
  piece.end = offset;
  return piece;
}

bool startsCharacter(const FoldedPiece& piece, std::size_t at) {
  return at == 0 || piece.sources[at - 1] != piece.sources[at];
}

bool endsCharacter(const FoldedPiece& piece, std::size_t at) {
  return at == piece.units.size() || piece.sources[at] != piece.sources[at - 1];
}

Utf16Range sourceRange(const FoldedPiece& piece, std::size_t start, std::size_t end) {
  const std::int64_t location = piece.sources[start];
  const std::int64_t stop = end < piece.units.size() ? piece.sources[end] : piece.end;
  return {location, stop - location};
}

// Each match of the pattern in the piece that starts and ends on whole
// characters, in order: `visit(start, end)` answers whether to go on. A walk
// that is not `overlapping` goes on after a match's end, else after its start.
template <typename Visit>
void forEachWholeMatch(const FoldedPiece& piece, const std::u32string& pattern, bool overlapping, Visit visit) {
  if (piece.units.size() < pattern.size()) return;
  const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
  auto at = piece.units.begin();
  while (at != piece.units.end()) {
    const auto [first, last] = searcher(at, piece.units.end());
    if (first == piece.units.end()) return;
    const auto start = static_cast<std::size_t>(first - piece.units.begin());
    const auto end = static_cast<std::size_t>(last - piece.units.begin());
    const bool whole = startsCharacter(piece, start) && endsCharacter(piece, end);
    if (whole && !visit(start, end)) return;
    at = whole && !overlapping ? last : first + 1;
  }
}

} // namespace

std::u32string foldedForFind(char32_t codePoint) {
  std::u32string out;
  appendFolded(foldTable(), codePoint, [&](char32_t unit) { out.push_back(unit); });
  return out;
}

std::u32string foldedForFind(std::string_view text) {
  return foldRange(text, 0, std::numeric_limits<std::int64_t>::max()).units;
}

ReaderFindMatcher::ReaderFindMatcher(std::string_view query) : pattern(foldedForFind(query)) {}

std::optional<Utf16Range> ReaderFindMatcher::find(std::string_view text, bool backwards) const {
  return find(text, 0, std::numeric_limits<std::int64_t>::max(), backwards);
}

std::optional<Utf16Range> ReaderFindMatcher::find(std::string_view text, std::int64_t from, std::int64_t to,
                                                  bool backwards) const {
  if (pattern.empty() || text.empty()) return std::nullopt;
  from = std::max<std::int64_t>(from, 0);
  if (to <= from) return std::nullopt;
  const auto piece = foldRange(text, from, to);
  std::optional<Utf16Range> found;
  forEachWholeMatch(piece, pattern, /*overlapping=*/true, [&](std::size_t start, std::size_t end) {
    found = sourceRange(piece, start, end);
    return backwards;
  });
  return found;
}

std::int64_t ReaderFindMatcher::count(std::string_view text, std::int64_t before) const {
  if (pattern.empty() || text.empty()) return 0;
  const auto piece = foldRange(text, 0, std::numeric_limits<std::int64_t>::max());
  std::int64_t found = 0;
  forEachWholeMatch(piece, pattern, /*overlapping=*/false, [&](std::size_t start, std::size_t) {
    if (piece.sources[start] >= before) return false;
    ++found;
    return true;
  });
  return found;
}

} // namespace reader
