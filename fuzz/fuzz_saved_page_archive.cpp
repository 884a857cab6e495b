// libFuzzer harness for the head of a saved page's archive, read when the
// index that named the page is lost: the first part's address and its
// document's title, through quoted-printable or base64. Aborts on a broken
// promise:
// - the title is valid UTF-8 on one line and no longer than the title cap.
#include "export/SavedPageArchiveHead.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", message);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto head = SavedPageArchiveHead::read(std::string_view(reinterpret_cast<const char*>(data), size));
  check(g_utf8_validate(head.title.data(), gssize(head.title.size()), nullptr), "title is UTF-8");
  check(head.title.find('\n') == std::string::npos && head.title.find('\r') == std::string::npos, "title on one line");
  check(head.title.size() <= 3 * 1024, "title within its cap");
  if (head.address) check(head.address->scheme().has_value(), "an address has a scheme");
  return 0;
}
