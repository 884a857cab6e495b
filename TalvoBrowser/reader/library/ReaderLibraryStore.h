#pragma once
// The bookshelf: the books in shelf order, their files in "files", and the
// index "books-v1.json" that records them. One store per window over the same
// folder; every change re-reads the index, applies its one change to what is
// on disk (so other windows' imports and removals stay), saves, and only then
// publishes. An index that cannot be read is moved aside before anything is
// written over it. Main thread; file work runs on worker threads.
#include <sigc++/signal.h>

#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledrum/StoreError.h"
#include "reader/library/ReaderBook.h"
#include "reader/library/ReaderLibraryError.h"
#include "reader/library/ReaderLibraryFiles.h"
#include "reader/library/ReaderPresentation.h"
#include "runtime/Cancellable.h"
#include "runtime/LifetimeToken.h"

namespace ledrum::detail {
template <class Traits>
class StoreFile;
}

struct ReaderLibraryIndexTraits;

// Its folder's names, limits and the rules for its files: ReaderLibraryFiles.
class ReaderLibraryStore {
public:
  template <class T>
  using Result = ReaderLibraryFiles::Result<T>;
  template <class T>
  using Completion = std::function<void(Result<T>)>;
  using StagedFile = ReaderLibraryFiles::StagedFile;

  // None: the folder "ReaderLibrary" in the application's data folder.
  explicit ReaderLibraryStore(std::optional<std::filesystem::path> storageDirectory = std::nullopt);
  ~ReaderLibraryStore();
  ReaderLibraryStore(const ReaderLibraryStore&) = delete;
  ReaderLibraryStore& operator=(const ReaderLibraryStore&) = delete;

  // Replaced whole by every change: a reference into it lasts until the next one.
  const std::vector<ReaderBook>& books() const { return books_; }
  const std::filesystem::path& storageDirectory() const { return storageDirectory_; }
  // After every change of books().
  sigc::signal<void()> booksChanged;
  // The index this store found unreadable and moved aside, if any.
  std::optional<ledrum::StoreIssue> lastIssue() const;

  // --- Files and titles ---------------------------------------------------
  // The book's file; missingFile when it is not there.
  Result<std::filesystem::path> fileURL(const ReaderBook& book) const;
  std::filesystem::path storedFileURL(const ReaderBook& book) const;
  // Where the book's own cover picture is kept; there is a file only for an
  // EPUB that names one.
  std::filesystem::path coverImageURL(const ReaderBook& book) const;

  // --- Import -------------------------------------------------------------
  // Adds an EPUB, RAR, ZIP or text file at the front of the shelf, or moves
  // the book with the same content and format there. The file name, when the
  // caller knows one (a download's), gives the title of non-EPUB books. The
  // completion comes later, on the main loop. Books handed over together are
  // taken one after another, in the order given, however long each takes.
  void importBook(const std::filesystem::path& file, std::optional<std::string> fileName,
                  Completion<ReaderBook> completion);
  // The first book of that format with that content, if any.
  std::optional<ReaderBook> existingBook(ReaderBookFormat format, const std::string& contentFingerprint) const;

  // --- Positions and reader windows ----------------------------------------
  // The book has an open reader window from now on. The identifier is a copy: the change
  // replaces the list, so one taken from `books()` would not outlive it.
  Result<ReaderBook> markWindowOpened(foundation::UUID id);
  // An unknown book does nothing; a known one is written even when it was closed.
  Result<void> markWindowClosed(const foundation::UUID& id);
  Result<void> markAllWindowsClosed();
  // Books with open windows, most recently active first (shelf order on ties).
  std::vector<ReaderBook> booksWithOpenWindows() const;
  Result<ReaderPresentation> presentation(const ReaderBook& book) const;
  std::optional<reader::ReaderReadingProgress> readingProgress(const foundation::UUID& id) const;
  // Clamps the chunk; nothing is written when only the time would change.
  Result<void> updateReadingProgress(const reader::ReaderReadingProgress& progress, const foundation::UUID& id);

