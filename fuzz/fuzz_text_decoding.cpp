// libFuzzer harness for the text of plain books: the charset detector's
// answer, the candidate encodings and the whole decoding. Aborts on a broken
// promise: decoded text is valid UTF-8 and readable, candidates hold no
// encoding twice, and a detected encoding is one of those books are read in.
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/TextEncodingDetection.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#define TEXT_FUZZ_CHECK(condition, message)                \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

// g_utf8_validate refuses NUL characters, which UTF-8 text may hold.
bool isUtf8(std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    const auto nul = std::min(text.find('\0', start), text.size());
    if (!g_utf8_validate(text.data() + start, static_cast<gssize>(nul - start), nullptr)) return false;
    start = nul + 1;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto detected = reader::detectedLegacyEncoding(bytes)) {
    static const std::set<std::string_view> known{"GB18030",      "Big5",         "Shift_JIS", "EUC-KR",
                                                  "windows-1251", "windows-1252", "ISO-8859-1"};
    TEXT_FUZZ_CHECK(known.contains(*detected), "detected an encoding books are not read in");
  }
  const auto candidates = reader::ReaderDocument::candidateEncodings(bytes);
  TEXT_FUZZ_CHECK(!candidates.empty(), "no candidate encoding");
  auto sorted = candidates;
  std::sort(sorted.begin(), sorted.end());
  TEXT_FUZZ_CHECK(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "a candidate twice");
  if (const auto text = reader::ReaderDocument::decodeText(bytes)) {
    TEXT_FUZZ_CHECK(isUtf8(*text), "text is not UTF-8");
    TEXT_FUZZ_CHECK(reader::ReaderDocument::isReadableText(*text), "unreadable text accepted");
  }
  return 0;
}
