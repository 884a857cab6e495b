#pragma once
// An EPUB opened as a ZIP archive (libzip): its file entries by normalized
// path, and entry reads that stream and stop as soon as a byte cap is passed.
// A declared size is never trusted. One handle per load; not shared between
// threads.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "reader/formats/ReaderDocument.h"

typedef struct zip zip_t;

namespace reader {

// What libzip reported, passed on unchanged (its code and text, for logs).
struct EPUBArchiveError {
  int zipError = 0;
  std::string message;
  bool operator==(const EPUBArchiveError&) const = default;
};

// Why an EPUB did not load: one of the document errors, or the archive's own.
struct EPUBLoadFailure {
  std::variant<ReaderDocumentError, EPUBArchiveError> reason;

  // The archive's own errors are shown as a damaged archive.
  std::string_view localizationKey() const;
  std::string localizedDescription() const;
  std::string raw() const;
  bool operator==(const EPUBLoadFailure&) const = default;
};

template <class T>
using EPUBResult = std::expected<T, EPUBLoadFailure>;

inline std::unexpected<EPUBLoadFailure> epubFailure(ReaderDocumentError error) {
  return std::unexpected(EPUBLoadFailure{error});
}

struct EPUBEntry {
  std::uint64_t index = 0;        // libzip's index
  std::uint64_t declaredSize = 0; // uncompressed size as the archive declares it
};

// Backslashes become "/", then "/" is trimmed from both ends.
std::string normalizedArchivePath(std::string_view path);

// File entries only, by normalized path. Paths are text: a name stored in
// another Unicode normalization than the reference to it (a chapter stored as
// decomposed "é" and referred to as composed, as some zip tools write names)
// is the same path. Names that are not UTF-8 compare as bytes.
class EPUBEntryIndex {
public:
  using Entries = std::unordered_map<std::string, EPUBEntry>;
  using const_iterator = Entries::const_iterator;

  // Adds the entry, or replaces the one at an equal path.
  void insert(std::string_view path, EPUBEntry entry);
  // The entry at an equal path; end() when there is none.
  const_iterator find(std::string_view path) const;
  const_iterator begin() const { return entries.begin(); }
  const_iterator end() const { return entries.end(); }
  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }

  // What equal paths share: the normalized path, canonically composed.
  static std::string key(std::string_view path);

private:
  Entries entries;
};

class EPUBArchive {
public:
  // Real books hold a few thousand files; the byte limits of the loader
  // bound what they may expand to.
  static constexpr std::size_t maximumEntries = 10'000;
  static constexpr std::size_t readPieceBytes = 16'384;

  static EPUBResult<EPUBArchive> open(const std::filesystem::path& file);
  // The archive held in memory (the bytes must outlive the archive).
  static EPUBResult<EPUBArchive> openBytes(std::string_view bytes);

  // tooManyFiles past 10,000 entries (directories included).
  EPUBResult<EPUBEntryIndex> indexEntries() const;

  // The entry's bytes: invalidArchive when it is missing or declared over the
  // limit, fileTooLarge when it delivers more than the limit.
  EPUBResult<std::string> readEntry(std::string_view path, const EPUBEntryIndex& entries, std::uint64_t limit) const;

  // How a capped read ended.
  enum class CappedRead { complete, overLimit, failed };
  // Streams one entry into `out` and stops once more than `limit` bytes arrive.
  CappedRead readCapped(const EPUBEntry& entry, std::uint64_t limit, std::string& out,
                        EPUBArchiveError* error = nullptr) const;

private:
  explicit EPUBArchive(zip_t* archive);
  struct Close {
    void operator()(zip_t* archive) const;
  };
  std::unique_ptr<zip_t, Close> zip;
};

} // namespace reader
