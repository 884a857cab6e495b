#include "reader/formats/RarArchive.h"

#include "reader/formats/ArchiveEntryName.h"
#include "runtime/FileStorage.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace reader {
namespace {

// Enough for the signature and a main header with its flags.
constexpr std::size_t headBytes = 64;
constexpr std::size_t readBlockBytes = 64 * 1024;

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The name's stored bytes when libarchive cannot read it as text (a RAR 4
// name saved in the packer's legacy code page).
std::optional<std::string> undecodedName(archive_entry* entry) {
  if (archive_entry_pathname_utf8(entry)) return std::nullopt;
  const char* raw = archive_entry_pathname(entry);
  return raw ? std::optional<std::string>(raw) : std::nullopt;
}

// The entry's name: libarchive's UTF-8 reading, else its bytes in the
// encoding detected over the archive's names, as ZIP names are read.
std::optional<std::string> entryName(archive_entry* entry, std::optional<std::string_view> nameEncoding) {
  if (const char* name = archive_entry_pathname_utf8(entry)) return std::string(name);
  const auto raw = undecodedName(entry);
  if (!raw) return std::nullopt;
  auto name = decodeZipEntryName(*raw, nameEncoding, [] { return std::string(); });
  if (name.empty()) return std::nullopt;
  return name;
}

class LibarchiveRar final : public RarArchive {
public:
  explicit LibarchiveRar(std::filesystem::path path) : path(std::move(path)) {}

  std::expected<std::vector<RarFileRecord>, ReaderLoadError> records() override {
    auto reader = open();
    if (!reader) return std::unexpected(reader.error());
    std::vector<RarFileRecord> list;
    std::vector<std::optional<std::string>> undecoded;
    archive_entry* entry = nullptr;
    for (;;) {
      const int status = archive_read_next_header(reader->get(), &entry);
      if (status == ARCHIVE_EOF) break;
      if (status < ARCHIVE_WARN) return std::unexpected(libraryError(reader->get()));
      if (archive_entry_is_encrypted(entry))
        return std::unexpected(ReaderLoadError::of(ReaderDocumentError::invalidArchive));
      RarFileRecord record;
      if (const char* name = archive_entry_pathname_utf8(entry)) record.name = name;
      undecoded.push_back(undecodedName(entry));
      record.isDirectory = archive_entry_filetype(entry) == AE_IFDIR;
      record.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
      list.push_back(std::move(record));
      // More records than any book may hold: stop reading the listing.
      if (list.size() > recordListCap) break;
    }
    std::vector<std::string_view> rawNames;
    for (const auto& raw : undecoded)
      if (raw) rawNames.push_back(*raw);
    nameEncoding = detectedZipNameEncoding(rawNames);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!undecoded[i]) continue;
      if (auto name = decodeZipEntryName(*undecoded[i], nameEncoding, [] { return std::string(); }); !name.empty())
        list[i].name = std::move(name);
    }
    return list;
  }

  std::expected<void, ReaderLoadError> extract(const std::string& name,
                                               const std::function<bool(std::string_view)>& piece) override {
    auto reader = open();
    if (!reader) return std::unexpected(reader.error());
    archive_entry* entry = nullptr;
    for (;;) {
      const int status = archive_read_next_header(reader->get(), &entry);
      if (status == ARCHIVE_EOF) return std::unexpected(ReaderLoadError::of(ReaderDocumentError::invalidArchive));
      if (status < ARCHIVE_WARN) return std::unexpected(libraryError(reader->get()));
      if (entryName(entry, nameEncoding) == name && archive_entry_filetype(entry) != AE_IFDIR) break;
    }
    std::array<char, readBlockBytes> block{};
    // Warnings may repeat a read; a reader that only ever warns is given up on.
    int warningsInARow = 0;
    for (;;) {
      const la_ssize_t n = archive_read_data(reader->get(), block.data(), block.size());
      if (n == 0) return {};
      if (n < 0) {
        if (n < ARCHIVE_WARN || ++warningsInARow > maximumWarningsInARow)
          return std::unexpected(libraryError(reader->get()));
        continue;
      }
      warningsInARow = 0;
      if (!piece(std::string_view(block.data(), static_cast<std::size_t>(n)))) return {};
    }
  }

  static constexpr std::size_t recordListCap = 1001;
  static constexpr int maximumWarningsInARow = 8;

private:
  static ReaderLoadError libraryError(archive* reader) {
    const char* message = archive_error_string(reader);
    return ReaderLoadError::archiveLibrary(message ? message : "unknown error");
  }

  std::expected<ReadArchive, ReaderLoadError> open() {
    ReadArchive reader(archive_read_new(), archive_read_free);
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), readBlockBytes) < ARCHIVE_WARN)
      return std::unexpected(libraryError(reader.get()));
    return reader;
  }

  std::filesystem::path path;
  // Found over every name by records(), which extraction follows.
  std::optional<std::string_view> nameEncoding;
};

} // namespace

std::expected<std::unique_ptr<RarArchive>, ReaderLoadError> openRarArchive(const std::filesystem::path& path) {
  std::string head(headBytes, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return std::unexpected(
        ReaderLoadError::ofFile(errno == ENOENT ? runtime::FileError::notFound : runtime::FileError::ioFailure));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(ReaderLoadError::ofFile(runtime::FileError::notRegular));
  }
  const auto n = ::read(fd, head.data(), head.size());
  ::close(fd);
  head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const auto flags = rarArchiveFlags(head);
  if (flags.isRar && (flags.isSolid || flags.isVolume || flags.hasEncryptedHeaders))
    return std::unexpected(ReaderLoadError::of(ReaderDocumentError::invalidArchive));
  return std::make_unique<LibarchiveRar>(path);
}

} // namespace reader
