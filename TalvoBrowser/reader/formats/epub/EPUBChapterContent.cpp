/*
 * Turns the raw bytes of one chapter into its title, heading, text and image references. The bytes
 * are first decoded to UTF-8, then parsed as HTML, and the tree is searched separately for title,
 * first heading and body. Decoding goes from the strongest evidence to the weakest: byte order
 * mark or valid UTF-8, then the declared encoding, then UTF-16, and last Latin-1, which accepts
 * any bytes. Helpers report failure with an empty optional or string, so the next choice can take
 * over and a chapter still yields text.
 */
#include "reader/formats/epub/EPUBChapterContent.h"

#include <glib.h>
#include <libxml/tree.h>
#include <unicode/ucnv.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "browser-model/HtmlMarkup.h"
#include "foundation/AsciiText.h"
#include "reader/formats/epub/EPUBChapterText.h"
#include "reader/formats/epub/EPUBMarkupWalk.h"
#include "reader/formats/epub/EPUBPaths.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

using epubmarkup::isOneOf;
using epubmarkup::walk;

// In order of preference: titleCandidate tries h1 first and the head's title last.
constexpr std::array titleTags{"h1", "h2", "title"};
// Besides code and styles this drops rp and rt, the ruby annotations, whose readings would
// otherwise be mixed into the words they explain.
constexpr std::array removedTags{"script", "style", "noscript", "template", "rp", "rt"};
constexpr std::array headingTags{"h1", "h2", "h3", "h4", "h5", "h6"};
// Bounds the search for both the XML declaration and a charset, so a long chapter is not scanned
// to its end.
constexpr std::size_t declarationSearchBytes = 1024;

// Text nodes below the element, without scripts, styles and the like.
std::string visibleText(xmlNode* element) {
  std::string out;
  walk(
      element,
      [&](xmlNode* node) {
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
          out += reinterpret_cast<const char*>(node->content);
        // Returning true lets the walk go below the node, so a removed element loses its whole
        // subtree.
        return node->type == XML_ELEMENT_NODE && !isOneOf(node, removedTags);
      },
      [](xmlNode*) {});
  return out;
}

// Only the first element of each tag is considered: if the first h1 holds just an image, the
// search moves on to h2, not to a second h1.
std::string titleCandidate(xmlNode* document) {
  for (const char* tag : titleTags) {
    auto candidate = epubCollapsedWhitespace(visibleText(ostrel::html::firstElementNamed(document, tag)));
    if (!candidate.empty()) return candidate;
  }
  return {};
}

// The first heading element of any level in document order with text.
std::string firstHeading(xmlNode* document) {
  std::string heading;
  walk(
      document,
      [&](xmlNode* node) {
        // Once a heading is found, every further node is refused, so later headings cannot replace
        // it.
        if (!heading.empty() || node->type != XML_ELEMENT_NODE) return false;
        if (!isOneOf(node, headingTags)) return !isOneOf(node, removedTags);
        // A heading with only whitespace leaves the string empty, and the walk goes on to the next
        // one.
        heading = epubCollapsedWhitespace(visibleText(node));
        return false;
      },
      [](xmlNode*) {});
  return heading;
}

// Without a body tag in the markup the whole document is the chapter, its head included.
bool hasBodyTag(std::string_view markup) {
  for (auto at = markup.find('<'); at != std::string_view::npos; at = markup.find('<', at + 1)) {
    // The size test keeps the byte after the name in range. That byte must end the name, so
    // "<body>" and "<BODY class" match but "<bodyguard>" does not.
    if (markup.size() - at > 5 && foundation::equalsIgnoringAsciiCase(markup.substr(at + 1, 4), "body") &&
        (g_ascii_isspace(markup[at + 5]) || markup[at + 5] == '>' || markup[at + 5] == '/'))
      return true;
  }
  return false;
}

bool isValidUTF8(std::string_view bytes) {
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) ||
         // g_utf8_validate refuses NUL characters, which UTF-8 may hold.
         [&] {
           // Validates the stretches between NULs one by one. The loop also runs with start at the
           // very end, where an empty last stretch passes.
           for (std::size_t start = 0; start <= bytes.size();) {
             const auto nul = std::min(bytes.find('\0', start), bytes.size());
             if (!g_utf8_validate(bytes.data() + start, static_cast<gssize>(nul - start), nullptr)) return false;
             start = nul + 1;
           }
           return true;
         }();
}

// Strict decoding: an odd length or an unpaired surrogate gives nullopt. Without a byte order mark
// the units are read as little-endian, and a mark is left out of the result.
std::optional<std::string> decodeUTF16(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  bool bigEndian = false;
  std::size_t i = 0;
  if (bytes.size() >= 2) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (first == 0xFE && second == 0xFF) {
      bigEndian = true;
      i = 2;
    } else if (first == 0xFF && second == 0xFE) {
      i = 2;
    }
  }
  const auto unitAt = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  std::string out;
  out.reserve(bytes.size());
  while (i < bytes.size()) {
    char32_t unit = unitAt(i);
    i += 2;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i >= bytes.size()) return std::nullopt;
      const char32_t low = unitAt(i);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      i += 2;
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    text::appendCodePoint(out, unit);
  }
  return out;
}

