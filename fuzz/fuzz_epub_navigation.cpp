// libFuzzer harness for a book's own table of contents: the input is read as
// an EPUB 3 navigation document or an EPUB 2 NCX (whichever it holds) at a
// path inside the archive. Aborts on a broken promise: every title names a
// file inside the archive (no absolute path, no climb above its root), and
// every label is valid UTF-8, not blank, trimmed and at most 240 characters.
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reader/formats/epub/EPUBNavigation.h"
#include "reader/text/Unicode.h"

#define NAV_FUZZ_CHECK(condition, message)                 \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto& [path, label] : reader::epubNavigationTitles(bytes, "OEBPS/Nav/nav.xhtml")) {
    NAV_FUZZ_CHECK(!path.empty() && !path.starts_with('/') && !path.ends_with('/'), "path is not normalized");
    NAV_FUZZ_CHECK(path != ".." && !path.starts_with("../") && path.find("/../") == std::string::npos &&
                       !path.ends_with("/.."),
                   "path climbs above the archive");
    NAV_FUZZ_CHECK(g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr), "label is not UTF-8");
    NAV_FUZZ_CHECK(!label.empty() && reader::text::trimWhitespace(label) == label, "label blank or untrimmed");
    NAV_FUZZ_CHECK(reader::text::advanceGraphemes(label, 0, 241) == label.size() &&
                       reader::text::advanceGraphemes(label, 0, 240) == label.size(),
                   "label longer than 240 characters");
  }
  return 0;
}
