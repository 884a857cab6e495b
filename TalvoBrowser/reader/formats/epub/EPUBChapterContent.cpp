#include "reader/formats/epub/EPUBChapterContent.h"

#include <glib.h>

#include <array>
#include <optional>
#include <utility>

#include "reader/formats/epub/EPUBMarkupRegex.h"
#include "reader/formats/epub/EPUBPaths.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

constexpr std::array titleTags{"h1", "h2", "title"};
constexpr std::array removedTags{"script", "style", "noscript", "template"};

const std::array<std::pair<std::string_view, std::string_view>, 10> namedReferences{{
    {"&nbsp;", " "},
    {"&ensp;", " "},
    {"&emsp;", " "},
    {"&ldquo;", "\u201C"},
    {"&rdquo;", "\u201D"},
    {"&lsquo;", "\u2018"},
    {"&rsquo;", "\u2019"},
    {"&mdash;", "\u2014"},
    {"&ndash;", "\u2013"},
    {"&hellip;", "\u2026"},
}};

// "&amp;" last, so "&amp;lt;" becomes "&lt;" and is not decoded again.
const std::array<std::pair<std::string_view, std::string_view>, 5> basicReferences{{
    {"&quot;", "\""},
    {"&apos;", "'"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&amp;", "&"},
}};

struct Patterns {
  std::array<EPUBMarkupRegex, 3> titleElements{element(titleTags[0]), element(titleTags[1]), element(titleTags[2])};
  std::array<EPUBMarkupRegex, 4> removedElements{removed(removedTags[0]), removed(removedTags[1]),
                                                 removed(removedTags[2]), removed(removedTags[3])};
  EPUBMarkupRegex body{R"((?is)<body\b[^>]*>(.*?)</body\s*>)"};
  EPUBMarkupRegex anyTag{R"((?is)<[^>]+>)"};
  EPUBMarkupRegex imageTag{R"((?is)<(?:img|image)\b[^>]*>)"};
  EPUBMarkupRegex lineBreakTag{R"((?is)<(?:br|hr)\b[^>]*>)"};
  EPUBMarkupRegex blockTag{
      R"((?is)</?(?:p|div|section|article|header|footer|blockquote|pre|li|h[1-6]|tr|table|ul|ol)\b[^>]*>)"};
  EPUBMarkupRegex numericReference{R"(&#(?:[xX]([0-9a-fA-F]+)|([0-9]+));)"};
  EPUBMarkupRegex spaceRun{"[\\t \\x{00A0}]+"};
  EPUBMarkupRegex indentedLine{"\\n[\\t ]+"};
  EPUBMarkupRegex blankLines{"\\n{3,}"};

  static EPUBMarkupRegex element(std::string_view tag) {
    return EPUBMarkupRegex("(?is)<" + std::string(tag) + R"(\b[^>]*>(.*?)</)" + std::string(tag) + R"(\s*>)");
  }
  static EPUBMarkupRegex removed(std::string_view tag) {
    return EPUBMarkupRegex("(?is)<" + std::string(tag) + R"(\b[^>]*>.*?</)" + std::string(tag) + R"(\s*>)");
  }
};

const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

EPUBMarkupRegex attributeRegex(std::string_view name) {
  return EPUBMarkupRegex(R"((?is)(?:^|\s))" + EPUBMarkupRegex::escaped(name) +
                         R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re");
}

// The names the conversion asks for are compiled once; any other on each call.
std::optional<EPUBMarkupRegex::Match> firstAttributeMatch(std::string_view tag, std::string_view name) {
  static const std::array<std::pair<std::string_view, EPUBMarkupRegex>, 4> known{{
      {"src", attributeRegex("src")},
      {"xlink:href", attributeRegex("xlink:href")},
      {"data-src", attributeRegex("data-src")},
      {"alt", attributeRegex("alt")},
  }};
  for (const auto& [knownName, regex] : known)
    if (knownName == name) return regex.firstMatch(tag);
  return attributeRegex(name).firstMatch(tag);
}

void replaceLiteral(std::string& text, std::string_view from, std::string_view to) {
  if (text.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, copied)) {
    out.append(text, copied, at - copied);
    out.append(to);
    copied = at + from.size();
  }
  out.append(text, copied);
  text = std::move(out);
}

std::string decodeBasicReferences(std::string text) {
  for (const auto& [from, to] : basicReferences) replaceLiteral(text, from, to);
  return text;
}

// Steps 9 to 11: named, numeric, then basic references.
std::string decodeReferences(std::string text) {
  for (const auto& [from, to] : namedReferences) replaceLiteral(text, from, to);
  return decodeBasicReferences(decodeEPUBNumericReferences(text));
}

std::string normalizeWhitespace(std::string text) {
  const auto& p = patterns();
  text = replacingAll(p.spaceRun, std::move(text), " ");
  text = replacingAll(p.indentedLine, std::move(text), "\n");
  text = replacingAll(p.blankLines, std::move(text), "\n\n");
  return std::string(text::trimWhitespace(text));
}

std::string firstElementText(std::string_view document) {
  const auto& p = patterns();
  for (const auto& element : p.titleElements) {
    const auto match = element.firstMatch(document);
    if (!match || match->groups.empty() || !match->groups[0]) continue;
    const auto [start, end] = *match->groups[0];
    auto inner = replacingAll(p.anyTag, std::string(document.substr(start, end - start)), "");
    auto candidate = normalizeWhitespace(decodeReferences(std::move(inner)));
    if (!candidate.empty()) return candidate;
  }
  return {};
}

std::string altText(std::string_view tag) {
  auto alt = decodeBasicReferences(epubAttributeValue(tag, {"alt"}));
  std::string_view trimmed = text::trimWhitespace(alt);
  return std::string(trimmed.substr(0, text::advanceGraphemes(trimmed, 0, EPUBChapterLimits::altTextCharacters)));
}

std::string extractImageReferences(std::string_view body, std::vector<EPUBChapterImageReference>& references) {
  const auto matches = patterns().imageTag.allMatches(body);
  if (!matches) return std::string(body);
  std::string out;
  out.reserve(body.size());
  std::size_t copied = 0;
  for (const auto& match : *matches) {
    out.append(body, copied, match.start - copied);
    copied = match.end;
    const auto tag = body.substr(match.start, match.end - match.start);
    auto source = epubAttributeValue(tag, {"src", "xlink:href", "data-src"});
    if (source.empty()) continue; // no usable source: the tag goes, alt text included
    references.push_back({decodeBasicReferences(std::move(source)), altText(tag)});
    out += '\n';
    out += objectReplacementCharacter;
    out += '\n';
  }
  out.append(body, copied);
  return out;
}

bool isValidUTF8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      value = b & 0x1F;
      least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      value = b & 0x0F;
      least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      value = b & 0x07;
      least = 0x10000;
    } else
      return false;
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      value = (value << 6) | (c & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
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

} // namespace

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

