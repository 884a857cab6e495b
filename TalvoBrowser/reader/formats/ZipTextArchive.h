#pragma once
// ZIP books: their readable ".txt" entries, and one entry extracted into the
// "ReaderArchiveEntries" cache folder, from where it loads like a text file.
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/ReaderDocumentStream.h"
#include "reader/formats/ReaderLoadError.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace reader {

struct ZipTextArchive {
  static constexpr std::int64_t maximumEntries = 1000;
  static constexpr std::string_view cacheFolderName = "ReaderArchiveEntries";
  // Nothing purges the caches folder on Linux: extraction trims it to this.
  static constexpr std::uintmax_t cacheLimitBytes = 512ull * 1024 * 1024;
  static constexpr std::size_t extractionBufferBytes = 16'384;

  // Synchronous; run off the main thread.
  static std::expected<std::vector<ArchiveTextEntry>, ReaderLoadError> entries(const std::filesystem::path& archive);
  // The names of the EPUB books inside, which the listing leaves out (a book
  // is not read from inside another); none when the archive cannot be read.
  static std::vector<std::string> leftOutBooks(const std::filesystem::path& archive);
  // The cache file holding the entry's bytes, extracted when not there yet.
  static std::expected<std::filesystem::path, ReaderLoadError> extractEntry(const ArchiveTextEntry& entry,
                                                                            const std::filesystem::path& archive);
  static std::unique_ptr<ReaderDocumentStream> loadStream(std::filesystem::path archive, ArchiveTextEntry entry,
                                                          ReaderDocumentStream::Handlers handlers);

  static std::filesystem::path cacheDirectory();
  static std::filesystem::path cachePath(const ArchiveTextEntry& entry, const std::filesystem::path& archive);
  // Removes the least recently used files until the folder holds at most
  // `limit` bytes; `keep` is never removed.
  static void trimCache(const std::filesystem::path& folder, std::uintmax_t limit, const std::filesystem::path& keep);
};

} // namespace reader
