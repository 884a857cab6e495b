/*
 * Compiles a pattern once with GRegex and runs it over UTF-8 text, giving byte positions or copied
 * groups. The constructor converts the escapes before compiling and leaves either a compiled
 * pattern or an error text. Both searches first check that there is a pattern and that the text is
 * UTF-8, since GRegex requires valid input, and turn every failure into an absent result.
 */
#include "reader/text/ReaderRegex.h"

#include "foundation/Utf8.h"
#include "runtime/GLibOwnership.h"

#include <glib.h>

namespace reader::text {

std::string ReaderRegex::convertEscapes(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 8);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 'u' && i + 6 <= pattern.size()) {
        const auto hex = pattern.substr(i + 2, 4);
        bool allHex = hex.size() == 4;
        for (const char c : hex) allHex = allHex && g_ascii_isxdigit(c);
        if (allHex) {
          out += "\\x{";
          out += hex;
          out += "}";
          i += 5;
          continue;
        }
      }
      // Keep any other escape pair intact, so "\\u" stays a literal backslash.
      out += pattern[i];
      out += pattern[i + 1];
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

ReaderRegex::ReaderRegex(std::string_view pattern, Options options) {
  const std::string converted = convertEscapes(pattern);
  runtime::GLibError err;
  auto flags = static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE | (options.caseless ? G_REGEX_CASELESS : 0));
  GRegex* compiled = g_regex_new(converted.c_str(), flags, static_cast<GRegexMatchFlags>(0), err.out());
  if (!compiled) {
    error = err ? std::string(err.message()) : "unknown error";
    return;
  }
  // Copies of a ReaderRegex share this one compiled pattern; the last to go drops the reference.
  regex.reset(compiled, g_regex_unref);
}

namespace {

struct MatchInfoHolder {
  GMatchInfo* info = nullptr;
  // GRegex hands out match info even when nothing matched, so it is freed on every return path.
  ~MatchInfoHolder() {
    if (info) g_match_info_free(info);
  }
};

} // namespace

bool ReaderRegex::matches(std::string_view text) const { return find(text).has_value(); }

std::optional<std::pair<std::size_t, std::size_t>> ReaderRegex::find(std::string_view text, std::size_t from) const {
  if (!regex || from > text.size() || !foundation::isUtf8(text)) return std::nullopt;
  MatchInfoHolder holder;
  runtime::GLibError err;
  // The whole text is passed with a start offset, not a substring, so ^ and lookbehind still see
  // what comes before `from`, which must be at a character boundary.
  const gboolean matched =
      g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), static_cast<gint>(from),
                         static_cast<GRegexMatchFlags>(0), &holder.info, err.out());
  if (err) return std::nullopt;
  if (!matched) return std::nullopt;
  gint start = -1;
  gint end = -1;
  if (!g_match_info_fetch_pos(holder.info, 0, &start, &end) || start < 0) return std::nullopt;
  return std::make_pair(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
}

std::optional<std::vector<std::string>> ReaderRegex::firstMatchGroups(std::string_view text) const {
  if (!regex || !foundation::isUtf8(text)) return std::nullopt;
  MatchInfoHolder holder;
  runtime::GLibError err;
  const gboolean matched = g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                              static_cast<GRegexMatchFlags>(0), &holder.info, err.out());
  if (err) return std::nullopt;
  if (!matched) return std::nullopt;
  // Sized by the pattern, not by the match, so indexes stay fixed: (a)|(b) on "b" gives "b", "",
  // "b".
  const int groups = g_regex_get_capture_count(regex.get()) + 1;
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(groups));
  for (int g = 0; g < groups; ++g) {
    gint start = -1;
    gint end = -1;
    if (g_match_info_fetch_pos(holder.info, g, &start, &end) && start >= 0 && end >= start)
      out.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    else
      out.emplace_back();
  }
  return out;
}

} // namespace reader::text
