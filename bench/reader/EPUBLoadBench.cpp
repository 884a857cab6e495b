// Times loading a 300-chapter EPUB of about 20 MiB with 40 images, against
// libzip extracting every entry of the same file in the same run (the ratio
// is the loader's overhead over reading the archive), and converting one
// 2 MiB chapter.
//   reader-epub-bench [FOLDER]   (the book is written there, default /tmp)
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "reader/formats/epub/EPUBChapterContent.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"

namespace {

constexpr int chapterCount = 300;
constexpr int imageCount = 40;
// 300 chapters of this size make 18.6 MB of markup; 40 images of 100,000 bytes bring the book to
// about 22.6 MB before compression.
constexpr std::size_t chapterMarkupBytes = 62'000;
constexpr std::size_t imageBytes = 100'000;
constexpr int runs = 3;

std::string paragraphs(std::mt19937& random, std::size_t bytes) {
  // The draw below takes an index modulo 16, so the list has to keep 16 words.
  static const char* words[] = {"harbour", "morning", "the",  "boats", "came",  "in",    "with",   "nets",
                                "and",     "gulls",   "over", "quiet", "water", "light", "across", "stone"};
  std::string out;
  while (out.size() < bytes) {
    out += "<p class=\"body\">";
    for (int w = 0; w < 60; ++w) {
      out += words[random() % 16];
      out += w % 12 == 11 ? ". " : " ";
    }
    // Each paragraph ends with named entities, so the conversion has characters to replace as well
    // as tags to strip. The size is checked only between paragraphs, so the last one is whole and
    // may pass the limit.
    out += "&ldquo;Yes,&rdquo; she said&hellip;</p>\n";
  }
  return out;
}

// Only the start is a real PNG: signature, IHDR and the two sides. Random bytes fill the rest, so
// the size can be read from it but no picture decoded.
std::string pngOf(std::mt19937& random, int width, int height) {
  // The length of 16 is given because the literal holds zero bytes; without it the string would
  // stop after the first 8.
  std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  // PNG stores the sides as four bytes, highest first: 800 is 0x0320 and becomes 00 00 03 20.
  for (const int side : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((side >> shift) & 0xFF);
  while (png.size() < imageBytes) png += static_cast<char>(random()); // incompressible body
  return png;
}

// The seed is fixed, so the content is the same on each run. This book has no navigation document,
// so its load time includes no reading of one.
void writeBook(const std::filesystem::path& file) {
  std::mt19937 random(7);
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  std::vector<std::string> keep; // libzip reads the buffers at close
  const auto add = [&](const std::string& name, std::string bytes) {
    keep.push_back(std::move(bytes));
    zip_file_add(zip, name.c_str(), zip_source_buffer(zip, keep.back().data(), keep.back().size(), 0), 0);
  };
  // Has to come before the first add: libzip holds pointers into these strings, and a growing
  // vector would move them, short ones together with their bytes.
  keep.reserve(chapterCount + imageCount + 4);
  add("mimetype", "application/epub+zip");
  add("META-INF/container.xml",
      "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>");
  std::string manifest;
  std::string spine;
  for (int c = 0; c < chapterCount; ++c) {
    const std::string name = "Text/ch" + std::to_string(c) + ".xhtml";
    manifest += "<item id=\"c" + std::to_string(c) + "\" href=\"" + name + "\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"c" + std::to_string(c) + "\"/>";
    std::string body = "<h1>Chapter " + std::to_string(c + 1) + "</h1>" + paragraphs(random, chapterMarkupBytes);
    if (c % (chapterCount / imageCount) == 0)
      body +=
          "<p><img src=\"../Images/i" + std::to_string(c / (chapterCount / imageCount)) + ".png\" alt=\"plate\"/></p>";
    add("OEBPS/" + name, "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>C</title>"
                         "</head><body>" +
                             body + "</body></html>");
  }
  for (int i = 0; i < imageCount; ++i) add("OEBPS/Images/i" + std::to_string(i) + ".png", pngOf(random, 800, 600));
  // Added after the chapters because manifest and spine are complete only then.
  add("OEBPS/content.opf", "<package><metadata><dc:title>Benchmark Book</dc:title></metadata><manifest>" + manifest +
                               "</manifest><spine>" + spine + "</spine></package>");
  zip_close(zip);
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Every entry read through libzip, nothing else done with it.
double extractAll(const std::filesystem::path& file, std::size_t& total) {
  const auto start = std::chrono::steady_clock::now();
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
  total = 0;
  char buffer[16'384];
  // A file that cannot be opened skips the loop and leaves the total at 0; an entry that cannot be
  // opened is passed over.
  for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
    zip_file_t* entry = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    // zip_fread gives 0 at the end of an entry and -1 on an error, and both end the loop.
    for (zip_int64_t got = 0; entry && (got = zip_fread(entry, buffer, sizeof buffer)) > 0;)
      total += static_cast<std::size_t>(got);
    if (entry) zip_fclose(entry);
  }
  // Closes the archive without writing anything back.
  if (zip) zip_discard(zip);
  return seconds(start);
}

} // namespace

int main(int argc, char** argv) {
  // The default folder follows the environment, such as TMPDIR, before it falls back to /tmp.
  const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  const auto file = folder / "talvo-epub-bench.epub";
  writeBook(file);
  std::printf("book: %.1f MiB on disk, %d chapters, %d images\n",
              static_cast<double>(std::filesystem::file_size(file)) / 1'048'576.0, chapterCount, imageCount);

  // The lowest of the three runs counts, since other work on the machine can only add time. The
  // two minima may come from different rounds.
  double bestLoad = 1e9;
  double bestExtract = 1e9;
  for (int run = 0; run < runs; ++run) {
    std::size_t extracted = 0;
    bestExtract = std::min(bestExtract, extractAll(file, extracted));
    const auto start = std::chrono::steady_clock::now();
    const auto document = reader::EPUBDocumentLoader::loadDocument(file, "fallback");
    // The clock is read while the document is still alive, so freeing it at the end of the round
    // is not timed.
    bestLoad = std::min(bestLoad, seconds(start));
    if (run == 0) {
      if (!document) {
        std::printf("load failed: %s\n", document.error().raw().c_str());
        return 1;
      }
      std::size_t images = 0;
      for (const auto& list : document->inlineImagesByChunk) images += list.size();
      std::printf("loaded: %zu chapters, %zu chunks, %zu images; extracted %.1f MiB\n", document->chapters.size(),
                  document->chunks.size(), images, static_cast<double>(extracted) / 1'048'576.0);
    }
  }
  std::printf("load the book: %.3f s (target < 2 s on 2 cores)\n", bestLoad);
  std::printf("libzip extracting every entry: %.3f s; ratio %.1f\n", bestExtract, bestLoad / bestExtract);

  std::mt19937 random(11);
  // 2,097,000 is 152 bytes short of 2 MiB. The chapter is converted straight from memory, so no
  // archive reading is in this time.
  const std::string chapter = "<html><body>" + paragraphs(random, 2'097'000) + "</body></html>";
  double bestChapter = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto content = reader::epubChapterContent(chapter, "chapter");
    bestChapter = std::min(bestChapter, seconds(start));
    // An empty result ends the run as failed, so a conversion that yields nothing cannot pass for
    // a fast one.
    if (content.text.empty()) return 1;
  }
  std::printf("convert one %.1f MiB chapter: %.3f s (target < 0.2 s)\n",
              static_cast<double>(chapter.size()) / 1'048'576.0, bestChapter);
  // KEEP only has to be set; even an empty value leaves the book on disk.
  if (!std::getenv("KEEP")) std::filesystem::remove(file);
  return 0;
}
