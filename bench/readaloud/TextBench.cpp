// Paragraph split of a 1,200-character chunk (target: under 50 us), and
// chunking 1 MB of mixed text against ICU's sentence breaks over the same text.
#include "SampleText.h"

#include "readaloud/text/ReadAloudTextChunker.h"
#include "readaloud/text/ReaderSpeechParagraph.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace readaloud;

namespace {

constexpr int rounds = 9;

// Each round times a whole batch and divides by its size, which keeps the clock's own cost out of
// very short work: a batch of 2,000 taking 6,000 us counts as 3 us. The result is the fifth of the
// nine sorted samples.
template <class Work>
double medianMicroseconds(int iterations, Work work) {
  std::vector<double> samples;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) work();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / iterations);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

} // namespace

int main() {
  // A chunk of 1,200 characters in lines of about 200.
  std::string chunk = readaloudbench::mixedText(1200);
  // The cap counts bytes, not characters. Here 13 English sentences of 84 bytes, 6 Chinese ones of
  // 75 and 3 line breaks make 1,545 bytes, so nothing is cut.
  chunk.resize(std::min<std::size_t>(chunk.size(), 1600));
  // Adds up the results of all the work, so that the compiler cannot drop the calls as unused.
  std::size_t checksum = 0;
  const double paragraphs =
      medianMicroseconds(2000, [&] { checksum += ReaderSpeechParagraph::paragraphs(std::string_view(chunk)).size(); });
  std::printf("paragraphs(in:) 1,200-character chunk: %.2f us (target < 50 us)\n", paragraphs);

  const std::string megabyte = readaloudbench::mixedText(1 << 20);
  // Three passes per round are enough because each covers the whole megabyte.
  const double chunking =
      medianMicroseconds(3, [&] { checksum += ReadAloudTextChunker::chunks(megabyte, 1200).size(); });
  // Converted to UTF-16 once, outside the timing; creating the break iterator is inside it, once
  // per pass.
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(megabyte);
  const double sentences = medianMicroseconds(3, [&] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    breaks->setText(unicode);
    // The first boundary is the start of the text, so n sentences add n + 1 to the checksum.
    for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next()) ++checksum;
  });
  std::printf("chunking 1 MB mixed text: %.1f ms; ICU sentence breaks: %.1f ms; ratio %.2f\n", chunking / 1000,
              sentences / 1000, chunking / sentences);
  // The exit code only says that the work produced something; a missed target does not change it.
  return checksum == 0;
}
