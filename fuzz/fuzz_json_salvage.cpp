// libFuzzer harness for the salvage of damaged store files
// (foundation/JsonSalvage.cpp), which reads whatever a cut, spoilt or crafted
// file holds. Aborts on a broken promise:
// - what is salvaged is an object, and its text salvages to the same document;
// - a text read to its end salvages to exactly what the parser makes of it;
// - a text cut after a number never keeps that number (it may be cut short).
#include "foundation/JsonSalvage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define SALVAGE_FUZZ_CHECK(condition, message)             \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto salvaged = foundation::salvageJsonObject(text);
  if (!salvaged) return 0;
  SALVAGE_FUZZ_CHECK(salvaged->document.is_object(), "the salvaged document is not an object");
  const std::string written = foundation::jsonText(salvaged->document);
  const auto again = foundation::salvageJsonObject(written);
  SALVAGE_FUZZ_CHECK(again.has_value(), "the salvaged document's text salvages nothing");
  SALVAGE_FUZZ_CHECK(again->document == salvaged->document, "the salvaged document changed when read again");
  SALVAGE_FUZZ_CHECK(again->entries == salvaged->entries, "the entry count changed when read again");
  if (salvaged->complete) {
    const auto whole = foundation::parseJsonText(text);
    SALVAGE_FUZZ_CHECK(whole && *whole == salvaged->document, "a whole document was not salvaged as it is");
  }
  // The same text with one more digit at the end: the number read last may
  // have been cut short, so it is never kept as it was.
  if (!salvaged->complete) {
    std::string longer(text);
    longer += '7';
    const auto cut = foundation::salvageJsonObject(longer);
    SALVAGE_FUZZ_CHECK(cut.has_value(), "a digit more salvages nothing");
    SALVAGE_FUZZ_CHECK(foundation::jsonText(cut->document).find("7") == std::string::npos ||
                           written.find("7") != std::string::npos,
                       "a number cut short was kept");
  }
  return 0;
}
