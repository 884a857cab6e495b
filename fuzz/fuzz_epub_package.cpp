// libFuzzer harness for the EPUB package reader: the input is read as
// META-INF/container.xml and as the OPF package document, then loaded as the
// package of a small book built around it. Aborts on a broken promise:
// - a package path is normalized and ends in ".opf";
// - the title is trimmed; every resolved reference stays inside the archive;
// - a cover picture is a manifest item, and its path stays inside the archive;
// - a loaded document has chunks and chapters in order, one image list per
//   chunk matching its placeholders, and at most 40 images.
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reader/formats/epub/EPUBDocumentLoader.h"
#include "reader/text/Unicode.h"

// The do/while(0) makes a check one statement, so it can be the unbraced body of a loop, as in the
// chapter order check. Unlike assert, it stays active when NDEBUG is defined.
#define EPUB_FUZZ_CHECK(condition, message)                \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

// The counting loop moves on 3 bytes after each match, so it relies on this string being three
// bytes long, as U+FFFC is in UTF-8.
const std::string placeholder(reader::objectReplacementCharacter);

// Writes a ZIP into a growable memory source, then reads that source back as a string. The
// container always points at OEBPS/content.opf, so the fuzzed package is the one the loader is
// sent to.
std::string bookAround(std::string_view opf) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  // Closing the archive drops its own reference to the source. This extra one keeps the written
  // bytes readable afterwards, and the zip_source_free near the end gives it back.
  zip_source_keep(source);
  static const std::string container =
      "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>";
  static const std::string chapter =
      "<html><body><h1>One</h1><p>Text <img src=\"a.png\" alt=\"alt\"/></p></body></html>";
  // The length is given because the bytes contain zeros: built from the literal alone, the string
  // would end after 8 of its 24 bytes.
  static const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x02\0\0\0\x03", 24);
  // Both chapters hold the same markup, but "a.png" exists only beside c1.xhtml. From OEBPS/Text/
  // the same reference points at a file the archive lacks, so a spine can reach both a present and
  // an absent picture.
  const std::pair<const char*, std::string_view> entries[] = {{"META-INF/container.xml", container},
                                                              {"OEBPS/content.opf", opf},
                                                              {"OEBPS/c1.xhtml", chapter},
                                                              {"OEBPS/a.png", png},
                                                              {"OEBPS/Text/c2.xhtml", chapter}};
  for (const auto& [name, bytes] : entries) {
    // The final 0 leaves the buffers owned by this function. libzip reads them only when the
    // archive is closed, so they must stay alive until then.
    const auto index = zip_file_add(zip, name, zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
    zip_set_file_compression(zip, index, ZIP_CM_STORE, 0); // stored: the inputs run faster
  }
  zip_close(zip);
  zip_stat_t stat;
  zip_source_stat(source, &stat);
  zip_source_open(source);
  std::string out(stat.size, '\0');
  zip_source_read(source, out.data(), stat.size);
  zip_source_close(source);
  zip_source_free(source);
  zip_error_fini(&error);
  return out;
}

// No path is a valid answer, since a reference may be refused; only a path that was returned has
// to keep the rules.
void checkResolved(const std::optional<std::string>& path) {
  if (!path) return;
  EPUB_FUZZ_CHECK(!path->empty() && path->front() != '/' && path->back() != '/', "resolved path not normalized");
  EPUB_FUZZ_CHECK(path->find('\\') == std::string::npos, "backslash in a resolved path");
  EPUB_FUZZ_CHECK(path->find("//") == std::string::npos, "empty piece in a resolved path");
  // Covers ".." as the whole path, at the start ("../a"), in the middle ("a/../b") and at the end
  // ("a/.."). A name that merely begins with dots, such as "..a", passes.
  EPUB_FUZZ_CHECK(*path != ".." && !path->starts_with("../") && path->find("/../") == std::string::npos &&
                      !path->ends_with("/.."),
                  "resolved path climbs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto path = reader::epubPackagePath(input)) {
    EPUB_FUZZ_CHECK(path->ends_with(".opf"), "package path without .opf");
    // Normalizing a second time must change nothing.
    EPUB_FUZZ_CHECK(*path == reader::normalizedArchivePath(*path), "package path not normalized");
  }
  const auto package = reader::parseEPUBPackage(input, "OEBPS/content.opf");
  if (package) {
    EPUB_FUZZ_CHECK(!package->manifest.empty() && !package->spine.empty(), "empty manifest or spine accepted");
    EPUB_FUZZ_CHECK(reader::text::trimWhitespace(package->title) == package->title, "title not trimmed");
    for (const auto& [id, item] : package->manifest)
      checkResolved(reader::resolveEPUBPath(item.href, "OEBPS/content.opf"));
    EPUB_FUZZ_CHECK(!package->coverImageID || package->manifest.contains(*package->coverImageID),
                    "cover picture not in the manifest");
    checkResolved(reader::epubCoverImagePath(*package));
  }
  // Here the whole input is a reference from a chapter two folders deep: two ".." steps reach the
  // archive root, and a third would climb above it.
  checkResolved(reader::resolveEPUBPath(input, "OEBPS/Text/c1.xhtml"));

  const std::string book = bookAround(input);
  auto archive = reader::EPUBArchive::openBytes(book);
  if (!archive) return 0;
  const auto document = reader::EPUBDocumentLoader::loadDocument(*archive, "Fallback");
  if (!document) return 0;
  EPUB_FUZZ_CHECK(!document->chunks.empty() && !document->chapters.empty(), "empty document");
  EPUB_FUZZ_CHECK(document->chapters.front().chunkIndex == 0, "first chapter not at chunk 0");
  // Must come before the chunk loop, which indexes the image lists by chunk number.
  EPUB_FUZZ_CHECK(document->inlineImagesByChunk.size() == document->chunks.size(), "image lists not per chunk");
  // The comparison is strict, so chapters at chunks 0, 3, 3 abort as well as ones that go
  // backwards. A single chapter has nothing to compare.
  for (std::size_t k = 1; k < document->chapters.size(); ++k)
    EPUB_FUZZ_CHECK(document->chapters[k - 1].chunkIndex < document->chapters[k].chunkIndex, "chapters out of order");
  std::size_t images = 0;
  for (std::size_t c = 0; c < document->chunks.size(); ++c) {
    std::size_t placeholders = 0;
    const auto& chunk = document->chunks[c];
    // Stepping past the match counts neighbours separately: one letter and two placeholders match
    // at 1 and 4, then the search from 7, the end, finds nothing.
    for (auto at = chunk.find(placeholder); at != std::string::npos; at = chunk.find(placeholder, at + 3))
      ++placeholders;
    EPUB_FUZZ_CHECK(placeholders == document->inlineImagesByChunk[c].size(), "placeholders and images differ");
    images += placeholders;
  }
  // The limit is for the whole book, not for a chunk: 25 images in one chunk and 16 in another
  // make 41 and abort.
  EPUB_FUZZ_CHECK(images <= 40, "more than 40 images");
  EPUB_FUZZ_CHECK(!document->title.empty(), "blank book title");
  return 0;
}
