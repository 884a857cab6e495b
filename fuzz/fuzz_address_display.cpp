// libFuzzer harness for how the address bar shows and reads hosts beyond
// ASCII: an address as shown (ostrel::displayedAddress, punycode turned back
// into its script when it is safe to) and typed text made ASCII
// (asciiAddressText, IDNA and percent-encoding). Input: the text. Aborts on a
// broken promise:
// - what is shown is valid UTF-8 when the address was;
// - an address without "xn--" is shown as given;
// - typed text made ASCII holds only ASCII.
#include <glib.h>

#include <string>
#include <string_view>

#include "browser-model/InternationalAddress.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool isUtf8(std::string_view text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool hasPunycode(std::string_view text) {
  for (std::size_t at = 0; at + 4 <= text.size(); ++at)
    if (g_ascii_strncasecmp(text.data() + at, "xn--", 4) == 0) return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = ostrel::displayedAddress(text);
  if (isUtf8(text)) fuzzCheck(isUtf8(shown), "a shown address that is not UTF-8");
  if (!hasPunycode(text)) fuzzCheck(shown == text, "an address without punycode changed when shown");

  if (const auto ascii = ostrel::asciiAddressText(text)) {
    fuzzCheck(isAscii(*ascii), "typed text made ASCII holds other bytes");
    (void)ostrel::displayedAddress(*ascii);
  }
  return 0;
}
