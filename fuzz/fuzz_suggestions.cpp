// (g) Search-suggestion replies in the three formats, then the filter that
// keeps what is shown. Input: one selector byte (format), then the reply body.
#include <glib.h>

#include <set>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "search/SearchSuggestionClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto format = static_cast<SearchSuggestionClient::ResponseFormat>(data[0] % 3);
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (body.size() > SearchSuggestionClient::maximumBodyBytes) return 0;

  const auto suggestions = SearchSuggestionClient::parse(format, body);
  for (const auto& suggestion : suggestions)
    fuzzCheck(g_utf8_validate(suggestion.data(), static_cast<gssize>(suggestion.size()), nullptr),
              "a suggestion that is not UTF-8");
  const auto shown = SearchSuggestionClient::filtered(suggestions, "query");
  std::set<std::string> keys;
  for (const auto& suggestion : shown) {
    fuzzCheck(!suggestion.empty(), "an empty suggestion is shown");
    fuzzCheck(keys.insert(SearchSuggestionClient::foldingKey(suggestion)).second, "a suggestion is shown twice");
  }
  return 0;
}
