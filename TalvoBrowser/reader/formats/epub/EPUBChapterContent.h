#pragma once
// One chapter document turned into what the reader shows: a title, plain text
// with one U+FFFC per image, and the images' sources. The markup is read by an
// HTML parser with recovery (ostrel::html), so malformed chapters still give
// text, in time and memory proportional to their size. Never fails.
#include <optional>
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
  std::string title;   // never blank, at most 240 characters
  std::string heading; // the first heading of any level; empty when there is none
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

// The chapter's bytes as text: a byte-order mark first, then UTF-8 when the
// bytes are valid UTF-8, then the encoding the document declares (XML
// declaration or meta charset, GBK and GB 2312 read as their superset
// GB 18030), then decodeEPUBMarkup.
std::string decodeEPUBChapter(std::string_view bytes);

// The encoding named by the XML declaration or a meta charset in the first
// kilobyte; none when there is no such declaration.
std::optional<std::string> epubDeclaredEncoding(std::string_view bytes);

} // namespace reader
