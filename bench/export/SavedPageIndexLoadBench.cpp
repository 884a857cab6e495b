// Loading a saved-pages index of 5,000 entries (with one archive file each),
// as a window does when it opens. Target: under 50 ms.
#include "export/SavedPageDiskStore.h"

#include "runtime/FileStorage.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// Builds a throwaway folder with an index and one small file per entry, then times loadIndex on it
// repeatedly and prints the median and worst run against the target. Everything is written before
// the timed loop, so setup cost stays out of the figures. The verdict is only printed: the exit
// status is 0 even when the target is missed.
constexpr int entryCount = 5000;
constexpr int runs = 15;
constexpr double targetMilliseconds = 50;

} // namespace

int main() {
  char folderTemplate[] = "/tmp/talvo-bench-XXXXXX";
  // g_mkdtemp replaces the Xs in place, so the template has to be a writable array.
  const std::filesystem::path folder = g_mkdtemp(folderTemplate);
  SavedPageDiskStore disk{.customDirectory = folder / "SavedPages"};
  std::filesystem::create_directories(disk.filesDirectory());
  std::vector<SavedPageRecord> pages;
  for (int i = 0; i < entryCount; ++i) {
    const auto id = foundation::UUID::random();
    pages.push_back({id, "A saved page with a title of ordinary length " + std::to_string(i),
                     *foundation::URL::parse("https://news.example/articles/" + std::to_string(i) + "?ref=front"),
                     SavedPageRecord::archiveFileName(id), foundation::Date(1.7e9 + i)});
    (void)runtime::writeFileAtomically(disk.filesDirectory() / pages.back().localFileName, "x");
  }
  (void)runtime::writeFileAtomically(disk.indexPath(), SavedPageIndexDocument::encode(pages));

  std::vector<double> times;
  std::size_t loaded = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // Only the last run's count is kept; printed beside entryCount, it shows up an incomplete
    // load.
    loaded = disk.loadIndex().size();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With 15 sorted runs this is index 7, with seven times on either side.
  const double median = times[times.size() / 2];
  std::printf("index of %d entries: %zu loaded, median %.1f ms, worst %.1f ms (target < %.0f ms): %s\n", entryCount,
              loaded, median, times.back(), targetMilliseconds, median < targetMilliseconds ? "met" : "MISSED");
  std::filesystem::remove_all(folder);
  return 0;
}
