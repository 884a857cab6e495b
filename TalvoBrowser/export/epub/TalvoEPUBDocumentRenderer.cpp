/*
 * Renders a captured web page as the text parts of an EPUB 3 book with a single chapter: the
 * package document, the navigation document and the chapter itself. packagedImages() comes first,
 * because its ids and paths go both into the manifest and into the chapter's img elements; passing
 * the same list to both keeps them in agreement. The names nav.xhtml and chapter1.xhtml are fixed
 * in the markup, so the documents have to be stored under them. Titles, page text and addresses
 * pass through escapeXML() before they are placed in markup. The functions only return strings and
 * write nothing to disk.
 */
#include "export/epub/TalvoEPUBDocumentRenderer.h"

#include <glib.h>

#include <fmt/format.h>

#include <ctime>

#include "language/AppLanguage.h"

namespace {

// XML allows nothing ahead of the declaration, not even a space, so it is the first entry in each
// list of lines below.
constexpr std::string_view xmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view packageNamespace = "http://www.idpf.org/2007/opf";
constexpr std::string_view dublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view xhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr std::string_view opsNamespace = "http://www.idpf.org/2007/ops";
constexpr std::string_view fallbackLanguage = "en";

// Written into the style element without escaping, so a rule must not contain < or &. The class
// names have to match those used in blockMarkup() and chapterDocument().
constexpr std::string_view styleRules[] = {
    "body { font-family: serif; line-height: 1.7; margin: 5%; }",
    "h1, h2 { line-height: 1.35; }",
    "p { text-indent: 2em; }",
    ".source, .list-item { text-indent: 0; }",
    "blockquote { margin: 1em 2em; }",
    "pre { white-space: pre-wrap; }",
    "figure { margin: 1.2em 0; text-align: center; }",
    "img { height: auto; max-width: 100%; }",
    ".image-alt { color: #666; font-style: italic; text-indent: 0; }",
};

// Of the control characters below U+0020, XML 1.0 accepts only tab, line feed and carriage return.
// Surrogates need no test here, since the UTF-8 validation in escapeXML() has already turned them
// away.
bool isAllowedInXML(gunichar c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  return c != 0xFFFE && c != 0xFFFF;
}

// Puts breaks only between the lines, so there is none at the end, and an empty list gives an
// empty string.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

std::string replaceLineFeeds(std::string_view text, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n')
      out += with;
    else
      out += c;
  }
  return out;
}

} // namespace

std::string TalvoEPUBDocumentRenderer::escapeXML(std::string_view text) {
  constexpr std::string_view replacement = "\uFFFD";
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (*p == '\0') { // U+0000: not allowed in XML (and GLib calls it invalid)
      ++p;
      continue;
    }
    // Gives -1 for an invalid sequence and -2 for one cut off by the end of the text. Passing the
    // remaining length keeps it from reading past a view that has no terminating zero.
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    // Page text is UTF-8 from the engine; a broken sequence becomes U+FFFD.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += replacement;
      // Moves on by a single byte, so the next valid character is not lost. A three-byte character
      // cut off after two bytes therefore yields two U+FFFD.
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    // A valid character that XML forbids, such as U+000B, is dropped with nothing in its place.
    if (isAllowedInXML(c)) {
      // Both kinds of quote are escaped too, so the result fits attribute values as well as
      // element text.
      switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.append(p, next); break;
      }
    }
    p = next;
  }
  return out;
}

std::vector<TalvoEPUBDocumentRenderer::PackagedImage>
TalvoEPUBDocumentRenderer::packagedImages(const std::vector<TalvoEPUBImageResource>& resources,
                                          std::int64_t chapterNumber) {
  std::vector<PackagedImage> images;
  images.reserve(resources.size());
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // Numbered by position from 1, so ids stay unique even if a resource occurs twice. The second
    // image of chapter 1 with extension png gets the id chapter1-image2 and the path
    // images/chapter1-image2.png. The path is formatted from id, so id may only be moved
    // afterwards.
    auto id = fmt::format("chapter{}-image{}", chapterNumber, i + 1);
    auto href = fmt::format("images/{}.{}", id, resources[i].fileExtension);
    images.push_back({resources[i], std::move(id), std::move(href)});
  }
  return images;
}

