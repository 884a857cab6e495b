// Import: the fingerprint of the source, a book already on the shelf, an old
// book without a fingerprint that has the same bytes, else a validated copy.
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"
#include "reader/formats/epub/EPUBCoverImage.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/GLibOwnership.h"

namespace fs = std::filesystem;

namespace {

ReaderLibraryFailure failure(ReaderLibraryError error) { return {error}; }

// Only a missing file is told apart; any other errno is reported as ioFailure.
ReaderLibraryFailure fileFailure(int error) {
  return {error == ENOENT ? runtime::FileError::notFound : runtime::FileError::ioFailure};
}

// A file descriptor closed when it goes.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// A new book's files until the index names them: they go when the import
// fails, loses a race or its store is gone before it finishes.
class PendingBookFiles {
public:
  explicit PendingBookFiles(std::vector<fs::path> files) : files(std::move(files)) {}
  // Leaves the source with an empty list, so just the last holder deletes the files. Without this,
  // handing the object from the worker to the callback could remove a book that was just copied.
  PendingBookFiles(PendingBookFiles&& other) noexcept : files(std::exchange(other.files, {})) {}
  PendingBookFiles& operator=(PendingBookFiles&&) = delete;
  ~PendingBookFiles() {
    // Also runs for files that were not created, such as the cover of a book without one: removing
    // a missing path is no error, and other errors are ignored because a destructor must not
    // throw.
    for (const auto& file : files) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  }
  // Call this once the index names the files; from then on the destructor has nothing to remove.
  void keep() { files.clear(); }

private:
  std::vector<fs::path> files;
};

} // namespace

ReaderLibraryStore::Result<void> ReaderLibraryStore::flushToDisk(const fs::path& file) {
  // Stops at the first failure, so success means both the bytes and the folder's entry were
  // flushed. Opening for reading is enough for fsync, and a folder cannot be opened for writing.
  for (const fs::path& path : {file, file.parent_path()}) {
    OpenFile opened{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (opened.fd < 0) return std::unexpected(fileFailure(errno));
    if (::fsync(opened.fd) != 0) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
  }
  return {};
}

std::string ReaderLibraryStore::contentFingerprintOfData(std::string_view data) {
  // GLib returns a newly allocated string; the GLibText temporary holds it until the result has
  // been made from it.
  return runtime::GLibText(
             g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data.data()), data.size()))
      .str();
}

ReaderLibraryStore::Result<std::string> ReaderLibraryStore::contentFingerprint(const fs::path& file) {
  OpenFile source{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (source.fd < 0) return std::unexpected(fileFailure(errno));
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  // One block is reused for the whole file, so memory stays at 1 MiB however large the book is.
  std::string block(fingerprintReadBytes, '\0');
  for (;;) {
    const ssize_t read = ::read(source.fd, block.data(), block.size());
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) {
      g_checksum_free(checksum);
      return std::unexpected(fileFailure(errno));
    }
    if (read == 0) break;
    // Only the bytes just read are added; after a short read the rest of the block still holds old
    // data.
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(block.data()), read);
  }
  // Copied before g_checksum_free, which frees the string along with the checksum.
  std::string text = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  return text;
}

ReaderLibraryStore::Result<std::string> ReaderLibraryStore::validatedEPUBTitle(const fs::path& file,
                                                                               std::string_view fallbackTitle) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  // Any failure to get the size, not just a missing file, is reported as notFound.
  if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::notFound});
  if (size > maximumEPUBFileBytes)
    return std::unexpected(ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::fileTooLarge}});
  // A book is one the reader can open: the whole load, chapters and images included.
  auto document = reader::EPUBDocumentLoader::loadDocument(file, fallbackTitle);
  if (!document) {
    // Said as the reader says it: a book without text or with too many files is not damaged.
    if (const auto* documentError = std::get_if<reader::ReaderDocumentError>(&document.error().reason))
      return std::unexpected(ReaderLibraryFailure{reader::ReaderLoadError::of(*documentError)});
    // The loader's error is taken to be one of two kinds; std::get would throw on a third, so a
    // new kind must be handled before this line.
    const auto& archive = std::get<reader::EPUBArchiveError>(document.error().reason);
    return std::unexpected(
        ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::archiveError, archive.zipError}});
  }
  return std::move(document->title);
}

