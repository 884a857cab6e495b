/*
 * Tries the text as it stands, then its ASCII form; an address that parses as given skips the
 * conversion.
 */
#include "app/launch/IncomingAddress.h"

#include "browser-model/InternationalAddress.h"

namespace app {

std::optional<foundation::URL> incomingAddress(std::string_view text) {
  if (auto url = foundation::URL::parse(text)) return url;
  if (const auto ascii = ostrel::asciiAddressText(text)) return foundation::URL::parse(*ascii);
  return std::nullopt;
}

} // namespace app
