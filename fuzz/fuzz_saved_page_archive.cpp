// libFuzzer harness for the head of a saved page's archive, read when the
// index that named the page is lost: the first part's address and its
// document's title, through quoted-printable or base64. Aborts on a broken
// promise:
// - the title is valid UTF-8 on one line and no longer than the title cap.
#include "fuzz/FuzzCheck.h"
#include "export/SavedPageArchiveHead.h"

#include <glib.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto head = SavedPageArchiveHead::read(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzCheck(g_utf8_validate(head.title.data(), gssize(head.title.size()), nullptr), "title is UTF-8");
  fuzzCheck(head.title.find('\n') == std::string::npos && head.title.find('\r') == std::string::npos, "title on one line");
  fuzzCheck(head.title.size() <= 3 * 1024, "title within its cap");
  if (head.address) fuzzCheck(head.address->scheme().has_value(), "an address has a scheme");
  return 0;
}
