/*
 * Handles the files behind the bookshelf: where they lie, what they are called, whether they open
 * and which bytes they hold. The functions share no state; each works from a path, a text or a
 * ReaderBook, and those that can fail give back a ReaderLibraryFailure instead of throwing one.
 * Checking goes through validateBookFile, which chooses the test by format and passes EPUBs on to
 * validatedEPUBTitle. Titles and share names are cut at whole graphemes or trimmed, so what the
 * user sees stays readable text.
 */
#include "reader/library/ReaderLibraryFiles.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"
#include "reader/text/Unicode.h"
#include "runtime/FileStorage.h"
#include "runtime/GLibOwnership.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t uuidTextLength = 36;
// The modification time of the distant past, in milliseconds since 1970.
constexpr std::int64_t distantPastMilliseconds = -62'135'596'800'000;

ReaderLibraryFailure failure(ReaderLibraryError error) { return {error}; }

// ENOENT is kept apart because a missing file has its own message, "reader.missingFile"; other
// errno values are sorted by writeFailure.
ReaderLibraryFailure fileFailure(int error) {
  return {error == ENOENT ? runtime::FileError::notFound : runtime::writeFailure(error)};
}

// A file descriptor closed when it goes.
struct OpenFile {
  // A negative number means open failed and there is nothing to close. Keep one OpenFile for each
  // descriptor, as a copy would close the same number twice.
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// The date that stands for a book's last use: last access to its window, else the window's
// opening, else the time it was added, so every book can be compared.
foundation::Date activityDate(const ReaderBook& book) {
  if (book.windowLastAccessedAt) return *book.windowLastAccessedAt;
  if (book.windowOpenedAt) return *book.windowOpenedAt;
  return book.addedAt;
}

bool isControl(char32_t c) {
  // Covers the categories Cc and Cf, so a line break counts and so does an invisible mark such as
  // U+200E.
  const auto type = g_unichar_type(static_cast<gunichar>(c));
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
}

// The longest prefix of whole graphemes that fits in `limit` bytes.
std::string_view graphemePrefix(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = reader::text::advanceGraphemes(text, end, 1);
    // Stops before the grapheme that would cross the limit: with a limit of 235, a three-byte
    // character starting at byte 234 would end at 237, so the cut is at 234. The test for no
    // progress keeps the loop from running forever.
    if (next <= end || next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

} // namespace

fs::path ReaderLibraryFiles::storedFileURL(const ReaderBook& book, const fs::path& storageDirectory) {
  return storageDirectory / filesFolderName / book.storedFileName;
}

fs::path ReaderLibraryFiles::coverImageURL(const foundation::UUID& id, const fs::path& storageDirectory) {
  return storageDirectory / coversFolderName / id.uuidString();
}

std::string ReaderLibraryFiles::normalizedTitle(std::string_view title) {
  // A prefix needs 36 characters of UUID, a hyphen and at least one more, which makes 38; anything
  // shorter is returned as it is.
  if (reader::text::graphemeCount(title, uuidTextLength + 2) < uuidTextLength + 2) return std::string(title);
  if (title.size() < uuidTextLength + 1 || !foundation::UUID::parse(title.substr(0, uuidTextLength)) ||
      title[uuidTextLength] != '-')
    return std::string(title);
  // A UUID followed by "-Dune" gives "Dune". When only white space follows the hyphen, the whole
  // title is kept rather than an empty one.
  const auto rest = reader::text::trimWhitespace(title.substr(uuidTextLength + 1));
  return rest.empty() ? std::string(title) : std::string(rest);
}

std::string ReaderLibraryFiles::title(std::string_view fromFileName) {
  const fs::path name(fromFileName);
  // stem() drops just the last extension: "books/Dune.epub" gives "Dune" and "Dune.part1.rar"
  // gives "Dune.part1".
  return normalizedTitle(reader::text::trimWhitespace(name.filename().stem().string()));
}

bool ReaderLibraryFiles::isMoreRecentlyActive(const ReaderBook& book, const ReaderBook& other) {
  // Strictly later, so two books with equal dates are unordered both ways, as std::sort requires
  // of a comparison.
  return activityDate(book) > activityDate(other);
}

ReaderLibraryFiles::Result<void> ReaderLibraryFiles::flushToDisk(const fs::path& file) {
  // The file comes first, then its folder, since fsync on a file does not promise that the
  // folder's entry for it is on the disk. The path needs a folder part: a bare name has an empty
  // parent, which cannot be opened.
  for (const fs::path& path : {file, file.parent_path()}) {
    OpenFile opened{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (opened.fd < 0) return std::unexpected(fileFailure(errno));
    if (::fsync(opened.fd) != 0) return std::unexpected(ReaderLibraryFailure{runtime::writeFailure(errno)});
  }
  return {};
}

std::string ReaderLibraryFiles::contentFingerprintOfData(std::string_view data) {
  return runtime::GLibText(
             g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data.data()), data.size()))
      .str();
}

ReaderLibraryFiles::Result<std::string> ReaderLibraryFiles::contentFingerprint(const fs::path& file) {
  // A FIFO handed in as a book would hold the import, and quitting with it, until someone wrote to it.
  const auto opened = runtime::openRegularFile(file);
  if (!opened) return std::unexpected(ReaderLibraryFailure{opened.error()});
  OpenFile source{*opened};
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  std::string block(fingerprintReadBytes, '\0');
  for (;;) {
    const ssize_t read = ::read(source.fd, block.data(), block.size());
    // A signal may interrupt the read before any byte arrives; the same block is then asked for
    // again. Zero bytes, not a short block, marks the end of the file.
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) {
      g_checksum_free(checksum);
      return std::unexpected(fileFailure(errno));
    }
    if (read == 0) break;
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(block.data()), read);
  }
  // The string belongs to the checksum, so it is copied before the free. Asking for it also closes
  // the checksum to further updates.
  std::string text = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  return text;
}

