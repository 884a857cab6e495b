// libFuzzer harness for the stored toolbar ("talvo.toolbar.actions.v1"), which
// may hold any text: an older value or a hand edit. Aborts on a broken promise:
// - the decoded list is never empty, holds more, no savePage and no repeats;
// - encoding it gives a text that decodes to the same list (a fixed point).
#include "chrome/addresstoolbar/TalvoToolbarAction.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#define TOOLBAR_FUZZ_CHECK(condition, message)             \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  const auto actions = decodeStoredToolbarActions(stored);
  TOOLBAR_FUZZ_CHECK(!actions.empty(), "empty list");
  TOOLBAR_FUZZ_CHECK(std::ranges::find(actions, TalvoToolbarAction::more) != actions.end(), "no more");
  TOOLBAR_FUZZ_CHECK(std::ranges::find(actions, TalvoToolbarAction::savePage) == actions.end(), "savePage kept");
  TOOLBAR_FUZZ_CHECK(std::set(actions.begin(), actions.end()).size() == actions.size(), "repeated action");
  const auto encoded = encodeStoredToolbarActions(actions);
  TOOLBAR_FUZZ_CHECK(decodeStoredToolbarActions(encoded) == actions, "encoding is not a fixed point");
  TOOLBAR_FUZZ_CHECK(encodeStoredToolbarActions(decodeStoredToolbarActions(encoded)) == encoded, "unstable text");
  return 0;
}
