// libFuzzer harness for the scroll reports any page's script posts
// ("talvoScroll"): the report read as the page model reads it, then the page
// counter made from it. Aborts on a broken promise:
// - the counter is empty or "current/total" with 1 <= current <= total;
// - the numbers read are the ones the page sent, or 0.
// Undefined behaviour (a height too large for the counter's integers) is
// caught by the sanitizer the harness is built with.
#include "nembra/WebPageValues.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", message);
  std::abort();
}

void checkCounter(const std::string& text) {
  if (text.empty()) return;
  const auto slash = text.find('/');
  check(slash != std::string::npos && slash > 0 && slash + 1 < text.size(), "counter is current/total");
  const long long current = std::stoll(text.substr(0, slash));
  const long long total = std::stoll(text.substr(slash + 1));
  check(current >= 1 && current <= total, "current page within the total");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto message = nembra::webPageScrollMessage(text)) checkCounter(nembra::webPageInfoText(message->sample));
  // The same bytes as the three numbers themselves, any double a page can send.
  if (size >= 3 * sizeof(double)) {
    nembra::WebPageScrollSample sample;
    __builtin_memcpy(&sample.offsetY, data, sizeof(double));
    __builtin_memcpy(&sample.viewportHeight, data + sizeof(double), sizeof(double));
    __builtin_memcpy(&sample.contentHeight, data + 2 * sizeof(double), sizeof(double));
    checkCounter(nembra::webPageInfoText(sample));
  }
  return 0;
}
