// libFuzzer harness for the text of plain books: the charset detectors'
// answer, the candidate encodings in a language the first byte picks, and the
// whole decoding. Aborts on a broken promise: decoded text is valid UTF-8 and
// readable by the rule of what it was decoded from (format characters count
// against a legacy encoding's text, not against text that was UTF-8 already),
// candidates hold no encoding twice, and every encoding named is one ICU's
// converters open, or (VISCII, ISO-8859-16) the C library's iconv.
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/TextEncodingDetection.h"

#include <glib.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#define TEXT_FUZZ_CHECK(condition, message)                \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

// g_utf8_validate refuses NUL characters, which UTF-8 text may hold.
bool opens(std::string_view converter) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* opened = ucnv_open(std::string(converter).c_str(), &status);
  if (opened) ucnv_close(opened);
  if (U_SUCCESS(status) && opened) return true;
  const iconv_t descriptor = iconv_open("UTF-8", std::string(converter).c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(descriptor);
  return true;
}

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
  if (const auto detected = reader::detectedLegacyEncoding(bytes))
    TEXT_FUZZ_CHECK(opens(*detected), "detected an encoding no converter reads");
  constexpr std::string_view languages[] = {"en", "pl", "ru", "el", "tr",      "he",      "ar", "lt",
                                            "vi", "th", "ja", "ko", "zh-Hant", "zh-Hans", "fr", ""};
  const auto language = languages[size > 0 ? data[0] % std::size(languages) : 0];
  const auto candidates = reader::ReaderDocument::candidateEncodings(bytes, language);
  TEXT_FUZZ_CHECK(!candidates.empty(), "no candidate encoding");
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    TEXT_FUZZ_CHECK(opens(candidates[i].converter), "a candidate no converter reads");
    for (std::size_t j = i + 1; j < candidates.size(); ++j)
      TEXT_FUZZ_CHECK(!(candidates[i] == candidates[j]), "a candidate twice");
  }
  if (const auto text = reader::ReaderDocument::decodeText(bytes, language)) {
    TEXT_FUZZ_CHECK(isUtf8(*text), "text is not UTF-8");
    TEXT_FUZZ_CHECK(reader::ReaderDocument::isReadableUtf8Text(*text), "unreadable text accepted");
    // Only the UTF-8 candidate is read with the looser rule, and only bytes that are UTF-8 convert with it.
    TEXT_FUZZ_CHECK(reader::ReaderDocument::isReadableText(*text) || isUtf8(bytes),
                    "format characters accepted in text that was not UTF-8");
  }
  return 0;
}
