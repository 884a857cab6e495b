#include "translation/WebTranslationText.h"

#include "browser-model/UnicodeText.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace {

// A piece may end after one of these.
constexpr std::string_view sentenceMarks[] = {".", "!", "?", "。", "！", "？", "；", ";"};

// User-perceived characters of a UTF-8 text, by ICU's grapheme cluster rules.
class GraphemeWalker {
public:
  explicit GraphemeWalker(std::string_view text) : text(text) {
    UErrorCode status = U_ZERO_ERROR;
    utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) ubrk_setUText(breaks, utext, &status);
    usable = U_SUCCESS(status);
  }
  ~GraphemeWalker() {
    if (breaks) ubrk_close(breaks);
    if (utext) utext_close(utext);
  }
  GraphemeWalker(const GraphemeWalker&) = delete;
  GraphemeWalker& operator=(const GraphemeWalker&) = delete;

  // The boundary after the one at `offset`; the text's end when there is none.
  std::size_t next(std::size_t offset) {
    // Two ASCII bytes other than CR LF are two characters: no need to ask ICU.
    if (offset + 1 < text.size()) {
      const auto here = static_cast<unsigned char>(text[offset]);
      const auto after = static_cast<unsigned char>(text[offset + 1]);
      if (here < 0x80 && after < 0x80 && !(here == '\r' && after == '\n')) return offset + 1;
    }
    if (!usable) return nextCodePoint(offset);
    const int32_t following = ubrk_following(breaks, static_cast<int32_t>(offset));
    return following == UBRK_DONE ? text.size() : static_cast<std::size_t>(following);
  }

private:
  std::size_t nextCodePoint(std::size_t offset) const {
    int32_t index = static_cast<int32_t>(offset);
    UChar32 c;
    U8_NEXT(text.data(), index, static_cast<int32_t>(text.size()), c);
    (void)c;
    return static_cast<std::size_t>(index);
  }

  std::string_view text;
  UText* utext = nullptr;
  UBreakIterator* breaks = nullptr;
  bool usable = false;
};

// A cluster may be dropped at a cut only when all of it is white space: a
// space can carry a joiner, a non-joiner or an emoji modifier in its cluster.
bool isWhiteSpace(std::string_view character) {
  int32_t index = 0;
  const auto length = static_cast<int32_t>(character.size());
  while (index < length) {
    UChar32 c;
    U8_NEXT(character.data(), index, length, c);
    if (c < 0 || !ostrel::text::isWhiteSpace(static_cast<char32_t>(c))) return false;
  }
  return length > 0;
}

bool isSentenceMark(std::string_view character) {
  return std::find(std::begin(sentenceMarks), std::end(sentenceMarks), character) != std::end(sentenceMarks);
}

void addTrimmed(std::vector<std::string>& pieces, std::string_view piece) {
  const auto trimmed = ostrel::text::trimmingWhiteSpace(piece);
  if (!trimmed.empty()) pieces.emplace_back(trimmed);
}

} // namespace

std::vector<std::string> translationChunks(std::string_view text, std::size_t maximumLength) {
  if (maximumLength == 0) maximumLength = 1;
  GraphemeWalker walker(text);
  // Boundaries of the window being looked at: bounds[0] is its start.
  std::vector<std::size_t> bounds;
  bounds.reserve(maximumLength + 2);
  auto fillWindow = [&](std::size_t start) {
    bounds.assign(1, start);
    // One character more than the window tells whether the rest is longer.
    while (bounds.size() <= maximumLength + 1 && bounds.back() < text.size())
      bounds.push_back(walker.next(bounds.back()));
    return bounds.size() - 1; // characters seen, at most maximumLength + 1
  };

  if (fillWindow(0) <= maximumLength) return {std::string(text)};

  std::vector<std::string> pieces;
  std::size_t rest = 0;
  while (fillWindow(rest) > maximumLength) {
    const std::size_t windowEnd = bounds[maximumLength];
    std::size_t pieceEnd = windowEnd;
    std::size_t nextRest = windowEnd;
    for (std::size_t index = maximumLength; index-- > 0;) {
      const auto character = text.substr(bounds[index], bounds[index + 1] - bounds[index]);
      if (isWhiteSpace(character)) {
        pieceEnd = bounds[index];
        nextRest = bounds[index + 1];
        break;
      }
      if (isSentenceMark(character)) {
        pieceEnd = nextRest = bounds[index + 1];
        break;
      }
    }
    addTrimmed(pieces, text.substr(rest, pieceEnd - rest));
    rest = nextRest;
    while (rest < text.size()) {
      const std::size_t after = walker.next(rest);
      if (!isWhiteSpace(text.substr(rest, after - rest))) break;
      rest = after;
    }
  }
  addTrimmed(pieces, text.substr(rest));
  return pieces;
}

bool isUsableTranslation(std::string_view translation, std::string_view source) {
  const auto trimmedTranslation = ostrel::text::trimmingWhiteSpace(translation);
  if (trimmedTranslation.empty()) return false;
  const auto trimmedSource = ostrel::text::trimmingWhiteSpace(source);
  const auto a = icu::UnicodeString::fromUTF8(icu::StringPiece(trimmedTranslation.data(), trimmedTranslation.size()));
  const auto b = icu::UnicodeString::fromUTF8(icu::StringPiece(trimmedSource.data(), trimmedSource.size()));
  return a.caseCompare(b, U_FOLD_CASE_DEFAULT) != 0;
}

std::string joinTranslatedPieces(const std::vector<std::string>& pieces, std::string_view targetCode) {
  const bool withoutSpaces = targetCode == "zh-CN" || targetCode == "zh-TW" || targetCode == "ja";
  std::string joined;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    if (index > 0 && !withoutSpaces) joined += ' ';
    joined += pieces[index];
  }
  return std::string(ostrel::text::trimmingWhiteSpace(joined));
}
