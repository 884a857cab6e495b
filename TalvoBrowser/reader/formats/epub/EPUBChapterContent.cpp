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
#include "reader/formats/epub/EPUBPaths.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

constexpr std::array titleTags{"h1", "h2", "title"};
constexpr std::array removedTags{"script", "style", "noscript", "template"};
// SVG <text> too: a page drawn in SVG keeps its lines apart.
constexpr std::array blockTags{"p",   "div", "section", "article", "header", "footer", "blockquote",
                               "pre", "li",  "h1",      "h2",      "h3",     "h4",     "h5",
                               "h6",  "tr",  "table",   "ul",      "ol",     "text"};
constexpr std::array headingTags{"h1", "h2", "h3", "h4", "h5", "h6"};
constexpr std::array imageSourceAttributes{"src", "xlink:href", "data-src"};
constexpr std::size_t declarationSearchBytes = 1024;

template <std::size_t N>
bool isOneOf(const xmlNode* node, const std::array<const char*, N>& names) {
  if (node->type != XML_ELEMENT_NODE || !node->name) return false;
  const std::string_view name = reinterpret_cast<const char*>(node->name);
  for (const char* each : names)
    if (name == each) return true;
  return false;
}

bool isNamed(const xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && node->name && name == reinterpret_cast<const char*>(node->name);
}

std::string attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string text(text::trimWhitespace(reinterpret_cast<const char*>(value)));
  xmlFree(value);
  return text;
}

// The first non-empty source among the attributes an image may carry.
std::string imageSource(const xmlNode* node) {
  for (const char* name : imageSourceAttributes)
    if (auto value = attribute(node, name); !value.empty()) return value;
  return {};
}

std::string altText(const xmlNode* node) {
  const auto alt = attribute(node, "alt");
  return alt.substr(0, text::advanceGraphemes(alt, 0, EPUBChapterLimits::altTextCharacters));
}

// Walks the subtree below `root` in document order without recursion (the
// tree's depth is the chapter's to choose): `enter` sees every node and says
// whether to go below it, `leave` sees every element whose children were visited.
template <typename Enter, typename Leave>
void walk(xmlNode* root, Enter enter, Leave leave) {
  xmlNode* node = root ? root->children : nullptr;
  while (node) {
    if (enter(node) && node->children) {
      node = node->children;
      continue;
    }
    while (node != root && !node->next) {
      node = node->parent;
      if (node != root) leave(node);
    }
    if (node == root) return;
    node = node->next;
  }
}

// Text nodes below the element, without scripts, styles and the like.
std::string visibleText(xmlNode* element) {
  std::string out;
  walk(
      element,
      [&](xmlNode* node) {
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
          out += reinterpret_cast<const char*>(node->content);
        return node->type == XML_ELEMENT_NODE && !isOneOf(node, removedTags);
      },
      [](xmlNode*) {});
  return out;
}

// The length of the space character at `at` (tab, space, no-break, en or em
// space), else 0.
std::size_t spaceLength(std::string_view text, std::size_t at) {
  if (text[at] == ' ' || text[at] == '\t') return 1;
  const auto rest = text.substr(at);
  if (rest.starts_with("\xC2\xA0")) return 2;
  if (rest.starts_with("\xE2\x80\x82") || rest.starts_with("\xE2\x80\x83")) return 3;
  return 0;
}

// Runs of spaces of those kinds become one space, a line feed followed by
// spaces a bare one, three or more line feeds two; then trimmed.
std::string normalizeWhitespace(std::string_view text) {
  std::string spaced;
  spaced.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (spaceLength(text, i) > 0) {
      spaced += ' ';
      for (std::size_t length; i < text.size() && (length = spaceLength(text, i)) > 0;) i += length;
      continue;
    }
    spaced += text[i++];
  }
  std::string lines;
  lines.reserve(spaced.size());
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < spaced.size(); ++i) {
    const char c = spaced[i];
    if (c == ' ' && !lines.empty() && lines.back() == '\n') continue;
    if (c == '\n') {
      if (++breaks <= 2) lines += c;
      continue;
    }
    breaks = 0;
    lines += c;
  }
  return std::string(text::trimWhitespace(lines));
}

