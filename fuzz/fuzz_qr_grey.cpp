// libFuzzer harness for QR decoding past the picture: grey levels as a decoded
// picture hands them to the code reader (detectQRPayloadInGrey). Input: the
// first byte picks the width (1 to 128), the rest are the pixels, row after
// row (the height is what they fill). Aborts on a broken promise:
// - a read code's text is never empty or only white space.
#include <cstdint>
#include <span>

#include "foundation/AsciiText.h"
#include "fuzz/FuzzCheck.h"
#include "web/contextmenu/QRCodeDetection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = 1 + data[0] % 128;
  const std::span<const std::uint8_t> grey(data + 1, size - 1);
  const int height = static_cast<int>(grey.size() / static_cast<std::size_t>(width));
  if (height == 0) return 0;
  const auto text = detectQRPayloadInGrey(grey, width, height);
  if (text) fuzzCheck(!foundation::trimmingCharacters(*text, foundation::asciiWhiteSpace).empty(), "an empty code");
  // Fewer pixels than the size asks for are refused, never read past.
  fuzzCheck(!detectQRPayloadInGrey(grey.first(grey.size() - 1), width, height + 1), "pixels past the input");
  return 0;
}
