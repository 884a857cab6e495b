// Times opening an EPUB of 2,000 files: 1,996 chapters, the navigation
// document naming each, the package, the container and the mimetype
// (target < 2 s).
//   reader-epub-files-bench [FOLDER]   (the book is written there, default /tmp)
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BigEPUBFixture.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"

namespace {

constexpr int files = 2'000;
constexpr int runs = 3;

void writeBook(const std::filesystem::path& file) {
  // mimetype, container, package and navigation make the rest
  benchfixture::writeManyChapterEPUB(file, "Many Files", files - 4, [](int number) {
    // Twelve paragraphs of 89 bytes keep a chapter near 1 KB, about 2 MB of text in all, so the
    // number of files weighs more in the time than their size.
    std::string body = "<h2>Section " + std::to_string(number) + "</h2>";
    for (int p = 0; p < 12; ++p)
      body += "<p>The harbour lay quiet in the morning light, and the boats came in with their nets.</p>";
    return body;
  });
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  const auto file = folder / "talvo-epub-files-bench.epub";
  writeBook(file);
  // Counts the entries in the finished archive instead of trusting the constant. If it cannot be
  // opened, 0 is printed and the loader below reports its own error.
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, nullptr);
  std::printf("book: %.1f MiB on disk, %lld files\n",
              static_cast<double>(std::filesystem::file_size(file)) / 1'048'576.0,
              static_cast<long long>(zip ? zip_get_num_entries(zip, 0) : 0));
  // The handle is released before the timed runs start.
  if (zip) zip_discard(zip);
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto document = reader::EPUBDocumentLoader::loadDocument(file, "fallback");
    // The document is freed only at the end of the round, after the clock was read.
    best = std::min(best, seconds(start));
    if (run == 0) {
      if (!document) {
        std::printf("load failed: %s\n", document.error().raw().c_str());
        return 1;
      }
      // The navigation calls the last chapter Part 1996 and its own heading says Section 1996, so
      // the printed title shows which of them the loader took.
      std::printf("loaded: %zu chapters, %zu chunks; last chapter \"%s\"\n", document->chapters.size(),
                  document->chunks.size(), document->chapters.back().title.c_str());
    }
  }
  std::printf("open a book of %d files: %.3f s (target < 2 s)\n", files, best);
  if (!std::getenv("KEEP")) std::filesystem::remove(file);
  return 0;
}
