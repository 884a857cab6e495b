/*
 * Lists the text entries of a ZIP archive, unpacks a chosen one into a cache folder and streams
 * its text from there. An ArchiveTextEntry from the listing carries the index and declared size
 * that extraction later relies on, so it belongs with the archive it was listed from. Each
 * operation opens the archive anew; what calls share is the cache folder on disk. There a file
 * appears under its final name only once complete, and the least recently used ones are removed
 * when the folder outgrows its limit.
 */
#include "reader/formats/ZipTextArchive.h"

#include "foundation/AsciiText.h"
#include "reader/formats/ArchiveEntryName.h"
#include "runtime/AppFolders.h"
#include "runtime/GLibOwnership.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace reader {
namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// The handle's deleter is zip_discard, which closes the archive without writing anything back.
std::expected<Archive, ReaderLoadError> openArchive(const std::filesystem::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string first, because zip_error_fini frees the text that zip_error_strerror
    // returned.
    std::string detail = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(ReaderLoadError::archiveLibrary(std::move(detail)));
  }
  return Archive(archive, zip_discard);
}

// Archives made on Unix keep the file mode in the upper 16 bits: attributes 0xA1FF0000 give
// 0xA1FF, octal 120777, whose type bits are S_IFLNK. Unreadable attributes count as no link.
bool isSymbolicLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Always 64 hex digits, so a key of any length, with slashes or line breaks in it, becomes a valid
// file name.
std::string sha256Hex(std::string_view bytes) {
  return runtime::GLibText(g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                                       bytes.size()))
      .str();
}

// Takes its reason from errno, so nothing that may change errno should run between the failed call
// and this one.
ReaderLoadError fileSystemError(const char* what) {
  return ReaderLoadError::ofFile(runtime::FileError::ioFailure, std::string(what) + ": " + std::strerror(errno));
}

// None for a missing file, a directory or a failed stat; an empty optional equals no number, so
// callers can compare the result with an expected size directly.
std::optional<std::uintmax_t> regularFileSize(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

// Moves into place only when nothing is there: a concurrent extraction of the
// same entry may have won the race.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS mean that the file system or the kernel lacks the operation. Any other
  // errno, EEXIST above all, is left for the caller to examine.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: link then unlink gives the same promise.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Writes the entry's bytes to fd, which the caller opened and closes. On failure a partial file
// stays behind for the caller to remove.
std::expected<void, ReaderLoadError> extractInto(const ArchiveTextEntry& entry,
                                                 const std::filesystem::path& archivePath, int fd) {
  auto archive = openArchive(archivePath);
  if (!archive) return std::unexpected(archive.error());
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  // The archive may have changed since it was listed. A count of -1 is refused here too, as every
  // index from 0 up exceeds it.
  if (entry.index < 0 || entry.index >= count)
    return std::unexpected(ReaderLoadError::of(ReaderDocumentError::invalidArchive));
  zip_file_t* file = zip_fopen_index(archive->get(), static_cast<zip_uint64_t>(entry.index), 0);
  if (!file) return std::unexpected(ReaderLoadError::archiveLibrary(zip_strerror(archive->get())));
  // Declared after the archive and so destroyed before it: the entry is closed while its archive
  // is still open.
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> open(file, zip_fclose);
  std::vector<char> buffer(ZipTextArchive::extractionBufferBytes);
  std::uint64_t written = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(ReaderLoadError::archiveLibrary(zip_file_strerror(file)));
    if (n == 0) break;
    written += static_cast<std::uint64_t>(n);
    // More than declared is wrong already; do not let it fill the disk.
    if (written > entry.size) return std::unexpected(ReaderLoadError::of(ReaderDocumentError::invalidArchive));
    // write may take fewer bytes than offered: of 1000 bytes with 600 taken, the next round offers
    // 400 from offset 600.
    for (zip_int64_t done = 0; done < n;) {
      const auto w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(fileSystemError("write"));
      }
      done += w;
    }
  }
  // The content has to reach the disk before the caller gives the file its final name, or a crash
  // could leave a damaged file there.
  if (::fsync(fd) != 0) return std::unexpected(fileSystemError("fsync"));
  return {};
}

} // namespace

// Display names of the EPUB entries, which entries() does not report on. An archive that cannot be
// opened or has too many entries gives an empty list, not an error.
std::vector<std::string> ZipTextArchive::leftOutBooks(const std::filesystem::path& path) {
  std::vector<std::string> books;
  auto archive = openArchive(path);
  if (!archive) return books;
  zip_t* za = archive->get();
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0 || count > maximumEntries) return books;
  // The views point into memory the archive owns, so it must stay open while they are used. A
  // missing name is kept as an empty one, so positions still match entry indices.
  std::vector<std::string_view> rawNames;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    rawNames.emplace_back(raw ? raw : "");
  }
  const auto nameEncoding = detectedZipNameEncoding(rawNames);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const std::string name = decodeZipEntryName(rawNames[static_cast<std::size_t>(i)], nameEncoding, [&] {
      const char* own = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
      return std::string(own ? own : "");
    });
    if (name.empty() || name.back() == '/' || !foundation::asciiLowercased(name).ends_with(".epub")) continue;
    books.push_back(archiveEntryDisplayName(name));
  }
  return books;
}

