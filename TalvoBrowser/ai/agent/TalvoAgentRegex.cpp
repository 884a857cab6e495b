/*
 * Wraps GRegex for UTF-8 text: the constructor compiles the pattern once, and the search and
 * replace methods run it. They first check the compiled handle and the text's encoding, then pass
 * the text with its byte length. When a check or GRegex itself fails, the searches answer false
 * and the replacements return an unchanged copy. The error object is local to a call and its
 * message is not read, so a caller learns of a bad pattern through isValid().
 */
#include "ai/agent/TalvoAgentRegex.h"

#include "foundation/Utf8.h"
#include "runtime/GLibOwnership.h"

#include <glib.h>

namespace talvoagent {

using foundation::isUtf8;

Regex::Regex(std::string_view pattern, bool caseless) {
  // g_regex_new wants a terminated C string, which a string_view does not promise.
  const std::string text(pattern);
  auto flags = static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE | (caseless ? G_REGEX_CASELESS : 0));
  runtime::GLibError error;
  GRegex* compiled = g_regex_new(text.c_str(), flags, static_cast<GRegexMatchFlags>(0), error.out());
  // On failure the pointer stays empty, which the other methods test. Copies of a Regex share one
  // compiled pattern.
  if (compiled) regex.reset(compiled, g_regex_unref);
}

bool Regex::search(std::string_view text) const {
  if (!regex || !isUtf8(text)) return false;
  runtime::GLibError error;
  const gboolean found = g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                            static_cast<GRegexMatchFlags>(0), nullptr, error.out());
  return found;
}

bool Regex::matchesWhole(std::string_view text) const {
  if (!regex || !isUtf8(text)) return false;
  // GRegex allocates the match info even when nothing matched, so it is freed outside the if.
  GMatchInfo* info = nullptr;
  runtime::GLibError error;
  bool whole = false;
  if (g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                         static_cast<GRegexMatchFlags>(0), &info, error.out())) {
    gint start = -1, end = -1;
    // Offsets are bytes, and just the first match counts: "a|ab" on "ab" matches "a", end 1
    // against size 2, so the answer is false.
    whole = g_match_info_fetch_pos(info, 0, &start, &end) && start == 0 && static_cast<std::size_t>(end) == text.size();
  }
  if (info) g_match_info_free(info);
  return whole;
}

std::string Regex::replaceAll(std::string_view text, const char* replacement) const {
  if (!regex || !isUtf8(text)) return std::string(text);
  runtime::GLibError error;
  const runtime::GLibText replaced(g_regex_replace(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                                   replacement, static_cast<GRegexMatchFlags>(0), error.out()));
  // GRegex returns null on an error, a malformed reference in the replacement included.
  if (!replaced) return std::string(text);
  return replaced.str();
}

std::string Regex::replaceEach(std::string_view text,
                               const std::function<std::string(std::string_view)>& replacement) const {
  if (!regex || !isUtf8(text)) return std::string(text);
  using Replacement = std::function<std::string(std::string_view)>;
  // The plus turns the lambda into the plain function pointer GLib takes. It can capture nothing,
  // so the std::function travels through data.
  auto evaluate = +[](const GMatchInfo* info, GString* out, gpointer data) -> gboolean {
    gint start = -1, end = -1;
    if (g_match_info_fetch_pos(info, 0, &start, &end) && start >= 0) {
      const char* subject = g_match_info_get_string(info);
      const auto made = (*static_cast<const Replacement*>(data))(
          std::string_view(subject + start, static_cast<std::size_t>(end - start)));
      g_string_append_len(out, made.data(), static_cast<gssize>(made.size()));
    }
    // FALSE goes on to the next match; TRUE would end the replacing.
    return FALSE;
  };
  runtime::GLibError error;
  const runtime::GLibText replaced(g_regex_replace_eval(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                                        static_cast<GRegexMatchFlags>(0), evaluate,
                                                        const_cast<Replacement*>(&replacement), error.out()));
  if (!replaced) return std::string(text);
  return replaced.str();
}

} // namespace talvoagent
