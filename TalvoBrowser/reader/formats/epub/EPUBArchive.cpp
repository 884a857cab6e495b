/*
 * Opens a book's ZIP container through libzip, from a path or from bytes in memory, and reads its
 * files by normalized path. Callers open an archive, build the index from it, then pass that index
 * back with each path they want read. The index holds libzip positions, so it only fits the
 * archive it was built from. Insertion and lookup share one key function, which is what lets
 * differently written paths meet. Failures are returned as values holding a document error or
 * libzip's own code and text.
 */
#include "reader/formats/epub/EPUBArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <zip.h>

#include "language/AppLanguage.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

EPUBArchiveError archiveError(zip_error_t* error) { return {zip_error_code_zip(error), zip_error_strerror(error)}; }

EPUBArchiveError archiveError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The message is copied into the result here, because zip_error_fini may free the text behind
  // it.
  auto result = archiveError(&error);
  zip_error_fini(&error);
  return result;
}

// Unix archivers keep the file mode in the upper 16 bits of the attributes: 0xA1FF0000 >> 16 is
// 0xA1FF, a link. Attributes that cannot be read count as no link.
bool isSymbolicLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

} // namespace

std::string_view EPUBLoadFailure::localizationKey() const {
  if (const auto* error = std::get_if<ReaderDocumentError>(&reason)) return reader::localizationKey(*error);
  return reader::localizationKey(ReaderDocumentError::invalidArchive);
}

std::string EPUBLoadFailure::localizedDescription() const { return AppLanguage::localized(localizationKey()); }

// Untranslated text: a document error gives its localization key, an archive error something like
// "zip error 19: Not a zip archive".
std::string EPUBLoadFailure::raw() const {
  if (const auto* error = std::get_if<ReaderDocumentError>(&reason))
    return std::string(reader::localizationKey(*error));
  const auto& archive = std::get<EPUBArchiveError>(reason);
  return "zip error " + std::to_string(archive.zipError) + ": " + archive.message;
}

// For example "\OEBPS\ch1.xhtml" becomes "OEBPS/ch1.xhtml", and a path of slashes alone becomes
// empty. Doubled slashes and ".." inside the path stay as they are.
std::string normalizedArchivePath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  const auto first = out.find_first_not_of('/');
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of('/');
  return out.substr(first, last - first + 1);
}

std::string EPUBEntryIndex::key(std::string_view path) {
  auto normalized = normalizedArchivePath(path);
  if (!g_utf8_validate(normalized.data(), static_cast<gssize>(normalized.size()), nullptr)) return normalized;
  return text::canonicalComposed(normalized);
}

// Of two archive names with equal keys the later one wins, so the index can hold fewer entries
// than the archive.
void EPUBEntryIndex::insert(std::string_view path, EPUBEntry entry) { entries.insert_or_assign(key(path), entry); }

EPUBEntryIndex::const_iterator EPUBEntryIndex::find(std::string_view path) const { return entries.find(key(path)); }

// Discarding closes the archive without writing anything back, and releases the source it was
// opened from.
void EPUBArchive::Close::operator()(zip_t* archive) const { zip_discard(archive); }

EPUBArchive::EPUBArchive(zip_t* archive) : zip(archive) {}

EPUBResult<EPUBArchive> EPUBArchive::open(const std::filesystem::path& file) {
  // Opened without waiting, then checked: a FIFO in the book's place must not
  // hold the load until something writes to it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(EPUBLoadFailure{archiveError(errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN)});
  struct stat status;
  // The check uses the open descriptor, not the path, so it describes the very file that is read
  // afterwards.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::unexpected(EPUBLoadFailure{archiveError(ZIP_ER_OPEN)});
  }
  // Clears only the non-blocking flag and keeps the others.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int code = 0;
  // On success libzip owns the descriptor; on failure it is still ours to close.
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!archive) {
    ::close(fd);
    return std::unexpected(EPUBLoadFailure{archiveError(code)});
  }
  return EPUBArchive(archive);
}

EPUBResult<EPUBArchive> EPUBArchive::openBytes(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes, which stay the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    auto failure = archiveError(&error);
    zip_error_fini(&error);
    return std::unexpected(EPUBLoadFailure{failure});
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    // A failed open leaves the source with us; a successful one hands it to the archive.
    zip_source_free(source);
    auto failure = archiveError(&error);
    zip_error_fini(&error);
    return std::unexpected(EPUBLoadFailure{failure});
  }
  zip_error_fini(&error);
  return EPUBArchive(archive);
}

EPUBResult<EPUBEntryIndex> EPUBArchive::indexEntries() const {
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count < 0) return epubFailure(ReaderDocumentError::invalidArchive);
  // Checked before the loop, so an oversized archive costs no work per entry.
  if (static_cast<std::uint64_t>(count) > maximumEntries) return epubFailure(ReaderDocumentError::tooManyFiles);
  EPUBEntryIndex entries;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry without a readable name is skipped and does not fail the book.
    if (zip_stat_index(zip.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) continue;
    const std::string_view name = stat.name;
    if (name.ends_with('/') || isSymbolicLink(zip.get(), i)) continue;
    // An unknown size becomes 0 and passes the early check in readEntry; the cap in readCapped
    // still bounds the read.
    const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    entries.insert(name, EPUBEntry{i, size});
  }
  return entries;
}

EPUBArchive::CappedRead EPUBArchive::readCapped(const EPUBEntry& entry, std::uint64_t limit, std::string& out,
                                                EPUBArchiveError* error) const {
  out.clear();
  zip_file_t* file = zip_fopen_index(zip.get(), entry.index, 0);
  if (!file) {
    if (error) *error = archiveError(zip_get_error(zip.get()));
    return CappedRead::failed;
  }
  // Reserve what is declared, but never more than the cap allows.
  out.reserve(static_cast<std::size_t>(std::min(entry.declaredSize, limit)));
  char piece[readPieceBytes];
  CappedRead result = CappedRead::complete;
  for (;;) {
    const zip_int64_t got = zip_fread(file, piece, sizeof piece);
    if (got < 0) {
      if (error) *error = archiveError(zip_file_get_error(file));
      result = CappedRead::failed;
      break;
    }
    if (got == 0) break;
    // Tested before appending, so the output never exceeds the limit. With a limit of 20,000, a
    // full first piece of 16,384 fits and a full second one ends the read; exactly 20,000 bytes
    // are still complete.
    if (out.size() + static_cast<std::uint64_t>(got) > limit) {
      result = CappedRead::overLimit;
      break;
    }
    out.append(piece, static_cast<std::size_t>(got));
  }
  zip_fclose(file);
  // Callers never see a partial entry.
  if (result != CappedRead::complete) out.clear();
  return result;
}

EPUBResult<std::string> EPUBArchive::readEntry(std::string_view path, const EPUBEntryIndex& entries,
                                               std::uint64_t limit) const {
  const auto found = entries.find(path);
  if (found == entries.end()) return epubFailure(ReaderDocumentError::invalidArchive);
  // Refuses early, before anything is decompressed; an entry that declares too little is caught
  // during the read.
  if (found->second.declaredSize > limit) return epubFailure(ReaderDocumentError::invalidArchive);
  std::string bytes;
  EPUBArchiveError error;
  switch (readCapped(found->second, limit, bytes, &error)) {
  case CappedRead::complete: return bytes;
  case CappedRead::overLimit: return epubFailure(ReaderDocumentError::fileTooLarge);
  case CappedRead::failed: return std::unexpected(EPUBLoadFailure{error});
  }
  return epubFailure(ReaderDocumentError::invalidArchive);
}

} // namespace reader
