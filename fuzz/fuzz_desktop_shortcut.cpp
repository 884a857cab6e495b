// libFuzzer harness for desktop shortcut files read back (talvo_home_addhome
// sources, below). Aborts on a broken promise:
// - a file that reads gives an address with a scheme;
// - writing what was read and reading that again gives the same document.
#include "home/addhome/TalvoDesktopWebShortcutDocument.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define SHORTCUT_FUZZ_CHECK(condition, message)            \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto document = TalvoDesktopWebShortcutDocument::read(bytes);
  if (!document) return 0;
  SHORTCUT_FUZZ_CHECK(document->url.scheme().has_value(), "a read shortcut has a scheme");
  const auto again = TalvoDesktopWebShortcutDocument::read(document->contents());
  SHORTCUT_FUZZ_CHECK(again.has_value(), "a written shortcut reads back");
  SHORTCUT_FUZZ_CHECK(again->url == document->url, "the address survives a round trip");
  (void)shortcutFileName(document->name);
  return 0;
}
