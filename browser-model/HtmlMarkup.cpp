/*
 * Rewrites markup before libxml2 parses it, and offers two walks over the resulting tree. parse
 * runs preparedMarkup first, which scans from left to right and at each "<" copies, converts or
 * skips one construct, then resumes at the position after it. The returned Document owns the tree,
 * so a node found by firstElementNamed is valid only while that Document lives.
 */
#include "browser-model/HtmlMarkup.h"

#include <glib.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>

#include "foundation/AsciiText.h"

namespace ostrel::html {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool startsWithCaseless(std::string_view text, std::size_t at, std::string_view prefix) {
  // The position must not lie past the end of the text, or the unsigned subtraction wraps round to
  // a huge length.
  return text.size() - at >= prefix.size() &&
         foundation::equalsIgnoringAsciiCase(text.substr(at, prefix.size()), prefix);
}

// CDATA content is literal text, so these characters are escaped to keep the parser from reading a
// "<" in it as the start of a tag.
void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
}

// Copies a start tag from its "<" and gives the position after it; attributes
// past the limit are left out. Quoted values may hold ">".
std::size_t copyStartTag(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  while (i < text.size() && !isSpace(text[i]) && text[i] != '>' && text[i] != '/') ++i;
  out.append(text.substr(at, i - at));
  std::size_t attributes = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '>') {
      out += '>';
      return i + 1;
    }
    if (isSpace(c) || c == '/') {
      // Separators are dropped only after an attribute beyond the limit has been counted, so a cut
      // list leaves no long run of spaces behind.
      if (attributes <= maximumAttributesPerTag) out += c;
      ++i;
      continue;
    }
    const std::size_t start = i;
    ++i; // a name is at least one character, even "=" or a quote
    while (i < text.size() && !isSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
    // Looks ahead for "=" without moving i: in "a = b" the parts form one attribute, while in "a
    // b" the space is left for the main loop to copy.
    std::size_t afterName = i;
    while (afterName < text.size() && isSpace(text[afterName])) ++afterName;
    if (afterName < text.size() && text[afterName] == '=') {
      i = afterName + 1;
      while (i < text.size() && isSpace(text[i])) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const auto close = text.find(text[i], i + 1);
        // A quote that never closes takes the rest of the text into this value, and the tag then
        // ends without a ">".
        i = close == std::string_view::npos ? text.size() : close + 1;
      } else {
        while (i < text.size() && !isSpace(text[i]) && text[i] != '>') ++i;
      }
    }
    // Counting comes before the test, so the 100th attribute is kept and the 101st is not. Dropped
    // attributes are still scanned in full, since a ">" inside their quotes must not end the tag.
    if (++attributes <= maximumAttributesPerTag) out.append(text.substr(start, i - start));
  }
  return i;
}

// Past the end of a construct that closes with `close`, or the end of the text.
std::size_t after(std::string_view text, std::size_t from, std::string_view close) {
  const auto found = text.find(close, from);
  return found == std::string_view::npos ? text.size() : found + close.size();
}

// Past a DOCTYPE: its internal subset ("[...]") may hold ">".
std::size_t afterDoctype(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '>') return i + 1;
    // Skips to the first "]" and then to the next ">". If either is absent, the result is the end
    // of the text.
    if (text[i] == '[') return after(text, after(text, i, "]"), ">");
  }
  return text.size();
}

} // namespace

void DocumentFree::operator()(xmlDoc* document) const { xmlFreeDoc(document); }

std::string preparedMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto open = text.find('<', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    if (text.substr(open).starts_with("<![CDATA[")) {
      const auto close = text.find("]]>", open + 9);
      // The opening mark is 9 characters long: for a section at 0 holding one character, close is
      // 10 and the length is 10 - 0 - 9 = 1. An unclosed section runs to the end of the text.
      appendEscaped(out,
                    text.substr(open + 9, close == std::string_view::npos ? std::string_view::npos : close - open - 9));
      i = close == std::string_view::npos ? text.size() : close + 3;
    } else if (text.substr(open).starts_with("<!--")) {
      i = after(text, open + 4, "-->");
      out.append(text.substr(open, i - open));
    } else if (startsWithCaseless(text, open, "<!doctype")) {
      i = afterDoctype(text, open + 9);
    } else if (open + 1 < text.size() && g_ascii_isalpha(text[open + 1])) {
      i = copyStartTag(text, open, out);
    } else {
      // Closing tags also come here: the "<" is copied alone and the rest follows as plain text on
      // the next round.
      out += '<';
      i = open + 1;
    }
  }
  return out;
}

Document parse(std::string_view utf8Markup) {
  static const bool initialized = (xmlInitParser(), true); // once, before threads share the parser
  (void)initialized;
  const std::string markup = preparedMarkup(utf8Markup);
  // The parser takes its size as an int, so longer markup is cut at INT_MAX instead of overflowing
  // the conversion.
  const int size = static_cast<int>(std::min<std::size_t>(markup.size(), INT_MAX));
  // An explicit encoding: a <meta charset> inside cannot switch the reading of bytes already decoded.
  return Document(htmlReadMemory(markup.data(), size, nullptr, "UTF-8",
                                 HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
}

xmlNode* firstElementNamed(xmlNode* root, std::string_view name) {
  if (!root) return nullptr;
  // Iterative: the depth of a tree is not ours to choose.
  xmlNode* node = root->children;
  while (node) {
    // The comparison is case-sensitive and relies on the HTML parser storing element names in
    // lower case.
    if (node->type == XML_ELEMENT_NODE && node->name && name == reinterpret_cast<const char*>(node->name)) return node;
    if (node->children) {
      node = node->children;
      continue;
    }
    while (node && node != root && !node->next) node = node->parent;
    // Back at the root, all descendants have been visited; without this test the walk would go on
    // into the root's own siblings.
    if (!node || node == root) return nullptr;
    node = node->next;
  }
  return nullptr;
}

std::string textContent(const xmlNode* root) {
  std::string out;
  if (!root) return out;
  const xmlNode* node = root->children;
  while (node) {
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
      out += reinterpret_cast<const char*>(node->content);
    // Only elements are entered, and the root's own content is not read, so calling this on a text
    // node gives an empty string.
    if (node->children && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node && node != root && !node->next) node = node->parent;
    if (!node || node == root) break;
    node = node->next;
  }
  return out;
}

} // namespace ostrel::html
