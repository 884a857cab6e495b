#pragma once
// Turns typed text into the URL to load: an http(s) URL as typed, a bare host
// name with "https://" in front ("http://" for the hosts of
// startsOverPlainHTTP), or a search URL.
#include <expected>
#include <string>
#include <string_view>

#include "foundation/URL.h"

namespace ostrel {

enum class BrowserInputError { emptyInput, invalidSearchConfiguration };

std::string_view toRaw(BrowserInputError error);

struct BrowserInputResolver {
  std::string searchBaseURLString; // used for searches when no template is given

  explicit BrowserInputResolver(std::string searchBaseURLString) : searchBaseURLString(std::move(searchBaseURLString)) {}

  // Searches replace the base URL's query with the single item "q".
  std::expected<foundation::URL, BrowserInputError> resolve(std::string_view text) const;
  // Searches put the encoded text in place of every "%s" of the template.
  std::expected<foundation::URL, BrowserInputError> resolve(std::string_view text,
                                                            std::string_view searchURLTemplate) const;

  // The text is an address typed without a scheme, so resolving it chose one.
  static bool choosesScheme(std::string_view text);

  bool operator==(const BrowserInputResolver&) const = default;
};

} // namespace ostrel
