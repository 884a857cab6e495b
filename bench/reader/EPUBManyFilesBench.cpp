// Times opening an EPUB of 2,000 files: 1,996 chapters, the navigation
// document naming each, the package, the container and the mimetype
// (target < 2 s).
//   reader-epub-files-bench [FOLDER]   (the book is written there, default /tmp)
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/formats/epub/EPUBDocumentLoader.h"

namespace {

constexpr int files = 2'000;
constexpr int runs = 3;

void writeBook(const std::filesystem::path& file) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  std::vector<std::string> keep; // libzip reads the buffers at close
  keep.reserve(files + 4);
  const auto add = [&](const std::string& name, std::string bytes) {
    keep.push_back(std::move(bytes));
    zip_file_add(zip, name.c_str(), zip_source_buffer(zip, keep.back().data(), keep.back().size(), 0), 0);
  };
  add("mimetype", "application/epub+zip");
  add("META-INF/container.xml",
      "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>");
  std::string manifest =
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>";
  std::string spine;
  std::string navigation;
  const int chapters = files - 4; // mimetype, container, package and navigation make the rest
  for (int c = 0; c < chapters; ++c) {
    const std::string id = "c" + std::to_string(c);
    const std::string name = "Text/" + id + ".xhtml";
    manifest += "<item id=\"" + id + "\" href=\"" + name + "\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    navigation += "<li><a href=\"" + name + "\">Part " + std::to_string(c + 1) + "</a></li>";
    std::string body = "<h2>Section " + std::to_string(c + 1) + "</h2>";
    for (int p = 0; p < 12; ++p)
      body += "<p>The harbour lay quiet in the morning light, and the boats came in with their nets.</p>";
    add("OEBPS/" + name, "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Book"
                         "</title></head><body>" +
                             body + "</body></html>");
  }
  add("OEBPS/nav.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                         "<body><nav epub:type=\"toc\"><ol>" +
                             navigation + "</ol></nav></body></html>");
  add("OEBPS/content.opf", "<package><metadata><dc:title>Many Files</dc:title></metadata><manifest>" + manifest +
                               "</manifest><spine>" + spine + "</spine></package>");
  zip_close(zip);
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  const auto file = folder / "talvo-epub-files-bench.epub";
  writeBook(file);
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, nullptr);
  std::printf("book: %.1f MiB on disk, %lld files\n",
              static_cast<double>(std::filesystem::file_size(file)) / 1'048'576.0,
              static_cast<long long>(zip ? zip_get_num_entries(zip, 0) : 0));
  if (zip) zip_discard(zip);
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto document = reader::EPUBDocumentLoader::loadDocument(file, "fallback");
    best = std::min(best, seconds(start));
    if (run == 0) {
      if (!document) {
        std::printf("load failed: %s\n", document.error().raw().c_str());
        return 1;
      }
      std::printf("loaded: %zu chapters, %zu chunks; last chapter \"%s\"\n", document->chapters.size(),
                  document->chunks.size(), document->chapters.back().title.c_str());
    }
  }
  std::printf("open a book of %d files: %.3f s (target < 2 s)\n", files, best);
  if (!std::getenv("KEEP")) std::filesystem::remove(file);
  return 0;
}
