// libFuzzer harness for book archives from anywhere: the input (after a first
// byte that picks ZIP or RAR) is written as a book file, its readable entries
// listed and the first few extracted, as the bookshelf does. Aborts on a
// broken promise:
// - a listing holds at most the archive limit of entries, each with a path;
// - an extracted ZIP entry's cache file holds exactly its listed size;
// - an extracted RAR entry stays within the text limit.
#include "fuzz/FuzzCheck.h"
#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t extractedEntries = 3;

void checkEntryPath(const reader::ArchiveTextEntry& entry) {
  fuzzCheck(!entry.path.empty(), "an entry has a path");
}

void zipBook(const fs::path& book) {
  const auto entries = reader::ZipTextArchive::entries(book);
  if (!entries) return;
  fuzzCheck(entries->size() <= std::size_t(reader::ZipTextArchive::maximumEntries), "entries within the limit");
  for (std::size_t index = 0; index < entries->size() && index < extractedEntries; ++index) {
    const auto& entry = (*entries)[index];
    checkEntryPath(entry);
    const auto cached = reader::ZipTextArchive::extractEntry(entry, book);
    if (!cached) continue;
    std::error_code error;
    fuzzCheck(fs::file_size(*cached, error) == entry.size && !error, "extracted size is the listed size");
  }
  // Each run starts from an empty cache, as a fresh profile would.
  std::error_code error;
  fs::remove_all(reader::ZipTextArchive::cacheDirectory(), error);
}

void rarBook(const fs::path& book) {
  const auto entries = reader::RarTextArchive::entries(book);
  if (!entries) return;
  fuzzCheck(entries->size() <= reader::RarTextArchive::maximumRecords, "records within the limit");
  for (std::size_t index = 0; index < entries->size() && index < extractedEntries; ++index) {
    const auto& entry = (*entries)[index];
    checkEntryPath(entry);
    auto archive = reader::RarTextArchive::openEntry(entry, book);
    if (!archive) continue;
    const auto text = reader::RarTextArchive::extractEntryData(entry, **archive);
    if (text) fuzzCheck(text->size() <= reader::ReaderDocument::maximumTextBytes, "extracted text within the limit");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool rar = data[0] & 1;
  static const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / ("fuzz-book-archives-" + std::to_string(getpid()));
    fs::create_directories(made);
    return made;
  }();
  const fs::path book = folder / (rar ? "book.rar" : "book.zip");
  std::ofstream(book, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  if (rar)
    rarBook(book);
  else
    zipBook(book);
  return 0;
}
