// libFuzzer harness for the names a server suggests for a download
// (BrowserDownloadStore::safeFileName) and the numbered names a clash gives
// them (numberedFileName). Input: the first two bytes are the number (1 to
// 9999), the rest the suggested name. Aborts on a broken promise:
// - a safe name is valid UTF-8 of 1 to maximumNameBytes bytes (so its working
//   names, "<name>.part.wkdownload~", fit a file name), one path segment (no "/" or
//   "\"), without control characters, not hidden, without blanks or dots at
//   its end, and safe already (the rule holds on its own output);
// - a numbered name is valid UTF-8 of at most maximumNameBytes bytes, one
//   segment, carries " (<number>)" and differs from the name it numbers.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledrum/BrowserDownloadStore.h"

#define NAMES_FUZZ_CHECK(condition, message)               \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

void checkOneSegment(const std::string& name) {
  NAMES_FUZZ_CHECK(!name.empty() && name.size() <= ledrum::BrowserDownloadStore::maximumNameBytes,
                   "a name of no bytes or too long for its working names");
  NAMES_FUZZ_CHECK(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr), "a name not UTF-8");
  NAMES_FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos, "a separator");
  NAMES_FUZZ_CHECK(name != "." && name != "..", "a folder's name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int number = 1 + (data[0] * 256 + data[1]) % 9999;
  const std::string suggested(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string safe = ledrum::BrowserDownloadStore::safeFileName(suggested);
  checkOneSegment(safe);
  for (const char c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    NAMES_FUZZ_CHECK(byte >= 0x20 && byte != 0x7F, "a control character");
  }
  NAMES_FUZZ_CHECK(safe.front() != '.' && safe.front() != ' ', "a hidden name or a leading blank");
  NAMES_FUZZ_CHECK(safe.back() != '.' && safe.back() != ' ', "a trailing dot or blank");
  NAMES_FUZZ_CHECK(ledrum::BrowserDownloadStore::safeFileName(safe) == safe, "a safe name that changes again");

  const std::string numbered = ledrum::BrowserDownloadStore::numberedFileName(safe, number);
  checkOneSegment(numbered);
  NAMES_FUZZ_CHECK(numbered.find(" (" + std::to_string(number) + ")") != std::string::npos, "the number is missing");
  NAMES_FUZZ_CHECK(numbered != safe, "a numbered name equal to the name");
  return 0;
}
