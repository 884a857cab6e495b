// Times full heading detection of a synthetic novel with a contents listing:
// 10 MiB with 2,000 chapters and 20 MiB with 4,000, and their ratio.
#include "SyntheticBooks.h"
#include "reader/chapters/ReaderChapterDetector.h"

#include <chrono>
#include <cstdio>

namespace {

// Keeps the fastest of three runs, since other load on the machine can only add time. The count
// comes back through `found`, overwritten on each run.
double bestSeconds(const std::string& text, std::size_t& found) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // The temporary result is destroyed within this statement, so freeing it is part of the
    // measured time.
    found = reader::ReaderChapterDetector::detectHeadings(text).size();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

} // namespace

int main() {
  const std::size_t mib = 1024 * 1024;
  const std::string ten = readerbench::novel(10 * mib, 2000);
  const std::string twenty = readerbench::novel(20 * mib, 4000);
  std::size_t foundTen = 0;
  std::size_t foundTwenty = 0;
  const double tTen = bestSeconds(ten, foundTen);
  const double tTwenty = bestSeconds(twenty, foundTwenty);
  std::printf("detectHeadings 10 MiB (2,000 chapters + listing): %.3f s, %zu headings (target < 5 s)\n", tTen, foundTen);
  std::printf("detectHeadings 20 MiB (4,000 chapters + listing): %.3f s, %zu headings\n", tTwenty, foundTwenty);
  // Text and chapters both double, so work that grows linearly gives about 2 and quadratic work
  // about 4.
  std::printf("ratio 20 MiB / 10 MiB: %.2f (target <= 2.3)\n", tTwenty / tTen);
  return 0;
}
