// Times opening a big EPUB (2,020 files, 35.7 MB of chapter XHTML, about
// 19 MB on disk): the time to the first pages (the loader's first partial
// document), to the whole book and to the library's check, and where the whole load's time goes
// (package and contents, reading the chapters from the archive, turning their
// markup into text, cutting the text into chunks).
//   reader-epub-big-book-bench [FOLDER]   (the book is written there, default /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BigEPUBFixture.h"
#include "reader/formats/epub/EPUBChapterContent.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"
#include "reader/formats/epub/EPUBNavigation.h"
#include "reader/formats/epub/EPUBPaths.h"

namespace {

constexpr int runs = 3;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Phases {
  double package = 0; // archive index, container, package, navigation
  double read = 0;
  double convert = 0;
  double split = 0;
};

// The whole load's steps one after another, each timed over the book.
Phases phasesOf(const std::filesystem::path& file) {
  Phases phases;
  auto start = Clock::now();
  auto archive = reader::EPUBArchive::open(file);
  auto entries = archive->indexEntries();
  auto package = reader::readEPUBPackage(*archive, *entries);
  const auto titles = reader::readEPUBNavigationTitles(*package, *archive, *entries);
  phases.package = seconds(start);
  for (const auto& idref : package->spine) {
    const auto path = reader::resolveEPUBPath(package->manifest.at(idref).href, package->packagePath);
    start = Clock::now();
    auto bytes = archive->readEntry(*path, *entries, reader::EPUBDocumentLoader::chapterBytes);
    phases.read += seconds(start);
    start = Clock::now();
    const auto content = reader::epubChapterContent(*bytes, "chapter");
    phases.convert += seconds(start);
    start = Clock::now();
    const auto chunks = reader::ReaderDocument::splitIntoChunks(content.text);
    phases.split += seconds(start);
  }
  return phases;
}

} // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  const auto file = folder / "talvo-epub-big-book-bench.epub";
  benchfixture::writeBigEPUB(file);
  std::printf("book: %.1f MB on disk, %d chapters\n", static_cast<double>(std::filesystem::file_size(file)) / 1e6,
              benchfixture::bigBookChapters);

  double bestFirst = 1e9;
  double bestWhole = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    double first = -1;
    std::size_t firstChunks = 0;
    const auto document = reader::EPUBDocumentLoader::streamDocument(file, "fallback", [&](const auto& partial) {
      if (first < 0) {
        first = seconds(start);
        firstChunks = partial.chunks.size();
      }
      return true;
    });
    const double whole = seconds(start);
    if (!document) {
      std::printf("load failed: %s\n", document.error().raw().c_str());
      return 1;
    }
    if (first < 0) first = whole;
    bestFirst = std::min(bestFirst, first);
    bestWhole = std::min(bestWhole, whole);
    if (run == 0)
      std::printf("loaded: %zu chapters, %zu chunks; first pages from %zu chunks\n", document->chapters.size(),
                  document->chunks.size(), firstChunks);
  }
  std::printf("open the big book, first pages: %.3f s (target < 0.3 s on 2 cores)\n", bestFirst);
  std::printf("open the big book, whole book decoded (on a worker): %.3f s\n", bestWhole);
  double bestCheck = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    if (!reader::EPUBDocumentLoader::loadOpening(file, "fallback")) return 1;
    bestCheck = std::min(bestCheck, seconds(start));
  }
  std::printf("the library's check of the big book (adding it to the shelf): %.3f s\n", bestCheck);
  const auto phases = phasesOf(file);
  std::printf("  package and contents %.3f s, reading chapters %.3f s, markup to text %.3f s, chunks %.3f s\n",
              phases.package, phases.read, phases.convert, phases.split);
  if (!std::getenv("KEEP")) std::filesystem::remove(file);
  return 0;
}
