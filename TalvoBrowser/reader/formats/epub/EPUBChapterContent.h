#pragma once
// One chapter document turned into what the reader shows: a title, plain text
// with one U+FFFC per image, and the images' sources. A fixed sequence of
// regular-expression passes over the markup, not an XML parse, so malformed
// chapters still give text. Never fails.
#include <string>
#include <string_view>
#include <vector>

namespace reader {

inline constexpr std::string_view objectReplacementCharacter = "\xEF\xBF\xBC"; // U+FFFC

struct EPUBChapterImageReference {
  std::string source;             // as written, basic references decoded
  std::string accessibilityLabel; // the alternative text, possibly empty
  bool operator==(const EPUBChapterImageReference&) const = default;
};

struct EPUBChapterContent {
  std::string title; // never blank, at most 240 characters
  std::string text;
  std::vector<EPUBChapterImageReference> imageReferences; // in placeholder order
};

struct EPUBChapterLimits {
  static constexpr std::size_t altTextCharacters = 500;
};

EPUBChapterContent epubChapterContent(std::string_view bytes, std::string_view fallbackTitle);

// UTF-8, else UTF-16 (byte-order mark honoured, little-endian without one),
// else ISO Latin-1; always valid UTF-8.
std::string decodeEPUBMarkup(std::string_view bytes);

// "&#…;" references: a Unicode scalar value (0 included) becomes its
// character; surrogates, values past U+10FFFF and numbers past 32 bits stay.
std::string decodeEPUBNumericReferences(std::string_view text);

// The first non-empty value among the attributes named, in that order.
std::string epubAttributeValue(std::string_view tag, const std::vector<std::string_view>& names);

} // namespace reader