std::expected<std::vector<ArchiveTextEntry>, ReaderLoadError>
ZipTextArchive::entries(const std::filesystem::path& path) {
  auto archive = openArchive(path);
  if (!archive) return std::unexpected(archive.error());
  zip_t* za = archive->get();
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) return std::unexpected(ReaderLoadError::archiveLibrary(zip_strerror(za)));
  if (count > maximumEntries) return std::unexpected(ReaderLoadError::of(ReaderDocumentError::invalidArchive));
  std::vector<std::string_view> rawNames;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    rawNames.emplace_back(raw ? raw : "");
  }
  const auto nameEncoding = detectedZipNameEncoding(rawNames);
  std::vector<ArchiveTextEntry> list;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const std::string name = decodeZipEntryName(rawNames[static_cast<std::size_t>(i)], nameEncoding, [&] {
      const char* own = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
      return std::string(own ? own : "");
    });
    if (name.empty() || name.back() == '/' || isSymbolicLink(za, index) || !isTextEntryName(name)) continue;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(za, index, 0, &stat) != 0)
      return std::unexpected(ReaderLoadError::archiveLibrary(zip_strerror(za)));
    ArchiveTextEntry entry;
    // The position in the archive, not in this list: with a directory at 0 and a text at 1, the
    // only item has index 1.
    entry.index = i;
    entry.path = name;
    // An undeclared size becomes 0, and extraction then refuses the entry as soon as it yields a
    // byte.
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    if (stat.valid & ZIP_STAT_CRC) entry.checksum = stat.crc;
    list.push_back(std::move(entry));
  }
  if (list.empty()) return std::unexpected(ReaderLoadError::of(ReaderDocumentError::noTextEntries));
  return list;
}

std::filesystem::path ZipTextArchive::cacheDirectory() { return runtime::AppFolders::caches() / cacheFolderName; }

std::filesystem::path ZipTextArchive::cachePath(const ArchiveTextEntry& entry, const std::filesystem::path& archive) {
  std::string identity;
  if (auto key = ReaderDocument::sourceKey(archive, entry.cacheKey()))
    identity = std::move(*key);
  else
    identity = archive.lexically_normal().string() + "\n" + entry.cacheKey();
  return cacheDirectory() / (sha256Hex(identity) + ".txt");
}

std::expected<std::filesystem::path, ReaderLoadError>
ZipTextArchive::extractEntry(const ArchiveTextEntry& entry, const std::filesystem::path& archive) {
  if (entry.size > ReaderDocument::maximumTextBytes)
    return std::unexpected(ReaderLoadError::of(ReaderDocumentError::fileTooLarge));
  const auto target = cachePath(entry, archive);
  // A cached file counts as valid by its size alone.
  if (regularFileSize(target) == entry.size) {
    ::utimensat(AT_FDCWD, target.c_str(), nullptr, 0); // used now: trimmed last
    return target;
  }
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return std::unexpected(ReaderLoadError::ofFile(runtime::FileError::ioFailure, error.message()));
  // A leftover of the wrong size must go first, since the final move refuses to replace anything.
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) return std::unexpected(fileSystemError("unlink"));

  // Same folder as the target, so the move stays within one file system; the leading dot keeps
  // trimCache from deleting it.
  const auto temporary = target.parent_path() / (".extracting-" + foundation::UUID::random().uuidString() + ".txt");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(fileSystemError("open"));
  auto result = extractInto(entry, archive, fd);
  ::close(fd);
  // Catches entries shorter than declared, such as 80 bytes of 100; extractInto already stops
  // longer ones.
  if (result && regularFileSize(temporary) != entry.size)
    result = std::unexpected(ReaderLoadError::of(ReaderDocumentError::invalidArchive));
  if (result && !moveWithoutReplacing(temporary, target)) {
    // The same entry put in place by another extraction is what we wanted.
    if (errno != EEXIST || regularFileSize(target) != entry.size) result = std::unexpected(fileSystemError("rename"));
  }
  ::unlink(temporary.c_str());
  if (!result) return std::unexpected(result.error());
  trimCache(target.parent_path(), cacheLimitBytes, target);
  return target;
}

// Deletes the files with the oldest modification time until the folder fits. With a limit of 100
// and files of 60 (oldest), 50 and 30 (keep), the total of 140 falls to 80 after one removal. The
// kept file and unfinished ones count towards the total but are not deleted, so it can stay above
// the limit.
void ZipTextArchive::trimCache(const std::filesystem::path& folder, std::uintmax_t limit,
                               const std::filesystem::path& keep) {
  struct File {
    std::filesystem::path path;
    std::uintmax_t size;
    std::int64_t usedNanoseconds;
  };
  std::vector<File> files;
  std::uintmax_t total = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    total += size;
    // Extractions still being written are not ours to remove.
    if (it->path() == keep || it->path().filename().string().starts_with('.')) continue;
    files.push_back({it->path(), size, info.st_mtim.tv_sec * 1'000'000'000ll + info.st_mtim.tv_nsec});
  }
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.usedNanoseconds < b.usedNanoseconds; });
  for (const auto& file : files) {
    if (total <= limit) break;
    // A file that could not be deleted still counts, so the loop goes on to the next oldest.
    if (::unlink(file.path.c_str()) == 0) total -= file.size;
  }
}

std::unique_ptr<ReaderDocumentStream> ZipTextArchive::loadStream(std::filesystem::path archive, ArchiveTextEntry entry,
                                                                 ReaderDocumentStream::Handlers handlers) {
  return ReaderDocumentStream::run(
      [archive = std::move(archive),
       entry = std::move(entry)](const ReaderDocumentStream::Sink& sink) -> std::expected<void, ReaderLoadError> {
        auto file = extractEntry(entry, archive);
        if (!file) return std::unexpected(file.error());
        // Cancelling does not interrupt the extraction, but no text is produced after it; the
        // unpacked file stays cached for the next opening.
        if (sink.cancellable.isCancelled()) return {};
        return ReaderDocumentStream::produceFromFile(*file, archiveEntryDisplayName(entry.path), sink);
      },
      std::move(handlers));
}

} // namespace reader
