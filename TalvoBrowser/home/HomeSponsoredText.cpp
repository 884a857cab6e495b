// Names and titles of sponsored entries: cleaning a name, decoding a page's
// bytes and finding its title (through the HTML parser every outside page
// goes through, so a hostile page of 128 KiB cannot make it slow).
#include <glib.h>
#include <libxml/tree.h>
#include <unicode/ubrk.h>
#include <unicode/ucnv.h>
#include <unicode/utext.h>

#include <memory>

#include "browser-model/HtmlMarkup.h"
#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "foundation/Utf8.h"
#include "home/HomeSponsoredShortcutPolicy.h"

namespace {

// Compiled on the first call and shared by later ones; it is not released.
GRegex* whiteSpaceRuns() {
  // (*UCP): \s is Unicode white space, not only ASCII.
  static GRegex* regex = g_regex_new("(*UCP)\\s+", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  return regex;
}

// Copies the stretches between matches and writes one space for each match. In "a \n b" the run
// covers bytes 1 to 4, so the result is "a", a space and "b". The text has to be valid UTF-8,
// which cleanedName checks first, because the pattern is not compiled for raw bytes.
std::string collapsingWhiteSpace(std::string_view text) {
  std::string out;
  GMatchInfo* match = nullptr;
  std::size_t copied = 0;
  g_regex_match_full(whiteSpaceRuns(), text.data(), static_cast<gssize>(text.size()), 0, GRegexMatchFlags(0), &match,
                     nullptr);
  while (g_match_info_matches(match)) {
    int start = 0;
    int end = 0;
    // The positions are byte offsets, not characters, so they can index the view directly.
    g_match_info_fetch_pos(match, 0, &start, &end);
    out.append(text.substr(copied, static_cast<std::size_t>(start) - copied));
    out += ' ';
    copied = static_cast<std::size_t>(end);
    g_match_info_next(match, nullptr);
  }
  // The match info is set even when nothing matched, so it is freed on both paths.
  g_match_info_free(match);
  out.append(text.substr(copied));
  return out;
}

// The first `count` grapheme clusters.
std::string prefixOfGraphemes(std::string_view text, std::size_t count) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  if (U_SUCCESS(status)) ubrk_setUText(breaks, utext, &status);
  // Starts as the full length: a text with fewer clusters than `count`, or an ICU failure, leaves
  // the text uncut.
  std::size_t end = text.size();
  if (U_SUCCESS(status)) {
    std::size_t seen = 0;
    ubrk_first(breaks);
    // The iterator runs over UTF-8 through the UText, so its boundaries are byte offsets and can
    // cut the text as they are. An "e" followed by a combining acute is one cluster of three bytes
    // and is not split.
    for (int32_t next = ubrk_next(breaks); next != UBRK_DONE; next = ubrk_next(breaks)) {
      if (++seen == count) {
        end = static_cast<std::size_t>(next);
        break;
      }
    }
  }
  if (breaks) ubrk_close(breaks);
  if (utext) utext_close(utext);
  return std::string(text.substr(0, end));
}

// The bytes through one ICU converter; none when a byte does not map.
std::optional<std::string> decodeWith(const char* encoding, std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding, &status), &ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // By default ICU puts a substitute character for bytes it cannot map. Stopping turns them into a
  // failure, which lets decodeText try the next charset.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  // In the three charsets used here a byte gives at most one UTF-16 unit (a four-byte UTF-8
  // character gives two), so the buffer is large enough; the extra unit leaves room for the
  // terminator.
  std::u16string units(bytes.size() + 1, u'\0');
  const int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  units.resize(static_cast<std::size_t>(length));
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The second unit is skipped, as it has been used.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Half a pair has no UTF-8 form, so the whole text is refused.
      return std::nullopt;
    }
    foundation::appendUtf8(text, c);
  }
  return text;
}

// The ICU name of the charset a Content-Type names, among the three we read.
const char* charsetOf(std::string_view contentType) {
  // Lower-casing first makes the match ignore case: "Text/HTML; Charset=UTF-8" splits into
  // "text/html", which is skipped, and "charset=utf-8", which gives "UTF-8". The results are
  // literals, so they outlive this local string.
  const std::string lower = foundation::asciiLowercased(contentType);
  std::string_view rest = lower;
  while (!rest.empty()) {
    const auto semicolon = rest.find(';');
    std::string_view piece = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    constexpr std::string_view parameter = "charset=";
    if (!piece.starts_with(parameter)) continue;
    const auto value = piece.substr(parameter.size());
    if (value == "utf-8" || value == "utf8") return "UTF-8";
    if (value == "iso-8859-1" || value == "latin1") return "ISO-8859-1";
    if (value == "windows-1252") return "windows-1252";
    // The first charset parameter decides, even when its value is not known here. A quoted value
    // such as "utf-8" in quotation marks also ends here, and decodeText goes on to its own order.
    return nullptr;
  }
  return nullptr;
}

} // namespace

std::optional<std::string> HomeSponsoredShortcutPolicy::cleanedName(std::string_view text) {
  // The regex and the cluster count below need valid UTF-8. The check also refuses a text with a
  // NUL byte in it.
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return std::nullopt;
  const std::string collapsed = collapsingWhiteSpace(text);
  const auto trimmed = ostrel::text::trimmingWhiteSpace(collapsed);
  if (trimmed.empty()) return std::nullopt;
  // Trimmed again after the cut, so a name never ends on a space and cleaning it again keeps it.
  return std::string(ostrel::text::trimmingWhiteSpace(prefixOfGraphemes(trimmed, maximumNameLength)));
}

std::optional<std::string> HomeSponsoredShortcutPolicy::decodeText(std::string_view bytes,
                                                                   std::optional<std::string_view> contentType) {
  // A declared charset is tried first but not binding: when the bytes do not fit it, decoding goes
  // on below.
  if (const char* charset = contentType ? charsetOf(*contentType) : nullptr) {
    if (auto text = decodeWith(charset, bytes)) return text;
  }
  if (auto text = decodeWith("UTF-8", bytes)) return text;
  // Comes last because Latin-1 has a character for each byte value and would also accept UTF-8
  // bytes, as the wrong letters. A lone byte E9 fails as UTF-8 and becomes "é" here.
  return decodeWith("ISO-8859-1", bytes);
}

std::optional<std::string> HomeSponsoredShortcutPolicy::pageTitle(std::string_view html) {
  const auto document = ostrel::html::parse(html);
  if (!document) return std::nullopt;
  // The search starts at the document node, which libxml2 lets pass as a plain node. The result
  // points into `document`, so the text is copied out before that goes.
  const xmlNode* title = ostrel::html::firstElementNamed(reinterpret_cast<xmlNode*>(document.get()), "title");
  if (!title) return std::nullopt;
  return ostrel::html::textContent(title);
}
