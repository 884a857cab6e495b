// Cutting 1 MB of mixed Chinese and Latin text into translation pieces of
// 1200 characters, against ICU's sentence break iteration of the same text.
#include "translation/WebTranslationText.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t textBytes = 1024 * 1024;
constexpr int runs = 15;

// Whole parts are added until the size is reached, so the text never ends inside a UTF-8 character
// and may run over 1 MB by less than one part.
std::string mixedText() {
  const char* parts[] = {"The quick brown fox jumps over the lazy dog. ",
                         "今天的天气很好，我们去公园散步吧。",
                         "Numbers 12345 and symbols (like these) appear too! ",
                         "日本語の文章も少し混ぜます。",
                         "Ünïcödé wörds with àccents, ",
                         "长句子没有标点符号也会出现在网页里面"};
  std::string text;
  // The i / 3 term shifts the order every three steps, so the parts don't simply repeat in turn: i
  // from 0 to 5 picks parts 0, 1, 2, 4, 5 and 0.
  for (std::size_t i = 0; text.size() < textBytes; ++i) text += parts[(i * 7 + i / 3) % std::size(parts)];
  return text;
}

// Keeps the fastest of the 15 runs, which is the one least disturbed by other work on the machine.
template <typename Work>
double bestMilliseconds(Work work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// ICU reads the UTF-8 bytes in place through the UText, so the text must outlive the iteration.
// One status goes through all the calls, since ICU functions do nothing once it holds an error.
// The count includes the boundary at offset 0, so two sentences give three boundaries.
std::size_t sentenceCount(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_SENTENCE, "", nullptr, 0, &status);
  ubrk_setUText(breaks, utext, &status);
  std::size_t count = 0;
  for (int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks)) ++count;
  ubrk_close(breaks);
  utext_close(utext);
  return count;
}

} // namespace

int main() {
  const auto text = mixedText();
  std::size_t pieces = 0;
  std::size_t sentences = 0;
  const double chunks =
      bestMilliseconds([&] { pieces = translationChunks(text, maximumTranslationPieceLength).size(); });
  const double icu = bestMilliseconds([&] { sentences = sentenceCount(text); });
  std::printf("text: %zu bytes\n", text.size());
  std::printf("translationChunks(1200): %.2f ms (%zu pieces; target under 20 ms)\n", chunks, pieces);
  std::printf("ICU sentence breaks:     %.2f ms (%zu boundaries)\n", icu, sentences);
  std::printf("ratio: %.2f\n", chunks / icu);
  return chunks < 20.0 ? 0 : 1;
}