  // --- Maintenance ----------------------------------------------------------
  Result<void> renameBook(const foundation::UUID& id, std::string_view title);
  Result<void> removeBook(const ReaderBook& book);
  // Files are moved aside first and come back when the index cannot be saved.
  Result<void> removeBooks(const std::vector<ReaderBook>& books);
  Result<std::vector<StagedFile>> stageFilesForRemoval(const std::vector<ReaderBook>& books) const;
  // Replaces an EPUB's content; the old file comes back when anything fails.
  void updateStoredBook(const ReaderBook& book, std::string data, Completion<ReaderBook> completion);
  // Writes a book's new content from its stored file to a new file beside it
  // and gives the book's title (worker thread).
  using StagedWrite =
      std::function<Result<std::string>(const std::filesystem::path& stored, const std::filesystem::path& staged)>;
  // The same, streamed: `write` makes the new file on a worker thread, which
  // then replaces the stored one with a rename; no whole book in memory.
  void updateStoredBook(const ReaderBook& book, StagedWrite write, Completion<ReaderBook> completion);

  // --- Share copies ---------------------------------------------------------
  // A file with a readable name and the book's bytes: a hard link, else a copy.
  Result<std::filesystem::path> shareURL(const ReaderBook& book) const;
  std::filesystem::path shareCacheDirectory(const ReaderBook& book) const;

private:
  // What a change of the list did: nothing to write, or written.
  enum class Change { none, changed };
  using Mutation = std::function<Result<Change>(std::vector<ReaderBook>&)>;
  // What a failed write does to the change: undone (an import, a removal), or
  // kept in memory and written with the next change or at quit (a position,
  // an opened window: reading never waits on the disk).
  enum class WhenUnsaved { fail, keep };
  // Re-reads the index, applies the change to what is on disk, writes it and
  // then publishes it. A failed write publishes nothing, unless it is kept.
  Result<Change> mutate(const Mutation& change, WhenUnsaved whenUnsaved = WhenUnsaved::fail);
  // The index as it is on disk now (a damaged one is moved aside first).
  Result<std::vector<ReaderBook>> currentIndex();
  void publish(std::vector<ReaderBook> books);
  // Without an index, the books in "files" that `listed` lacks, titled by what
  // an EPUB says of itself (other books are untitled).
  std::vector<ReaderBook> booksFoundInFiles(const std::vector<ReaderBook>& listed) const;
  static std::string epubTitle(const std::filesystem::path& file);
  struct PendingImport {
    std::filesystem::path file;
    std::optional<std::string> fileName;
    Completion<ReaderBook> completion;
  };
  void startNextImport();
  void importNow(const std::filesystem::path& file, std::optional<std::string> fileName,
                 Completion<ReaderBook> completion);
  void continueImport(ReaderBookFormat format, std::string fingerprint, const std::filesystem::path& file,
                      std::optional<std::string> fileName, Completion<ReaderBook> completion);
  void copyAndAdd(ReaderBookFormat format, std::string fingerprint, const std::filesystem::path& file,
                  std::optional<std::string> fileName, Completion<ReaderBook> completion);
  Result<ReaderBook> moveToFront(const foundation::UUID& id);
  // Completes on the next turn of the main loop, never inside the call.
  void completeLater(Completion<ReaderBook> completion, Result<ReaderBook> result);

  std::filesystem::path storageDirectory_;
  std::unique_ptr<ledrum::detail::StoreFile<ReaderLibraryIndexTraits>> index;
  std::vector<ReaderBook> books_;
  // Changes kept in memory after their write failed, in order; each later
  // change applies them again to what is on disk until a write succeeds.
  std::vector<Mutation> unsaved;
  std::deque<PendingImport> pendingImports;
  bool importRunning = false;
  // Cancelled as the store goes: an import's copy still being made then
  // removes itself (at quit no delivery comes to let it go).
  runtime::Cancellable importsEnded;
  runtime::LifetimeToken lifetime;
};