std::string decodeEPUBNumericReferences(std::string_view text) {
  const auto matches = patterns().numericReference.allMatches(text);
  if (!matches || matches->empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const auto& match : *matches) {
    out.append(text, copied, match.start - copied);
    copied = match.end;
    const bool hex = match.groups.size() > 0 && match.groups[0].has_value();
    const auto digitsRange = hex ? match.groups[0] : (match.groups.size() > 1 ? match.groups[1] : std::nullopt);
    std::optional<std::uint32_t> value;
    if (digitsRange) {
      const auto digits = text.substr(digitsRange->first, digitsRange->second - digitsRange->first);
      std::uint64_t number = 0;
      bool fits = true;
      for (const char c : digits) {
        number = number * (hex ? 16 : 10) + static_cast<std::uint64_t>(g_ascii_xdigit_value(c));
        if (number > UINT32_MAX) {
          fits = false;
          break;
        }
      }
      if (fits) value = static_cast<std::uint32_t>(number);
    }
    if (value && *value < 0x110000 && (*value < 0xD800 || *value > 0xDFFF)) {
      text::appendCodePoint(out, *value);
    } else {
      out.append(text, match.start, match.end - match.start);
    }
  }
  out.append(text, copied);
  return out;
}

std::string epubAttributeValue(std::string_view tag, const std::vector<std::string_view>& names) {
  for (const auto name : names) {
    const auto match = firstAttributeMatch(tag, name);
    if (!match) continue;
    for (const auto& group : match->groups) {
      if (!group) continue;
      const auto value = text::trimWhitespace(tag.substr(group->first, group->second - group->first));
      if (!value.empty()) return std::string(value);
      break;
    }
  }
  return {};
}

EPUBChapterContent epubChapterContent(std::string_view bytes, std::string_view fallbackTitle) {
  const auto& p = patterns();
  const std::string document = decodeEPUBMarkup(bytes);
  const std::string candidate = firstElementText(document);

  std::string text;
  if (const auto body = p.body.firstMatch(document); body && !body->groups.empty() && body->groups[0])
    text = document.substr(body->groups[0]->first, body->groups[0]->second - body->groups[0]->first);
  else
    text = document;
  for (const auto& removed : p.removedElements) text = replacingAll(removed, std::move(text), "");

  EPUBChapterContent content;
  text = extractImageReferences(text, content.imageReferences);
  text = replacingAll(p.lineBreakTag, std::move(text), "\n");
  text = replacingAll(p.blockTag, std::move(text), "\n");
  text = replacingAll(p.anyTag, std::move(text), "");
  content.text = normalizeWhitespace(decodeReferences(std::move(text)));
  content.title = epubDisplayTitle(candidate, fallbackTitle);
  return content;
}

} // namespace reader
