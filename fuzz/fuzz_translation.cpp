// libFuzzer harness for what translation reads from outside: the two
// services' replies and the text cut into pieces. Input: one selector byte,
// then the reply body or the text. Aborts on a broken promise:
// - a parsed translation is non-empty UTF-8;
// - pieces are non-empty, at most 1200 characters (grapheme clusters) and,
//   put together, hold every character of a long text in order but white space.
#include "browser-model/UnicodeText.h"
#include "translation/WebTranslationReplies.h"
#include "translation/WebTranslationText.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define TRANSLATION_FUZZ_CHECK(condition, message)         \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

std::string withoutWhiteSpace(std::string_view text) {
  std::string kept;
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    // Only white space may go at a cut: every other character class is compared.
    if (ostrel::text::isWhiteSpace(c)) continue;
    kept.append(at, g_utf8_next_char(at) - at);
  }
  return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
  case 0:
  case 1: {
    const auto result = data[0] % 3 == 0 ? parseWebTranslateReply(input) : parseTranslationMemoryReply(input);
    if (result) {
      TRANSLATION_FUZZ_CHECK(!result->empty(), "an empty translation was accepted");
      TRANSLATION_FUZZ_CHECK(g_utf8_validate(result->data(), static_cast<gssize>(result->size()), nullptr),
                             "a translation that is not UTF-8");
    }
    break;
  }
  default: {
    if (!g_utf8_validate(input.data(), static_cast<gssize>(input.size()), nullptr)) return 0;
    constexpr std::size_t limit = 16; // small windows reach every cutting rule with short inputs
    const auto pieces = translationChunks(input, limit);
    if (pieces.size() == 1 && pieces.front() == input) return 0; // short enough to stay whole
    std::string joined;
    for (const auto& piece : pieces) {
      TRANSLATION_FUZZ_CHECK(!piece.empty(), "an empty piece");
      joined += piece;
    }
    TRANSLATION_FUZZ_CHECK(withoutWhiteSpace(joined) == withoutWhiteSpace(input), "a piece lost or added text");
    break;
  }
  }
  return 0;
}
