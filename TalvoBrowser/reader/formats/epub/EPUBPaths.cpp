/*
 * Turns the links written inside a book into archive paths, and raw titles into the ones shown.
 * resolveEPUBPath works on text alone and does not check that an entry exists, so its callers must
 * handle a path that leads nowhere. It cuts and decodes the reference first, then refuses absolute
 * forms, then applies the pieces to the folder of the base path.
 */
#include "reader/formats/epub/EPUBPaths.h"

#include <glib.h>

#include <vector>

#include "foundation/PercentEncoding.h"
#include "language/AppLanguage.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

constexpr std::size_t maximumTitleCharacters = 240;

// The pieces are views into `path`, which must outlive them. Empty pieces are dropped: "a//b/"
// gives "a" and "b".
std::vector<std::string_view> pathPieces(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) pieces.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return pieces;
}

// A scheme as RFC 3986 writes it: a letter, then letters, digits, "+", "-" or
// ".", then ":". "C:" and the like count too: no archive path starts that way.
bool hasScheme(std::string_view reference) {
  const auto colon = reference.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!g_ascii_isalpha(reference[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = reference[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

} // namespace

std::optional<std::string> resolveEPUBPath(std::string_view reference, std::string_view basePath) {
  // Cut before decoding, so an escaped "#" or "?" stays part of the name: "a%23b.xhtml#s1" becomes
  // "a#b.xhtml".
  reference = reference.substr(0, reference.find('#'));
  reference = reference.substr(0, reference.find('?'));
  const auto decoded = foundation::percentDecode(reference);
  // A reference that does not decode is used as written.
  std::string text = decoded ? *decoded : std::string(reference);
  // Backslashes separate pieces too, so "..\x" climbs (and is refused
  // past the root) rather than surviving as a piece named "..".
  for (char& c : text)
    if (c == '\\') c = '/';
  // Tested after decoding and the change of backslashes, so "%2Fx" and "\x" count as absolute too.
  if (text.starts_with('/')) return std::nullopt;
  if (hasScheme(text)) return std::nullopt;

  auto pieces = pathPieces(basePath);
  // Drops the file name and leaves its folder. From "OEBPS/nav.xhtml", "../img/a.png" starts at
  // "OEBPS", climbs to the root and gives "img/a.png".
  if (!pieces.empty()) pieces.pop_back();
  std::vector<std::string> resolved(pieces.begin(), pieces.end());
  for (const auto piece : pathPieces(text)) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (resolved.empty()) return std::nullopt;
      resolved.pop_back();
      continue;
    }
    resolved.emplace_back(piece);
  }
  if (resolved.empty()) return std::nullopt;
  std::string joined;
  for (const auto& piece : resolved) {
    if (!joined.empty()) joined += '/';
    joined += piece;
  }
  auto normalized = normalizedArchivePath(joined);
  if (normalized.empty()) return std::nullopt;
  return normalized;
}

std::string epubDisplayTitle(std::string_view title, std::string_view fallback) {
  std::string_view chosen = text::trimWhitespace(title);
  if (chosen.empty()) chosen = text::trimWhitespace(fallback);
  // Held in a local of its own because `chosen` is only a view and would otherwise point at a
  // destroyed string.
  const std::string untitled = chosen.empty() ? AppLanguage::localized("reader.untitledBook") : std::string();
  if (chosen.empty()) chosen = untitled;
  return std::string(chosen.substr(0, text::advanceGraphemes(chosen, 0, maximumTitleCharacters)));
}

std::string epubBaseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // A leading dot is not an extension, so ".cover" stays whole; "cover.front.jpg" gives
  // "cover.front".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

} // namespace reader
