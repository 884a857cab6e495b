#include "export/SavedPageArchiveHead.h"

#include <glib.h>

#include <cstdlib>

#include "foundation/AsciiText.h"

namespace {

constexpr std::size_t maximumTitleBytes = 1024;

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
    const std::string_view before = rest;
    if (nextLine(rest).empty()) return {text.substr(0, text.size() - before.size()), rest};
  }
  return {text, {}};
}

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

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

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
    const int high = at + 2 < text.size() ? hexValue(text[at + 1]) : -1;
    const int low = at + 2 < text.size() ? hexValue(text[at + 2]) : -1;
    if (high < 0 || low < 0) {
      out += '=';
      continue;
    }
    out += char(high * 16 + low);
    at += 2;
  }
  return out;
}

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

// The five entities every page writer uses, and numeric ones.
std::string entitiesDecoded(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> named[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    if (text[at] == '&') {
      for (const auto& [entity, character] : named) {
        if (text.substr(at, entity.size()) == entity) {
          out += character;
          at += entity.size();
          replaced = true;
          break;
        }
      }
      const auto semicolon = text.find(';', at);
      if (!replaced && text.substr(at, 2) == "&#" && semicolon != std::string_view::npos && semicolon - at <= 10) {
        const auto digits = text.substr(at + 2, semicolon - at - 2);
        const bool hex = !digits.empty() && (digits.front() == 'x' || digits.front() == 'X');
        const std::string number(hex ? digits.substr(1) : digits);
        char* end = nullptr;
        const unsigned long code = number.empty() ? 0 : std::strtoul(number.c_str(), &end, hex ? 16 : 10);
        if (end && *end == '\0' && code > 0 && g_unichar_validate(gunichar(code))) {
          char utf8[6];
          out.append(utf8, g_unichar_to_utf8(gunichar(code), utf8));
          at = semicolon + 1;
          replaced = true;
        }
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

std::string documentTitle(std::string_view document) {
  const std::string lower = foundation::asciiLowercased(document);
  const auto open = lower.find("<title");
  if (open == std::string::npos) return {};
  const auto start = lower.find('>', open);
  if (start == std::string::npos) return {};
  const auto close = lower.find("</title", start);
  if (close == std::string::npos) return {};
  std::string title = entitiesDecoded(document.substr(start + 1, std::min(close - start - 1, maximumTitleBytes)));
  // Line breaks and runs of blanks read as one space, as a tab's title does.
  std::string collapsed;
  for (const char c : title) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed += blank ? ' ' : c;
  }
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  if (!g_utf8_validate(collapsed.data(), gssize(collapsed.size()), nullptr)) {
    char* mended = g_utf8_make_valid(collapsed.data(), gssize(collapsed.size()));
    collapsed = mended;
    g_free(mended);
  }
  return collapsed;
}

} // namespace

SavedPageArchiveHead SavedPageArchiveHead::read(std::string_view head) {
  SavedPageArchiveHead result;
  const auto [archiveHeaders, body] = splitBlock(head);
  const auto contentType = headerValue(archiveHeaders, "Content-Type").value_or("");
  const auto boundaryAt = foundation::asciiLowercased(contentType).find("boundary=");
  if (boundaryAt == std::string::npos) return result;
  std::string boundary = contentType.substr(boundaryAt + 9);
  if (const auto end = boundary.find(';'); end != std::string::npos) boundary.resize(end);
  boundary = std::string(foundation::trimmingCharacters(boundary, " \t\""));
  if (boundary.empty()) return result;

  const std::string delimiter = "--" + boundary;
  const auto first = body.find(delimiter);
  if (first == std::string_view::npos) return result;
  std::string_view part = body.substr(first + delimiter.size());
  nextLine(part);
  const auto [partHeaders, partBody] = splitBlock(part);
  if (const auto location = headerValue(partHeaders, "Content-Location"))
    if (auto url = foundation::URL::parse(*location); url && url->scheme()) result.address = std::move(url);

  std::string_view document = partBody.substr(0, partBody.find(delimiter));
  const auto encoding = foundation::asciiLowercased(headerValue(partHeaders, "Content-Transfer-Encoding").value_or(""));
  const std::string decoded = encoding == "quoted-printable" ? quotedPrintableDecoded(document)
                              : encoding == "base64"         ? base64Decoded(document)
                                                             : std::string(document);
  result.title = documentTitle(decoded);
  return result;
}