// The value after `name` and "=" (quoted or not) at `at`, else empty.
std::string declaredValue(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && g_ascii_isspace(text[i])) ++i;
  if (i >= text.size() || text[i] != '=') return {};
  ++i;
  while (i < text.size() && (g_ascii_isspace(text[i]) || text[i] == '"' || text[i] == '\'')) ++i;
  const std::size_t start = i;
  while (i < text.size() &&
         (g_ascii_isalnum(text[i]) || text[i] == '-' || text[i] == '_' || text[i] == '.' || text[i] == ':'))
    ++i;
  return std::string(text.substr(start, i - start));
}

// Compares at each position and ignores ASCII case only, which is enough for the keyword searched
// here.
std::size_t findCaseless(std::string_view text, std::string_view needle) {
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (foundation::equalsIgnoringAsciiCase(text.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// The converter for a declared name; GB 2312 and GBK texts often hold characters only their superset has.
std::string converterNameFor(std::string_view declared) {
  const auto lower = foundation::asciiLowercased(declared);
  if (lower == "gbk" || lower == "gb2312" || lower == "gb_2312-80" || lower == "x-gbk" || lower == "cp936")
    return "GB18030";
  return std::string(declared);
}

// Gives nullopt for an encoding name ICU does not know, so the caller can fall back.
std::optional<std::string> convertFrom(std::string_view bytes, const std::string& encoding) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> source(ucnv_open(encoding.c_str(), &status), ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> target(ucnv_open("UTF-8", &status), ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // A byte the encoding does not know becomes U+FFFD: a book reads on past one bad character.
  std::string out(bytes.size() * 3 + 16, '\0');
  char* outPtr = out.data();
  const char* in = bytes.data();
  // The null pivot arguments make ICU use its own buffer, which requires the whole input in one
  // call, hence the final true for flush.
  ucnv_convertEx(target.get(), source.get(), &outPtr, out.data() + out.size(), &in, bytes.data() + bytes.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(outPtr - out.data()));
  return out;
}

} // namespace

// An encoding in the XML declaration wins over a charset found later in the head. The name is
// returned as written, without checking that a converter exists.
std::optional<std::string> epubDeclaredEncoding(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, declarationSearchBytes);
  if (head.starts_with("<?xml")) {
    const auto end = head.find("?>");
    const auto declaration = head.substr(0, end);
    // The 8 is the length of "encoding", as the 7 below is that of "charset".
    if (const auto at = declaration.find("encoding"); at != std::string_view::npos) {
      if (auto value = declaredValue(declaration, at + 8); !value.empty()) return value;
    }
  }
  for (std::size_t from = 0; from < head.size();) {
    const auto at = findCaseless(head.substr(from), "charset");
    if (at == std::string_view::npos) break;
    if (auto value = declaredValue(head, from + at + 7); !value.empty()) return value;
    // A charset without a value, such as the word in running text, does not end the search; it
    // resumes just after it.
    from += at + 7;
  }
  return std::nullopt;
}

std::string decodeEPUBMarkup(std::string_view bytes) {
  if (isValidUTF8(bytes)) {
    // The UTF-8 mark is dropped so that it does not become a character of the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  if (auto utf16 = decodeUTF16(bytes)) return std::move(*utf16);
  std::string latin1;
  latin1.reserve(bytes.size() * 2);
  // Each byte is its own code point, 0xE9 becoming U+00E9. The cast matters: a negative char would
  // turn into a huge code point.
  for (const char c : bytes) text::appendCodePoint(latin1, static_cast<unsigned char>(c));
  return latin1;
}

std::string decodeEPUBChapter(std::string_view bytes) {
  // These come before the declaration, so a chapter that is valid UTF-8 reads correctly even when
  // it names another encoding.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || isValidUTF8(bytes))
    return decodeEPUBMarkup(bytes);
  if (const auto declared = epubDeclaredEncoding(bytes)) {
    if (auto text = convertFrom(bytes, converterNameFor(*declared))) return std::move(*text);
  }
  return decodeEPUBMarkup(bytes);
}

// The title falls back to the given one when no candidate has text, while the heading is set only
// from a real heading element. If parsing yields no document, the title is all that is filled in.
EPUBChapterContent epubChapterContent(std::string_view bytes, std::string_view fallbackTitle) {
  const std::string markup = decodeEPUBChapter(bytes);
  const auto document = ostrel::html::parse(markup);
  EPUBChapterContent content;
  std::string candidate;
  if (document) {
    auto* top = reinterpret_cast<xmlNode*>(document.get());
    candidate = titleCandidate(top);
    if (const auto heading = firstHeading(top); !heading.empty()) content.heading = epubDisplayTitle(heading, "");
    // The markup is asked, not the tree, whether a body was written; without one the text is taken
    // from the top of the document.
    xmlNode* body = hasBodyTag(markup) ? ostrel::html::firstElementNamed(top, "body") : nullptr;
    content.text = epubChapterText(body ? body : top, content.imageReferences);
  }
  content.title = epubDisplayTitle(candidate, fallbackTitle);
  return content;
}

} // namespace reader
