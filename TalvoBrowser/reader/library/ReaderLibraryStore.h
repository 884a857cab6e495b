#pragma once
// The bookshelf: the books in shelf order, their files in "files", and the
// index "books-v1.json" that records them. One store per window over the same
// folder; every change re-reads the index and merges what other windows saved,
// and an index that cannot be read is moved aside before anything is written
// over it. Main thread; file work runs on worker threads.
//
// For now it imports and rewrites EPUB books only.
#include <sigc++/signal.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/library/ReaderBook.h"
#include "reader/library/ReaderLibraryError.h"
#include "reader/library/ReaderPresentation.h"
#include "runtime/LifetimeToken.h"

namespace ledrum::detail {
template <class Traits>
class StoreFile;
}

struct ReaderLibraryIndexTraits;

class ReaderLibraryStore {
public:
  static constexpr std::string_view folderName = "ReaderLibrary";
  static constexpr std::string_view indexFileName = "books-v1.json";
  static constexpr std::string_view filesFolderName = "files";
  static constexpr std::size_t maximumEPUBFileBytes = 134'217'728;

  template <class T>
  using Result = std::expected<T, ReaderLibraryFailure>;
  template <class T>
  using Completion = std::function<void(Result<T>)>;

  // None: the folder "ReaderLibrary" in the application's data folder.
  explicit ReaderLibraryStore(std::optional<std::filesystem::path> storageDirectory = std::nullopt);
  ~ReaderLibraryStore();
  ReaderLibraryStore(const ReaderLibraryStore&) = delete;
  ReaderLibraryStore& operator=(const ReaderLibraryStore&) = delete;

  const std::vector<ReaderBook>& books() const { return books_; }
  const std::filesystem::path& storageDirectory() const { return storageDirectory_; }
  // After every change of books().
  sigc::signal<void()> booksChanged;

  // The book's file; missingFile when it is not there.
  Result<std::filesystem::path> fileURL(const ReaderBook& book) const;
  std::filesystem::path storedFileURL(const ReaderBook& book) const;
  // A title made of a UUID, a hyphen and a name keeps the name.
  static std::string normalizedTitle(std::string_view title);
  static std::string title(std::string_view fromFileName);

  // Adds a book file (EPUB) at the front of the shelf, or moves the book with
  // the same content there. The completion comes later, on the main loop.
  void importBook(const std::filesystem::path& file, std::optional<std::string> fileName,
                  Completion<ReaderBook> completion);
  // Replaces an EPUB's content; the old file comes back when anything fails.
  void updateStoredBook(const ReaderBook& book, std::string data, Completion<ReaderBook> completion);
  // The book has an open reader window from now on.
  Result<ReaderBook> markWindowOpened(const foundation::UUID& id);
  Result<ReaderPresentation> presentation(const ReaderBook& book) const;

  // The first book of that format with that content, if any.
  std::optional<ReaderBook> existingBook(ReaderBookFormat format, const std::string& contentFingerprint) const;
  static Result<std::string> contentFingerprint(const std::filesystem::path& file);
  static std::string contentFingerprintOfData(std::string_view data);
  // Loads an EPUB the way the reader opens it and gives its title.
  static Result<std::string> validatedEPUBTitle(const std::filesystem::path& file, std::string_view fallbackTitle);

private:
  Result<void> save(std::vector<ReaderBook> books);
  Result<ReaderBook> moveToFront(const ReaderBook& book);
  void finishImport(ReaderBookFormat format, std::string fingerprint, const std::filesystem::path& file,
                    std::optional<std::string> fileName, Completion<ReaderBook> completion);

  std::filesystem::path storageDirectory_;
  std::unique_ptr<ledrum::detail::StoreFile<ReaderLibraryIndexTraits>> index;
  std::vector<ReaderBook> books_;
  runtime::LifetimeToken lifetime;
};
