// Times a progressive load of a 32 MiB book of 3,000 chapters: the first
// partial document against a full chapter detection of the same text in the
// same run (ratio), the complete document, the peak memory against the text
// size, and a reopening that finds a complete chapter index record.
// Run it on two cores: taskset -c 0,1 reader-progressive-load-bench
#include "SyntheticBooks.h"
#include "reader/chapters/ReaderProgressiveChapterLoader.h"

#include <glib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Timings {
  double firstPartial = -1;
  double complete = -1;
  std::size_t documents = 0;
};

Timings load(const std::string& text, const std::optional<std::string>& sourceKey) {
  Timings timings;
  const auto start = Clock::now();
  const auto result = reader::ReaderProgressiveChapterLoader::load(
      text, "Bench", foundation::UUID::random(), sourceKey, [&](reader::ReaderDocument document) {
        ++timings.documents;
        if (!document.isComplete && timings.firstPartial < 0) timings.firstPartial = secondsSince(start);
        if (document.isComplete) timings.complete = secondsSince(start);
      });
  if (!result) std::fprintf(stderr, "load failed: %s\n", result.error().toRaw().c_str());
  return timings;
}

} // namespace

int main() {
  const auto home = std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(getpid()));
  g_setenv("TALVO_HOME", home.c_str(), TRUE);
  std::string text = readerbench::novel(reader::ReaderDocument::maximumTextBytes - 4096, 3000);
  const double textMegabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  std::printf("input: %.1f MiB, 3,000 chapters\n", textMegabytes);

  const auto first = load(text, std::string("/bench/book.txt\n1\n1.0\n"));
  const double peak = peakMegabytes();
  std::printf("first partial document: %8.3f s\n", first.firstPartial);
  std::printf("complete document:      %8.3f s (%zu documents; target under 30 s)\n", first.complete, first.documents);
  std::printf("peak memory:            %8.1f MiB = %.2f x the text (target under 4)\n", peak, peak / textMegabytes);

  const auto detectStart = Clock::now();
  const auto headings = reader::ReaderDocument::headings(text);
  const double detection = secondsSince(detectStart);
  std::printf("full chapter detection: %8.3f s (%zu headings)\n", detection, headings.size());
  std::printf("ratio first partial / detection: %.3f (target under 0.10)\n", first.firstPartial / detection);

  const auto again = load(text, std::string("/bench/book.txt\n1\n1.0\n"));
  std::printf("reopening with a complete record: %.3f s, %zu document(s) (target under 0.5 s)\n", again.complete,
              again.documents);
  std::filesystem::remove_all(home);
  return 0;
}