ReaderLibraryStore::Result<std::optional<std::string>> ReaderLibraryStore::validateBookFile(const fs::path& file,
                                                                                            ReaderBookFormat format) {
  switch (format) {
  case ReaderBookFormat::epub: {
    // The file's own name serves as the fallback title handed to the loader.
    auto bookTitle = validatedEPUBTitle(file, title(file.filename().string()));
    if (!bookTitle) return std::unexpected(bookTitle.error());
    return std::optional<std::string>(std::move(*bookTitle));
  }
  case ReaderBookFormat::rar:
    // Listing the entries is the whole test for an archive; the empty optional leaves the title to
    // the caller.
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
    // Refuses an oversized text from its size alone, before memory is taken for it; a text of
    // exactly the maximum passes.
    if (static_cast<std::uintmax_t>(info.st_size) > reader::ReaderDocument::maximumTextBytes)
      return std::unexpected(
          ReaderLibraryFailure{reader::ReaderLoadError::of(reader::ReaderDocumentError::fileTooLarge)});
    // Read, never mapped: a file changed by someone else must not fault us.
    auto bytes = runtime::readWholeFile(file, reader::ReaderDocument::maximumTextBytes);
    if (!bytes) {
      // A file that grew after the stat gets the same error as one that was too large from the
      // start.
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
  return std::unexpected(failure(ReaderLibraryError::unsupportedFormat));
}

// Starts the import: the format comes from the extension of `file`, the hash is made in the
// background, and continueImport decides what to do with it. `fileName` has no part in choosing
// the format; copyAndAdd uses it to title books whose file gives no title.
void ReaderLibraryStore::importBook(const fs::path& file, std::optional<std::string> fileName,
                                    Completion<ReaderBook> completion) {
  const auto format = readerBookFormat(file);
  std::error_code error;
  // With an error code is_directory does not throw and says false for a missing path, so a missing
  // file is reported later by contentFingerprint as notFound.
  if (!format || fs::is_directory(file, error)) {
    completeLater(std::move(completion), std::unexpected(failure(ReaderLibraryError::unsupportedFormat)));
    return;
  }
  // The path is captured by value because `file` is a reference that may be gone when the work
  // runs. The guarded callback is mutable so that fileName and completion can be moved onward.
  runtime::runInBackground(
      [file] { return contentFingerprint(file); },
      lifetime.guard([this, format = *format, file, fileName = std::move(fileName),
                      completion = std::move(completion)](Result<std::string> fingerprint) mutable {
        if (!fingerprint) {
          completion(std::unexpected(fingerprint.error()));
          return;
        }
        continueImport(format, std::move(*fingerprint), file, std::move(fileName), std::move(completion));
      }));
}

// Chooses between three outcomes: a book with this format and fingerprint moves to the front, a
// matching book without a fingerprint is adopted, and otherwise the file is copied in as a new
// book. The cheap look-up comes first, since hashing stored books means reading them whole.
void ReaderLibraryStore::continueImport(ReaderBookFormat format, std::string fingerprint, const fs::path& file,
                                        std::optional<std::string> fileName, Completion<ReaderBook> completion) {
  // Publishes what other windows saved, so the look-ups below see it.
  if (auto current = currentIndex()) publish(std::move(*current));
  if (auto existing = existingBook(format, fingerprint)) {
    completion(moveToFront(existing->id));
    return;
  }
  // The worker gets identifiers and paths of its own and does not touch books_, which may change
  // while it hashes.
  std::vector<std::pair<foundation::UUID, fs::path>> candidates;
  for (const auto& book : books_)
    if (book.format == format && !book.contentFingerprint) candidates.emplace_back(book.id, storedFileURL(book));
  // With no unhashed book of this format nothing is left to compare, so the copy starts at once.
  if (candidates.empty()) {
    copyAndAdd(format, std::move(fingerprint), file, std::move(fileName), std::move(completion));
    return;
  }
  using Match = Result<std::optional<foundation::UUID>>;
  runtime::runInBackground(
      [candidates, fingerprint]() -> Match {
        for (const auto& [id, stored] : candidates) {
          auto hashed = contentFingerprint(stored);
          // A stored book that cannot be hashed ends the import with that failure, since without
          // its hash a duplicate cannot be ruled out.
          if (!hashed) return std::unexpected(hashed.error());
          if (*hashed == fingerprint) return std::optional(id);
        }
        return std::optional<foundation::UUID>();
      },
      lifetime.guard([this, format, fingerprint, file, fileName = std::move(fileName),
                      completion = std::move(completion)](Match match) mutable {
        if (!match) {
          completion(std::unexpected(match.error()));
          return;
        }
        // The outer optional layer is the result, the inner one the match: no identifier means
        // that all candidates were hashed and none had the same bytes.
        if (!*match) {
          copyAndAdd(format, std::move(fingerprint), file, std::move(fileName), std::move(completion));
          return;
        }
        // The old book keeps its place in history and takes the fingerprint; it goes to the front.
        std::optional<ReaderBook> adopted;
        auto saved = mutate([&](std::vector<ReaderBook>& books) -> Result<Change> {
          const auto it = std::ranges::find(books, **match, &ReaderBook::id);
          // The book may have been removed while the hashing ran. `adopted` then stays empty and
          // the import goes on to copyAndAdd below.
          if (it == books.end()) return Change::none;
          it->contentFingerprint = fingerprint;
          // Brings the book to the front and keeps the order of the others: with A, B, C and a
          // match on C the shelf becomes C, A, B.
          std::rotate(books.begin(), it, it + 1);
          adopted = books.front();
          return Change::changed;
        });
        if (!saved) {
          completion(std::unexpected(saved.error()));
          return;
        }
        if (adopted) {
          completion(*adopted);
          return;
        }
        copyAndAdd(format, std::move(fingerprint), file, std::move(fileName), std::move(completion));
      }));
}

// Makes the copy in the background and adds it to the index afterwards. The order matters: files
// are registered for removal, copied, checked and flushed before any record names them, so a
// failure on the way leaves the index as it was. A cover that cannot be written does not fail the
// import.
void ReaderLibraryStore::copyAndAdd(ReaderBookFormat format, std::string fingerprint, const fs::path& file,
                                    std::optional<std::string> fileName, Completion<ReaderBook> completion) {
  // Carries the record together with the duty to delete its files, so dropping the result at any
  // point also drops the copy.
  struct Copied {
    ReaderBook book;
    PendingBookFiles files;
  };
  // Taken here because the worker lambda does not capture the store and so cannot read its
  // members.
  const fs::path storage = storageDirectory_;
  runtime::runInBackground(
      [file, storage, format, fingerprint, fileName]() -> Result<Copied> {
        std::error_code error;
        const fs::path files = storage / filesFolderName;
        fs::create_directories(files, error);
        if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
        const auto id = foundation::UUID::random();
        const std::string storedName = id.uuidString() + "." + std::string(storedExtension(format));
        const fs::path target = files / storedName;
        // Set up before the copy begins, so a half-written file is removed too when copy_file or a
        // later step fails.
        PendingBookFiles pending({target, coverImageURL(id, storage)});
        fs::copy_file(file, target, error);
        if (error) return std::unexpected(fileFailure(error.value()));
        // Checks the copy and not the source, which someone could change after it was read.
        auto validated = validateBookFile(target, format);
        if (!validated) return std::unexpected(validated.error());
        // The first star opens the result, the second the optional title. Only an EPUB has one
        // here; other formats take it from fileName or, without that, from the source's own name.
        std::string bookTitle =
            *validated ? std::move(**validated)
                       : title(fileName ? std::string_view(*fileName) : std::string_view(file.filename().native()));
        // The cover is taken out once, here; a book without one shows its generated cover.
        if (format == ReaderBookFormat::epub)
          if (const auto cover = reader::readEPUBCoverImage(target))
            (void)runtime::writeFileAtomically(coverImageURL(id, storage), *cover);
        // The bytes must be on the disk before the index names them, otherwise a crash could leave
        // a record whose file is missing or incomplete.
        if (auto flushed = flushToDisk(target); !flushed) return std::unexpected(flushed.error());
        return Copied{ReaderBook::make(id, std::move(bookTitle), storedName, format, fingerprint), std::move(pending)};
      },
      lifetime.guard([this, format, fingerprint, completion = std::move(completion)](Result<Copied> copied) {
        if (!copied) {
          completion(std::unexpected(copied.error()));
          return;
        }
        // The second look: another import of the same content may have
        // finished while this one copied; that book wins and this copy goes.
        std::optional<ReaderBook> result;
        // Tells the clean-up after mutate whether the shelf took this copy or kept an earlier
        // book.
        bool lostRace = false;
        auto saved = mutate([&](std::vector<ReaderBook>& books) -> Result<Change> {
          const auto existing = std::ranges::find_if(books, [&](const ReaderBook& book) {
            // Both must agree, as in the search for candidates: the same bytes under another
            // format count as another book.
            return book.format == format && book.contentFingerprint == fingerprint;
          });
          lostRace = existing != books.end();
          if (lostRace) {
            // Already in front, so the order stays as it is and the closure reports no change.
            if (existing == books.begin()) {
              result = *existing;
              return Change::none;
            }
            std::rotate(books.begin(), existing, existing + 1);
          } else {
            books.insert(books.begin(), copied->book);
          }
          result = books.front();
          return Change::changed;
        });
        // The files stay only if the index was saved with the new record. After a failed save or a
        // lost race `copied` still owns them and deletes them when this callback ends.
        if (saved && !lostRace) copied->files.keep();
        if (!saved) {
          completion(std::unexpected(saved.error()));
          return;
        }
        // Both successful ways out of the closure set `result` first, so it holds a book here: the
        // new one or the earlier one with the same content.
        completion(*result);
      }));
}
