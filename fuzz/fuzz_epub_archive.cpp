// libFuzzer harness for books read from disk: the archive reader with its
// limits, then appending a chapter to whatever it read, in memory and from
// file to file. Aborts on a broken promise:
// - what is read stays within 1,000 entries and 64 MiB;
// - an append that succeeds gives an archive that reads back with "mimetype"
//   and one more chapter than before;
// - the file-to-file append writes the same entries as the one in memory.
#include "export/epub/TalvoEPUBWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

#define EPUB_FUZZ_CHECK(condition, message)                \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto entries = TalvoEPUBWriter::readArchiveEntries(bytes);
  if (!entries) return 0;
  std::size_t total = 0;
  for (const auto& [path, content] : *entries) total += content.size();
  EPUB_FUZZ_CHECK(entries->size() <= TalvoEPUBWriter::maximumEntries, "too many entries");
  EPUB_FUZZ_CHECK(total <= TalvoEPUBWriter::maximumBookBytes, "too many bytes");
  (void)TalvoEPUBWriter::packageTitle(entries->contains("EPUB/package.opf") ? entries->at("EPUB/package.opf") : "");
  const auto before = TalvoEPUBWriter::nextChapterNumber(*entries);
  const nembra::WebEPUBDocumentSnapshot page{"Fuzz", *foundation::URL::parse("https://example.org/"), {}};
  auto appended = TalvoEPUBWriter::appendChapter(*entries, page, "Chapter", {});
  // The same bytes as a book file, appended to a file beside it.
  const std::string book = "/tmp/fuzz-epub-archive-" + std::to_string(getpid()) + ".epub";
  const std::string target = book + ".appended";
  std::ofstream(book, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  auto streamed = TalvoEPUBWriter::appendChapterToFile(book, target, page, "Chapter", {});
  std::ifstream written(target, std::ios::binary);
  const std::string writtenBytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  std::remove(book.c_str());
  std::remove(target.c_str());
  if (streamed && appended) {
    auto streamedEntries = TalvoEPUBWriter::readArchiveEntries(writtenBytes);
    EPUB_FUZZ_CHECK(streamedEntries.has_value(), "book appended from file to file does not read back");
    EPUB_FUZZ_CHECK(*streamedEntries == *TalvoEPUBWriter::readArchiveEntries(*appended),
                    "the two appends wrote different books");
  }
  if (!appended) return 0;
  auto reread = TalvoEPUBWriter::readArchiveEntries(*appended);
  EPUB_FUZZ_CHECK(reread.has_value(), "appended book does not read back");
  EPUB_FUZZ_CHECK(reread->contains("mimetype"), "appended book lost its mimetype");
  EPUB_FUZZ_CHECK(before == INT64_MAX || TalvoEPUBWriter::nextChapterNumber(*reread) == before + 1,
                  "chapter not counted once");
  return 0;
}
