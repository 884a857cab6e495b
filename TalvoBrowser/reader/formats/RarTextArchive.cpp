#include "reader/formats/RarTextArchive.h"

#include "reader/formats/ArchiveEntryName.h"

#include <set>

namespace reader {
namespace {

ReaderLoadError invalid() { return ReaderLoadError::of(ReaderDocumentError::invalidArchive); }

} // namespace

std::expected<std::vector<ArchiveTextEntry>, ReaderLoadError> RarTextArchive::entries(const std::filesystem::path& path,
                                                                                      const RarArchiveOpener& opener) {
  auto archive = opener(path);
  if (!archive) return std::unexpected(archive.error());
  auto records = (*archive)->records();
  if (!records) return std::unexpected(records.error());
  if (records->size() > maximumRecords) return std::unexpected(invalid());
  std::set<std::string> seen;
  std::vector<ArchiveTextEntry> list;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const auto& record = (*records)[i];
    if (record.isDirectory) continue;
    // Extraction finds an entry by its name, so two files may not share one.
    const std::string name = record.name.value_or("");
    if (!seen.insert(name).second) return std::unexpected(invalid());
    if (record.size >= 0 && record.name && isTextEntryName(name)) {
      ArchiveTextEntry entry;
      entry.index = static_cast<std::int64_t>(i);
      entry.path = name;
      entry.size = static_cast<std::uint64_t>(record.size);
      list.push_back(std::move(entry));
    }
  }
  if (list.empty()) return std::unexpected(ReaderLoadError::of(ReaderDocumentError::noTextEntries));
  return list;
}

std::expected<std::unique_ptr<RarArchive>, ReaderLoadError> RarTextArchive::openEntry(const ArchiveTextEntry& entry,
                                                                                      const std::filesystem::path& path,
                                                                                      const RarArchiveOpener& opener) {
  auto archive = opener(path);
  if (!archive) return std::unexpected(archive.error());
  auto records = (*archive)->records();
  if (!records) return std::unexpected(records.error());
  if (records->size() > maximumRecords) return std::unexpected(invalid());
  if (entry.index < 0 || static_cast<std::size_t>(entry.index) >= records->size()) return std::unexpected(invalid());
  const auto& record = (*records)[static_cast<std::size_t>(entry.index)];
  if (!record.name || *record.name != entry.path) return std::unexpected(invalid());
  std::size_t sameName = 0;
  for (const auto& other : *records)
    if (other.name == record.name) ++sameName;
  if (sameName != 1 || record.isDirectory) return std::unexpected(invalid());
  if (record.size < 0 || static_cast<std::uint64_t>(record.size) > ReaderDocument::maximumTextBytes)
    return std::unexpected(invalid());
  return std::move(*archive);
}

std::expected<std::string, ReaderLoadError> RarTextArchive::extractEntryData(const ArchiveTextEntry& entry,
                                                                             RarArchive& archive) {
  std::string buffer;
  buffer.reserve(std::min<std::uint64_t>(entry.size, ReaderDocument::maximumTextBytes));
  bool tooLarge = false;
  auto result = archive.extract(entry.path, [&](std::string_view piece) {
    if (buffer.size() + piece.size() > ReaderDocument::maximumTextBytes) {
      tooLarge = true;
      return false;
    }
    buffer.append(piece);
    return true;
  });
  if (tooLarge) return std::unexpected(ReaderLoadError::of(ReaderDocumentError::fileTooLarge));
  if (!result) return std::unexpected(result.error());
  return buffer;
}

std::unique_ptr<ReaderDocumentStream> RarTextArchive::loadStream(std::filesystem::path archive, ArchiveTextEntry entry,
                                                                 ReaderDocumentStream::Handlers handlers,
                                                                 RarArchiveOpener opener) {
  return ReaderDocumentStream::run(
      [archive = std::move(archive), entry = std::move(entry),
       opener = std::move(opener)](const ReaderDocumentStream::Sink& sink) -> std::expected<void, ReaderLoadError> {
        auto opened = openEntry(entry, archive, opener);
        if (!opened) return std::unexpected(opened.error());
        auto bytes = extractEntryData(entry, **opened);
        if (!bytes) return std::unexpected(bytes.error());
        opened->reset();
        if (sink.cancellable.isCancelled()) return {};
        auto result = ReaderDocumentStream::produceFromData(std::move(*bytes), archiveEntryDisplayName(entry.path),
                                                            ReaderDocument::sourceKey(archive, entry.cacheKey()), sink);
        if (!result && result.error().kind == ReaderLoadError::Kind::cancelled) return {};
        return result;
      },
      std::move(handlers));
}

} // namespace reader