ReaderLibraryFiles::Result<std::string> ReaderLibraryFiles::validatedEPUBTitle(const fs::path& file,
                                                                               std::string_view fallbackTitle) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::notFound});
  // The size is tested before the loader opens the book. The limit itself passes: 1,073,741,824
  // bytes are accepted, one more is not.
  if (size > maximumEPUBFileBytes)
    return std::unexpected(ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::fileTooLarge}});
  // A book is one the reader can open; a long one is not read whole here.
  auto document = reader::EPUBDocumentLoader::loadOpening(file, fallbackTitle);
  if (!document) {
    // Said as the reader says it: a book without text or with too many files is not damaged.
    if (const auto* documentError = std::get_if<reader::ReaderDocumentError>(&document.error().reason))
      return std::unexpected(ReaderLibraryFailure{reader::ReaderLoadError::of(*documentError)});
    // std::get throws if `reason` holds anything but an archive error here, so a new alternative
    // in the loader's error needs its own branch above.
    const auto& archive = std::get<reader::EPUBArchiveError>(document.error().reason);
    return std::unexpected(
        ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::archiveError, archive.zipError}});
  }
  return std::move(document->title);
}

ReaderLibraryFiles::Result<std::optional<std::string>> ReaderLibraryFiles::validateBookFile(const fs::path& file,
                                                                                            ReaderBookFormat format) {
  // Each format returns from its own case. For the two archives a readable list of entries is
  // enough, and the empty optional tells the caller that the file supplied no title.
  switch (format) {
  case ReaderBookFormat::epub: {
    auto bookTitle = validatedEPUBTitle(file, title(file.filename().string()));
    if (!bookTitle) return std::unexpected(bookTitle.error());
    return std::optional<std::string>(std::move(*bookTitle));
  }
  case ReaderBookFormat::rar:
    if (auto entries = reader::RarTextArchive::entries(file); !entries)
      return std::unexpected(ReaderLibraryFailure{entries.error()});
    return std::optional<std::string>();
  case ReaderBookFormat::zip:
    if (auto entries = reader::ZipTextArchive::entries(file); !entries)
      return std::unexpected(ReaderLibraryFailure{entries.error()});
    return std::optional<std::string>();
  case ReaderBookFormat::text: {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::unexpected(fileFailure(errno));
    if (static_cast<std::uintmax_t>(info.st_size) > reader::ReaderDocument::maximumTextBytes)
      return std::unexpected(
          ReaderLibraryFailure{reader::ReaderLoadError::of(reader::ReaderDocumentError::fileTooLarge)});
    // Read, never mapped: a file changed by someone else must not fault us.
    auto bytes = runtime::readWholeFile(file, reader::ReaderDocument::maximumTextBytes);
    if (!bytes) {
      // The file may have grown since the stat above, so the read has the same limit and its
      // refusal is reported as the same "too large" error.
      if (bytes.error() == runtime::FileError::tooLarge)
        return std::unexpected(
            ReaderLibraryFailure{reader::ReaderLoadError::of(reader::ReaderDocumentError::fileTooLarge)});
      return std::unexpected(ReaderLibraryFailure{bytes.error()});
    }
    // Readable text is enough: the reader finds the chapters once, while the book is already open.
    if (auto text = reader::ReaderDocument::decodeText(*bytes); !text)
      return std::unexpected(ReaderLibraryFailure{reader::ReaderLoadError::of(text.error())});
    return std::optional<std::string>();
  }
  }
  // Reached only by a value outside the enumerators.
  return std::unexpected(failure(ReaderLibraryError::unsupportedFormat));
}

