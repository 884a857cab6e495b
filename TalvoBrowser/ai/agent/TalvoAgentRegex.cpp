#include "ai/agent/TalvoAgentRegex.h"

#include "foundation/Utf8.h"

#include <glib.h>

namespace talvoagent {

using foundation::isUtf8;

Regex::Regex(std::string_view pattern, bool caseless) {
  const std::string text(pattern);
  auto flags = static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE | (caseless ? G_REGEX_CASELESS : 0));
  GError* error = nullptr;
  GRegex* compiled = g_regex_new(text.c_str(), flags, static_cast<GRegexMatchFlags>(0), &error);
  if (error) g_error_free(error);
  if (compiled) regex.reset(compiled, g_regex_unref);
}

bool Regex::search(std::string_view text) const {
  if (!regex || !isUtf8(text)) return false;
  GError* error = nullptr;
  const gboolean found = g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                                            static_cast<GRegexMatchFlags>(0), nullptr, &error);
  if (error) g_error_free(error);
  return found;
}

bool Regex::matchesWhole(std::string_view text) const {
  if (!regex || !isUtf8(text)) return false;
  GMatchInfo* info = nullptr;
  GError* error = nullptr;
  bool whole = false;
  if (g_regex_match_full(regex.get(), text.data(), static_cast<gssize>(text.size()), 0,
                         static_cast<GRegexMatchFlags>(0), &info, &error)) {
    gint start = -1, end = -1;
    whole = g_match_info_fetch_pos(info, 0, &start, &end) && start == 0 && static_cast<std::size_t>(end) == text.size();
  }
  if (info) g_match_info_free(info);
  if (error) g_error_free(error);
  return whole;
}

std::string Regex::replaceAll(std::string_view text, const char* replacement) const {
  if (!regex || !isUtf8(text)) return std::string(text);
  GError* error = nullptr;
  gchar* replaced = g_regex_replace(regex.get(), text.data(), static_cast<gssize>(text.size()), 0, replacement,
                                    static_cast<GRegexMatchFlags>(0), &error);
  if (error) g_error_free(error);
  if (!replaced) return std::string(text);
  std::string out(replaced);
  g_free(replaced);
  return out;
}

} // namespace talvoagent
