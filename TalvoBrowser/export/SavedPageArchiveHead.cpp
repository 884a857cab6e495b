/*
 * Recovers a page's address and title from the first bytes of an MHTML archive. The archive's
 * headers give the boundary, the boundary finds the first part, and that part's headers give the
 * address and the transfer encoding with which its body is decoded and parsed for a title. The
 * input may break off anywhere, so the helpers accept a cut tail, and a missing piece ends the
 * search with what was found so far.
 */
#include "export/SavedPageArchiveHead.h"

#include <glib.h>
#include <libxml/tree.h>

#include "browser-model/HtmlMarkup.h"
#include "foundation/AsciiText.h"
#include "runtime/GLibOwnership.h"

namespace {

constexpr std::size_t maximumTitleBytes = 1024;

// Takes a line off the front of text and moves text past it. Both CRLF and LF endings are
// accepted; a last line without an ending leaves text empty.
std::string_view nextLine(std::string_view& text) {
  const auto end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The block starting at `text`: (its headers, what follows).
std::pair<std::string_view, std::string_view> splitBlock(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    // Remembering the rest as it stood before the blank line gives the length of the headers, so
    // the blank line lands in neither half. Without one, everything counts as headers.
    const std::string_view before = rest;
    if (nextLine(rest).empty()) return {text.substr(0, text.size() - before.size()), rest};
  }
  return {text, {}};
}

// Returns the first header of that name, with folded lines joined by one space. The loop therefore
// reads one line past the match: "multipart/related;" followed by an indented "boundary=x" becomes
// "multipart/related; boundary=x".
std::optional<std::string> headerValue(std::string_view block, std::string_view name) {
  std::optional<std::string> found;
  while (!block.empty()) {
    const auto line = nextLine(block);
    if (found && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      *found += ' ';
      *found += foundation::trimmingCharacters(line, " \t");
      continue;
    }
    if (found) return found;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !foundation::equalsIgnoringAsciiCase(line.substr(0, colon), name)) continue;
    found = std::string(foundation::trimmingCharacters(line.substr(colon + 1), " \t"));
  }
  return found;
}

// "=C3=A9" becomes two bytes and an equals sign at a line's end vanishes with the break. One
// without two hex digits after it, as at a cut, stays as it is.
std::string quotedPrintableDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '=') {
      out += text[at];
      continue;
    }
    if (at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n')) { // a soft line break
      at += text[at + 1] == '\r' && at + 2 < text.size() && text[at + 2] == '\n' ? 2 : 1;
      continue;
    }
    const int high = at + 2 < text.size() ? g_ascii_xdigit_value(text[at + 1]) : -1;
    const int low = at + 2 < text.size() ? g_ascii_xdigit_value(text[at + 2]) : -1;
    if (high < 0 || low < 0) {
      out += '=';
      continue;
    }
    out += char(high * 16 + low);
    at += 2;
  }
  return out;
}

// Line breaks are removed first so that the length counts code characters alone: 10 of them are
// cut to 8, which decode to 6 bytes.
std::string base64Decoded(std::string_view text) {
  std::string clean;
  for (const char c : text)
    if (c != '\r' && c != '\n') clean += c;
  clean.resize(clean.size() / 4 * 4); // a cut-off tail is dropped, not misread
  gsize length = 0;
  guchar* bytes = g_base64_decode(clean.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

// The document's own title, read as a browser reads it (every named entity known).
std::string documentTitle(std::string_view document) {
  const auto parsed = ostrel::html::parse(document);
  const xmlNode* title = parsed ? ostrel::html::firstElementNamed(xmlDocGetRootElement(parsed.get()), "title") : nullptr;
  if (!title) return {};
  const std::string text = ostrel::html::textContent(title);
  // Line breaks and runs of blanks read as one space, as a tab's title does.
  std::string collapsed;
  for (const char c : std::string_view(text).substr(0, maximumTitleBytes)) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    // Blanks at the start are dropped along with repeated ones; a single one left at the end is
    // popped after the loop.
    if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed += blank ? ' ' : c;
  }
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  // A cut inside a letter, or bytes the page got wrong, become U+FFFD.
  runtime::GLibText mended(g_utf8_make_valid(collapsed.data(), gssize(collapsed.size())));
  return mended.str();
}

} // namespace

SavedPageArchiveHead SavedPageArchiveHead::read(std::string_view head) {
  SavedPageArchiveHead result;
  const auto [archiveHeaders, body] = splitBlock(head);
  const auto contentType = headerValue(archiveHeaders, "Content-Type").value_or("");
  const auto boundaryAt = foundation::asciiLowercased(contentType).find("boundary=");
  if (boundaryAt == std::string::npos) return result;
  // The search runs on a lowercased copy, but the value is cut from the original because
  // boundaries are case-sensitive. The 9 skips "boundary=".
  std::string boundary = contentType.substr(boundaryAt + 9);
  if (const auto end = boundary.find(';'); end != std::string::npos) boundary.resize(end);
  boundary = std::string(foundation::trimmingCharacters(boundary, " \t\""));
  if (boundary.empty()) return result;

  const std::string delimiter = "--" + boundary;
  const auto first = body.find(delimiter);
  if (first == std::string_view::npos) return result;
  std::string_view part = body.substr(first + delimiter.size());
  // Drops what is left of the delimiter's own line, so that the part's headers start at the next
  // one.
  nextLine(part);
  const auto [partHeaders, partBody] = splitBlock(part);
  if (const auto location = headerValue(partHeaders, "Content-Location"))
    if (auto url = foundation::URL::parse(*location); url && url->scheme()) result.address = std::move(url);

  // When the head ends before the next delimiter, find returns npos and the document runs to the
  // end of the input.
  std::string_view document = partBody.substr(0, partBody.find(delimiter));
  const auto encoding = foundation::asciiLowercased(headerValue(partHeaders, "Content-Transfer-Encoding").value_or(""));
  const std::string decoded = encoding == "quoted-printable" ? quotedPrintableDecoded(document)
                              : encoding == "base64"         ? base64Decoded(document)
                                                             : std::string(document);
  result.title = documentTitle(decoded);
  return result;
}
