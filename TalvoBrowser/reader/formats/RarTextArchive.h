#pragma once
// RAR books: their readable ".txt" entries, checked again when one is opened,
// and decompressed in memory (at most 32 MiB) straight into the loader.
#include "reader/formats/RarArchive.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/ReaderDocumentStream.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace reader {

struct RarTextArchive {
  static constexpr std::size_t maximumRecords = 1000;

  static std::expected<std::vector<ArchiveTextEntry>, ReaderLoadError>
  entries(const std::filesystem::path& archive, const RarArchiveOpener& opener = openRarArchive);
  // The archive, once the entry is found exactly as it was listed.
  static std::expected<std::unique_ptr<RarArchive>, ReaderLoadError>
  openEntry(const ArchiveTextEntry& entry, const std::filesystem::path& archive,
            const RarArchiveOpener& opener = openRarArchive);
  static std::expected<std::string, ReaderLoadError> extractEntryData(const ArchiveTextEntry& entry,
                                                                      RarArchive& archive);
  static std::unique_ptr<ReaderDocumentStream> loadStream(std::filesystem::path archive, ArchiveTextEntry entry,
                                                          ReaderDocumentStream::Handlers handlers,
                                                          RarArchiveOpener opener = openRarArchive);
};

} // namespace reader
