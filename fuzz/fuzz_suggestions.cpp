// (g) Search-suggestion replies in the three formats, then the filter that
// keeps what is shown. Input: one selector byte (format), then the reply body.
// Aborts on a broken promise: every suggestion is UTF-8 and one line of text
// without control characters (C0, DEL, C1); what is shown is non-empty and
// never shown twice.
#include <glib.h>

#include <set>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "search/SearchSuggestionClient.h"

namespace {

bool holdsControlCharacter(const std::string& text) {
  for (const gchar* at = text.c_str(); *at; at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  // A NUL inside ends the walk above early.
  return text.find('\0') != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto format = static_cast<SearchSuggestionClient::ResponseFormat>(data[0] % 3);
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (body.size() > SearchSuggestionClient::maximumBodyBytes) return 0;

  const auto suggestions = SearchSuggestionClient::parse(format, body);
  for (const auto& suggestion : suggestions) {
    fuzzCheck(g_utf8_validate(suggestion.data(), static_cast<gssize>(suggestion.size()), nullptr),
              "a suggestion that is not UTF-8");
    fuzzCheck(!holdsControlCharacter(suggestion), "a suggestion holds a control character");
  }
  const auto shown = SearchSuggestionClient::filtered(suggestions, "query");
  std::set<std::string> keys;
  for (const auto& suggestion : shown) {
    fuzzCheck(!suggestion.empty(), "an empty suggestion is shown");
    fuzzCheck(keys.insert(SearchSuggestionClient::foldingKey(suggestion)).second, "a suggestion is shown twice");
  }
  return 0;
}