std::string titleCandidate(xmlNode* document) {
  for (const char* tag : titleTags) {
    auto candidate = normalizeWhitespace(visibleText(ostrel::html::firstElementNamed(document, tag)));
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
        if (!heading.empty() || node->type != XML_ELEMENT_NODE) return false;
        if (!isOneOf(node, headingTags)) return !isOneOf(node, removedTags);
        heading = normalizeWhitespace(visibleText(node));
        return false;
      },
      [](xmlNode*) {});
  return heading;
}

std::string chapterText(xmlNode* root, std::vector<EPUBChapterImageReference>& references) {
  std::string out;
  walk(
      root,
      [&](xmlNode* node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
          if (node->content) out += reinterpret_cast<const char*>(node->content);
          return false;
        }
        if (node->type != XML_ELEMENT_NODE || isOneOf(node, removedTags)) return false;
        if (isNamed(node, "img") || isNamed(node, "image")) {
          auto source = imageSource(node);
          if (source.empty()) return false; // no usable source: the image goes, alt text included
          references.push_back({std::move(source), altText(node)});
          out += '\n';
          out += objectReplacementCharacter;
          out += '\n';
          return false;
        }
        if (isNamed(node, "br") || isNamed(node, "hr") || isOneOf(node, blockTags)) out += '\n';
        return true;
      },
      [&](xmlNode* node) {
        if (isOneOf(node, blockTags)) out += '\n';
      });
  return out;
}

// Without a body tag in the markup the whole document is the chapter, its head included.
bool hasBodyTag(std::string_view markup) {
  for (auto at = markup.find('<'); at != std::string_view::npos; at = markup.find('<', at + 1)) {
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
           for (std::size_t start = 0; start <= bytes.size();) {
             const auto nul = std::min(bytes.find('\0', start), bytes.size());
             if (!g_utf8_validate(bytes.data() + start, static_cast<gssize>(nul - start), nullptr)) return false;
             start = nul + 1;
           }
           return true;
         }();
}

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
  ucnv_convertEx(target.get(), source.get(), &outPtr, out.data() + out.size(), &in, bytes.data() + bytes.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(outPtr - out.data()));
  return out;
}

} // namespace

std::optional<std::string> epubDeclaredEncoding(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, declarationSearchBytes);
  if (head.starts_with("<?xml")) {
    const auto end = head.find("?>");
    const auto declaration = head.substr(0, end);
    if (const auto at = declaration.find("encoding"); at != std::string_view::npos) {
      if (auto value = declaredValue(declaration, at + 8); !value.empty()) return value;
    }
  }
  for (std::size_t from = 0; from < head.size();) {
    const auto at = findCaseless(head.substr(from), "charset");
    if (at == std::string_view::npos) break;
    if (auto value = declaredValue(head, from + at + 7); !value.empty()) return value;
    from += at + 7;
  }
  return std::nullopt;
}

std::string decodeEPUBMarkup(std::string_view bytes) {
  if (isValidUTF8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  if (auto utf16 = decodeUTF16(bytes)) return std::move(*utf16);
  std::string latin1;
  latin1.reserve(bytes.size() * 2);
  for (const char c : bytes) text::appendCodePoint(latin1, static_cast<unsigned char>(c));
  return latin1;
}

std::string decodeEPUBChapter(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || isValidUTF8(bytes))
    return decodeEPUBMarkup(bytes);
  if (const auto declared = epubDeclaredEncoding(bytes)) {
    if (auto text = convertFrom(bytes, converterNameFor(*declared))) return std::move(*text);
  }
  return decodeEPUBMarkup(bytes);
}

EPUBChapterContent epubChapterContent(std::string_view bytes, std::string_view fallbackTitle) {
  const std::string markup = decodeEPUBChapter(bytes);
  const auto document = ostrel::html::parse(markup);
  EPUBChapterContent content;
  std::string candidate;
  if (document) {
    auto* top = reinterpret_cast<xmlNode*>(document.get());
    candidate = titleCandidate(top);
    if (const auto heading = firstHeading(top); !heading.empty()) content.heading = epubDisplayTitle(heading, "");
    xmlNode* body = hasBodyTag(markup) ? ostrel::html::firstElementNamed(top, "body") : nullptr;
    content.text = normalizeWhitespace(chapterText(body ? body : top, content.imageReferences));
  }
  content.title = epubDisplayTitle(candidate, fallbackTitle);
  return content;
}

} // namespace reader