// The values are inserted as they are, so callers must pass text that needs no escaping.
std::string TalvoEPUBDocumentRenderer::manifestItem(std::string_view id, std::string_view href,
                                                    std::string_view mediaType) {
  return fmt::format(R"(<item id="{}" href="{}" media-type="{}"/>)", id, href, mediaType);
}

std::string TalvoEPUBDocumentRenderer::modificationTime(foundation::Date date) {
  // Drops fractions of a second. gmtime_r gives UTC, which the final Z states; its years count
  // from 1900 and its months from 0, so second 0 becomes 1970-01-01T00:00:00Z.
  const auto seconds = static_cast<std::time_t>(date.timeIntervalSince1970());
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string TalvoEPUBDocumentRenderer::languageCode() {
  const std::string tag = AppLanguage::currentTag();
  // Keeps only the primary language: zh-Hans gives zh and pt_BR gives pt. Without a separator the
  // whole tag is kept, and an empty result falls back to en.
  const auto end = tag.find_first_of("-_");
  std::string language = tag.substr(0, end);
  return language.empty() ? std::string(fallbackLanguage) : language;
}

std::string TalvoEPUBDocumentRenderer::packageDocument(std::string_view title, std::string_view identifier,
                                                       const std::vector<PackagedImage>& images) {
  // Fills in the current language and time; the other overload takes both as arguments, so its
  // output does not depend on the clock or the app's language.
  return packageDocument(title, identifier, images, languageCode(), foundation::Date::now());
}

std::string TalvoEPUBDocumentRenderer::packageDocument(std::string_view title, std::string_view identifier,
                                                       const std::vector<PackagedImage>& images,
                                                       std::string_view languageCode, foundation::Date modifiedAt) {
  std::vector<std::string> items;
  items.reserve(images.size());
  for (const auto& image : images) items.push_back(manifestItem(image.id, image.href, image.resource.mediaType));
  // Two references must hold within the package: unique-identifier names the id of dc:identifier,
  // and the spine's idref names the manifest id chapter1. The urn:uuid: prefix is added here, so
  // identifier is passed without it. With no images the joined items leave a line of spaces, which
  // XML ignores there.
  return joinLines({
      std::string(xmlDeclaration),
      fmt::format(R"(<package xmlns="{}" version="3.0" unique-identifier="book-id">)", packageNamespace),
      fmt::format(R"(  <metadata xmlns:dc="{}">)", dublinCoreNamespace),
      fmt::format(R"(    <dc:identifier id="book-id">urn:uuid:{}</dc:identifier>)", escapeXML(identifier)),
      fmt::format("    <dc:title>{}</dc:title>", escapeXML(title)),
      fmt::format("    <dc:language>{}</dc:language>", escapeXML(languageCode)),
      "    " + std::string(creatorLine),
      fmt::format(R"(    <meta property="dcterms:modified">{}</meta>)", modificationTime(modifiedAt)),
      "  </metadata>",
      "  <manifest>",
      R"(    <item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)",
      "    " + manifestItem("chapter1", "chapter1.xhtml", "application/xhtml+xml"),
      "    " + joinLines(items),
      "  </manifest>",
      "  <spine>",
      R"(    <itemref idref="chapter1"/>)",
      "  </spine>",
      "</package>",
  });
}

std::string TalvoEPUBDocumentRenderer::navDocument(std::string_view title) {
  // Escaped once and used for the page title, the heading and the only entry of the table of
  // contents.
  const std::string escaped = escapeXML(title);
  return joinLines({
      std::string(xmlDeclaration),
      "<!DOCTYPE html>",
      fmt::format(R"(<html xmlns="{}" xmlns:epub="{}">)", xhtmlNamespace, opsNamespace),
      fmt::format("  <head><title>{}</title></head>", escaped),
      "  <body>",
      R"(    <nav epub:type="toc" id="toc">)",
      fmt::format("      <h1>{}</h1>", escaped),
      fmt::format(R"(      <ol><li><a href="chapter1.xhtml">{}</a></li></ol>)", escaped),
      "    </nav>",
      "  </body>",
      "</html>",
  });
}

std::string TalvoEPUBDocumentRenderer::blockMarkup(const nembra::WebEPUBDocumentSnapshot::Block& block,
                                                   const std::map<std::string, std::string>& imageHrefs) {
  using Kind = nembra::WebEPUBDocumentSnapshot::Block::Kind;
  // Escaping has to come first, or the inserted break tags would be escaped as well: a<b, a line
  // feed and c become a&lt;b<br/>c.
  const std::string text = replaceLineFeeds(escapeXML(block.text), "<br/>");
  switch (block.kind) {
  case Kind::heading: return "<h2>" + text + "</h2>";
  case Kind::paragraph: return "<p>" + text + "</p>";
  case Kind::quote: return "<blockquote>" + text + "</blockquote>";
  case Kind::preformatted: return "<pre>" + text + "</pre>";
  case Kind::listItem: return R"(<p class="list-item">• )" + text + "</p>";
  case Kind::image: {
    // An image that was not packaged falls back to its text as a paragraph, or to nothing if it
    // has none. The alt attribute uses the block's text without the break tags, because an
    // attribute value cannot contain markup.
    if (block.imageURL) {
      if (const auto href = imageHrefs.find(block.imageURL->string()); href != imageHrefs.end())
        return fmt::format(R"(<figure><img src="{}" alt="{}"/></figure>)", escapeXML(href->second),
                           escapeXML(block.text));
    }
    if (text.empty()) return {};
    return R"(<p class="image-alt">)" + text + "</p>";
  }
  }
  return {};
}

std::string TalvoEPUBDocumentRenderer::chapterDocument(const nembra::WebEPUBDocumentSnapshot& snapshot,
                                                       std::string_view title,
                                                       const std::vector<PackagedImage>& images) {
  std::map<std::string, std::string> hrefs;
  // emplace keeps the first entry, so if two resources share a source address, blocks with that
  // address show the first one's file.
  for (const auto& image : images) hrefs.emplace(image.resource.sourceURL.string(), image.href);
  std::vector<std::string> blockLines;
  blockLines.reserve(snapshot.blocks.size());
  for (const auto& block : snapshot.blocks) blockLines.push_back(blockMarkup(block, hrefs));

  const std::string escapedTitle = escapeXML(title);
  // One escaped copy serves as both the link target and the visible link text.
  const std::string source = escapeXML(snapshot.url.string());
  std::vector<std::string> lines{
      std::string(xmlDeclaration),
      "<!DOCTYPE html>",
      fmt::format(R"(<html xmlns="{}">)", xhtmlNamespace),
      "  <head>",
      R"(    <meta charset="UTF-8"/>)",
      R"(    <meta name="viewport" content="width=device-width, initial-scale=1.0"/>)",
      fmt::format("    <title>{}</title>", escapedTitle),
      "    <style>",
  };
  // The style rules and the blocks go in one per line, in their given order; a block that rendered
  // to nothing still leaves an empty line.
  for (const auto rule : styleRules) lines.push_back("      " + std::string(rule));
  lines.insert(lines.end(), {
                                "    </style>",
                                "  </head>",
                                "  <body>",
                                fmt::format("    <h1>{}</h1>", escapedTitle),
                                fmt::format(R"(    <p class="source"><a href="{}">{}</a></p>)", source, source),
                                "    " + joinLines(blockLines),
                                "  </body>",
                                "</html>",
                            });
  return joinLines(lines);
}
