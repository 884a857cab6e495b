/*
 * Compiles a pattern once with GRegex and runs it over text, reporting matches as byte offsets
 * that index the caller's string directly. The matching methods answer none when the pattern did
 * not compile, when the text is longer than GLib's int offsets can address, or when the engine
 * reports an error; matches found before an error are thrown away, so a caller never gets a
 * partial result. No raw flag is set, so GRegex takes pattern and text as UTF-8.
 */
#include "reader/formats/epub/EPUBMarkupRegex.h"

#include <glib.h>

namespace reader {
namespace {

// GLib may allocate the match info even when nothing matches, so it is freed on each way out,
// early returns included.
struct MatchInfo {
  GMatchInfo* info = nullptr;
  ~MatchInfo() {
    if (info) g_match_info_free(info);
  }
};

EPUBMarkupRegex::Match matchOf(GMatchInfo* info, int groupCount) {
  EPUBMarkupRegex::Match match;
  gint start = -1;
  gint end = -1;
  g_match_info_fetch_pos(info, 0, &start, &end);
  match.start = static_cast<std::size_t>(std::max(start, 0));
  match.end = static_cast<std::size_t>(std::max(end, start));
  // A group that took no part still gets a slot, so group g is at groups[g - 1]. For (a)|(b) on
  // "b", the first slot is none and the second is 0 to 1.
  for (int g = 1; g <= groupCount; ++g) {
    gint groupStart = -1;
    gint groupEnd = -1;
    if (g_match_info_fetch_pos(info, g, &groupStart, &groupEnd) && groupStart >= 0 && groupEnd >= groupStart)
      match.groups.emplace_back(
          std::make_pair(static_cast<std::size_t>(groupStart), static_cast<std::size_t>(groupEnd)));
    else
      match.groups.emplace_back(std::nullopt);
  }
  return match;
}

} // namespace

EPUBMarkupRegex::EPUBMarkupRegex(std::string_view pattern) {
  GError* error = nullptr;
  // g_regex_new reads up to a null byte, which a string_view need not have.
  const std::string terminated(pattern);
  // Optimized means compiled for the JIT, which keeps hostile markup (thousands
  // of unclosed tags) linear where the interpreter backtracks.
  GRegex* compiled = g_regex_new(terminated.c_str(), G_REGEX_OPTIMIZE, static_cast<GRegexMatchFlags>(0), &error);
  if (!compiled) {
    g_warning("EPUB pattern does not compile: %s", error ? error->message : "unknown");
    if (error) g_error_free(error);
    return;
  }
  // Copies of this object share the compiled pattern, and the last one releases it.
  regex.reset(compiled, g_regex_unref);
}

std::optional<std::vector<EPUBMarkupRegex::Match>> EPUBMarkupRegex::allMatches(std::string_view text) const {
  if (!regex || text.size() > static_cast<std::size_t>(G_MAXINT)) return std::nullopt;
  const int groupCount = g_regex_get_capture_count(regex.get());
  std::vector<Match> matches;
  MatchInfo holder;
  GError* error = nullptr;
  gboolean matched = g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                        static_cast<GRegexMatchFlags>(0), &holder.info, &error);
  while (matched && !error) {
    matches.push_back(matchOf(holder.info, groupCount));
    matched = g_match_info_next(holder.info, &error);
  }
  // The loop ends alike on the last match and on a failure; only the error tells them apart. No
  // match gives an empty list, not none.
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return matches;
}

// Unlike allMatches, a text without a match and a failed run both answer none here.
std::optional<EPUBMarkupRegex::Match> EPUBMarkupRegex::firstMatch(std::string_view text) const {
  if (!regex || text.size() > static_cast<std::size_t>(G_MAXINT)) return std::nullopt;
  MatchInfo holder;
  GError* error = nullptr;
  const gboolean matched = g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                              static_cast<GRegexMatchFlags>(0), &holder.info, &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  if (!matched) return std::nullopt;
  return matchOf(holder.info, g_regex_get_capture_count(regex.get()));
}

// The replacement goes in literally, without group references. Replacing "<b>" by a space in
// "a<b>c" appends "a", then the space, sets copied to 4, and the tail adds "c".
std::optional<std::string> EPUBMarkupRegex::replaceAll(std::string_view text, std::string_view replacement) const {
  if (!regex || text.size() > static_cast<std::size_t>(G_MAXINT)) return std::nullopt;
  // Streams the matches: a pass over a chapter may see millions of them.
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  MatchInfo holder;
  GError* error = nullptr;
  gboolean matched = g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                        static_cast<GRegexMatchFlags>(0), &holder.info, &error);
  while (matched && !error) {
    gint start = -1;
    gint end = -1;
    // A match that starts before copied is skipped, as the unsigned subtraction below would wrap.
    if (g_match_info_fetch_pos(holder.info, 0, &start, &end) && start >= 0 && end >= start &&
        static_cast<std::size_t>(start) >= copied) {
      out.append(text, copied, static_cast<std::size_t>(start) - copied);
      out.append(replacement);
      copied = static_cast<std::size_t>(end);
    }
    matched = g_match_info_next(holder.info, &error);
  }
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  out.append(text, copied);
  return out;
}

std::string EPUBMarkupRegex::escaped(std::string_view literal) {
  // The temporary string lives until the call returns; the result is GLib's memory, copied before
  // it is freed.
  gchar* escaped = g_regex_escape_string(std::string(literal).c_str(), -1);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

} // namespace reader
