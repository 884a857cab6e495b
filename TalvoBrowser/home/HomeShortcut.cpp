/*
 * Cuts titles by user-perceived characters, so that an accent or a joined emoji is never split.
 * ICU finds the boundaries in UTF-16, and one helper turns them into UTF-8 byte offsets for the
 * monogram, the count and the prefix.
 */
#include "home/HomeShortcut.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "browser-model/UnicodeText.h"

namespace {

// Byte offsets in `text` where its grapheme clusters end, at most `limit` of them.
std::vector<std::size_t> graphemeEnds(const std::string& text, std::size_t limit) {
  std::vector<std::size_t> ends;
  if (text.empty() || limit == 0) return ends;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (U_FAILURE(status)) return ends;
  it->setText(unicode);
  it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE && ends.size() < limit; end = it->next()) {
    // Back to UTF-8 bytes: the UTF-8 length of the UTF-16 prefix.
    std::string prefix;
    unicode.tempSubString(0, end).toUTF8String(prefix);
    ends.push_back(prefix.size());
  }
  return ends;
}

} // namespace

std::string HomeShortcut::monogram() const {
  const std::string trimmed(ostrel::text::trimmingWhiteSpace(title));
  if (trimmed.empty()) return {};
  const auto ends = graphemeEnds(trimmed, 2);
  if (ends.empty()) return trimmed;
  // "Talvo" has ends 1 and 2 and gives "T"; "Жук" has ends 2 and 4 and gives "Жу". An "e" with a
  // combining accent ends at byte 3, so it does not count as ASCII.
  const bool asciiFirst = ends.front() == 1 && static_cast<unsigned char>(trimmed.front()) < 0x80;
  return trimmed.substr(0, asciiFirst ? 1 : ends.back());
}

// A cluster takes at least one byte, so the byte size is a limit that cuts nothing off.
std::size_t graphemeCount(const std::string& text) { return graphemeEnds(text, text.size()).size(); }

std::string graphemePrefix(const std::string& text, std::size_t limit) {
  if (limit == 0) return {};
  const auto ends = graphemeEnds(text, limit);
  if (ends.size() < limit) return text;
  return text.substr(0, ends.back());
}