void ReaderLibraryFiles::restoreStagedFiles(const std::vector<StagedFile>& staged) {
  for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
    std::error_code error;
    // Moves from the staging name back to the stored one. An error is dropped so that one file
    // that cannot be moved does not keep the others from returning.
    fs::rename(it->second, it->first, error);
  }
}

std::string ReaderLibraryFiles::shareCacheKey(const ReaderBook& book, const fs::path& file) {
  // The fingerprint follows the content, so changed bytes give another key. Books without one fall
  // back to size and modification time.
  if (book.contentFingerprint && !book.contentFingerprint->empty()) return *book.contentFingerprint;
  std::int64_t size = 0;
  std::int64_t modified = distantPastMilliseconds;
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    size = static_cast<std::int64_t>(info.st_size);
    // Seconds and nanoseconds become milliseconds: 1,700,000,000 s and 250,000,000 ns give
    // 1700000000250, and with 2,048 bytes the key is "legacy-2048-1700000000250". If stat fails,
    // size 0 and the distant past remain.
    modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
  }
  return "legacy-" + std::to_string(size) + "-" + std::to_string(modified);
}

std::string ReaderLibraryFiles::shareFileName(const ReaderBook& book) {
  const std::string extension = "." + std::string(storedExtension(book.format));
  const std::string_view trimmed = reader::text::trimWhitespace(book.title);
  std::string_view base = trimmed;
  std::string suffix = extension;
  // A title that already ends in the extension does not get it twice: "Dune.EPUB" splits into
  // "Dune" and ".EPUB" and comes out unchanged, while "Dune" becomes "Dune.epub".
  if (trimmed.size() >= extension.size() &&
      foundation::asciiLowercased(trimmed.substr(trimmed.size() - extension.size())) == extension) {
    base = trimmed.substr(0, trimmed.size() - extension.size());
    suffix = std::string(trimmed.substr(trimmed.size() - extension.size()));
  }
  std::string cleaned;
  // nextCodePoint moves `i` on, so the loop has no step of its own. A slash would split the name
  // into folders and becomes its full-width form.
  for (std::size_t i = 0; i < base.size();) {
    const char32_t c = reader::text::nextCodePoint(base, i);
    if (c == U'/')
      reader::text::appendCodePoint(cleaned, U'\uFF0F');
    else if (isControl(c))
      cleaned += ' ';
    else
      reader::text::appendCodePoint(cleaned, c);
  }
  // Trimmed again because control characters at the ends have just become spaces. An empty name,
  // "." and ".." cannot name a file.
  std::string name(reader::text::trimWhitespace(cleaned));
  if (name.empty() || name == "." || name == "..") name = AppLanguage::localized("reader.untitledBook");
  // Measured after cleaning, since a full-width slash takes three bytes instead of one. With
  // ".epub" 235 bytes are left for the name, with ".txt" 236.
  const std::size_t limit = std::max<std::size_t>(
      1, maximumShareFileNameBytes > suffix.size() ? maximumShareFileNameBytes - suffix.size() : 0);
  if (name.size() > limit) name = std::string(graphemePrefix(name, limit));
  return name + suffix;
}
