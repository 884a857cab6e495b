/*
 * Builds benchmark books with libzip from text made up in memory. writeBigEPUB draws a vocabulary
 * from a seeded generator and hands writeManyChapterEPUB a callback that makes each chapter body
 * from it. The writer gathers manifest, spine and navigation while it adds the chapters, so the
 * navigation document and the package come last, and the archive is written out at the close.
 */
#include "BigEPUBFixture.h"

#include <zip.h>

#include <random>
#include <string>
#include <vector>

namespace benchfixture {
namespace {

// Words made of random letters, so the file compresses about as a real book's does.
std::vector<std::string> vocabulary(std::mt19937& random) {
  std::vector<std::string> words;
  for (int w = 0; w < 3'000; ++w) {
    std::string word;
    // random() % 9 gives 0 to 8, so words have 2 to 10 letters.
    const auto length = 2 + random() % 9;
    for (std::size_t c = 0; c < length; ++c) word += static_cast<char>('a' + random() % 26);
    words.push_back(std::move(word));
  }
  return words;
}

std::string chapterBody(std::mt19937& random, const std::vector<std::string>& words, int number) {
  std::string body = "<h2>Section " + std::to_string(number) + "</h2>\n";
  while (body.size() < bigBookChapterBytes) {
    body += "<p class=\"text\">";
    for (int w = 0; w < 50; ++w) {
      body += words[random() % words.size()];
      body += w % 10 == 9 ? ". " : " ";
    }
    body += "</p>\n";
  }
  return body;
}

} // namespace

// The callback parameter hides the chapterBody function above, so the loop calls the caller's one.
void writeManyChapterEPUB(const std::filesystem::path& file, const std::string& title, int chapters,
                          const std::function<std::string(int)>& chapterBody) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  std::vector<std::string> keep; // libzip reads the buffers at close
  // One slot for each chapter and four for the fixed files: if keep grew, its strings would move,
  // and a short string holds its bytes inside the object libzip points to.
  keep.reserve(static_cast<std::size_t>(chapters) + 4);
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
  for (int c = 0; c < chapters; ++c) {
    const std::string id = "c" + std::to_string(c);
    // Hrefs are relative to OEBPS, where package and navigation lie, so only the entry name gets
    // that folder.
    const std::string name = "Text/" + id + ".xhtml";
    manifest += "<item id=\"" + id + "\" href=\"" + name + "\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    navigation += "<li><a href=\"" + name + "\">Part " + std::to_string(c + 1) + "</a></li>";
    add("OEBPS/" + name, "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + title +
                             "</title></head><body>" + chapterBody(c + 1) + "</body></html>");
  }
  add("OEBPS/nav.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                         "<body><nav epub:type=\"toc\"><ol>" +
                             navigation + "</ol></nav></body></html>");
  add("OEBPS/content.opf", "<package><metadata><dc:title>" + title + "</dc:title></metadata><manifest>" + manifest +
                               "</manifest><spine>" + spine + "</spine></package>");
  zip_close(zip);
}

void writeBigEPUB(const std::filesystem::path& file) {
  // The fixed seed and the order of draws, vocabulary first and then chapters in turn, give the
  // same text on each run.
  std::mt19937 random(2020);
  const auto words = vocabulary(random);
  writeManyChapterEPUB(file, "Big Book", bigBookChapters,
                       [&](int number) { return chapterBody(random, words, number); });
}

} // namespace benchfixture
