#pragma once
// The bookshelf's folder on disk: its names and limits, where a book's files
// lie, titles made from file names, fingerprints, checking a book file opens,
// and the share copies' names. Plain functions; those that read files run on
// worker threads.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/UUID.h"
#include "reader/library/ReaderBook.h"
#include "reader/library/ReaderLibraryError.h"

struct ReaderLibraryFiles {
  static constexpr std::string_view folderName = "ReaderLibrary";
  static constexpr std::string_view indexFileName = "books-v1.json";
  static constexpr std::string_view filesFolderName = "files";
  static constexpr std::string_view shareCacheFolderName = "share-cache";
  // An EPUB's own cover picture, as the book stores it, in "covers/<ID>".
  static constexpr std::string_view coversFolderName = "covers";
  static constexpr std::string_view deletingPrefix = ".deleting-";
  static constexpr std::string_view validatingPrefix = ".validating-";
  // Import hashes and copies a book a block at a time and the reader takes
  // only what its own limits allow, so a large illustrated book is welcome.
  static constexpr std::size_t maximumEPUBFileBytes = 1'073'741'824;
  static constexpr std::size_t fingerprintReadBytes = 1'048'576;
  static constexpr std::size_t maximumShareFileNameBytes = 240;

  template <class T>
  using Result = std::expected<T, ReaderLibraryFailure>;
  // A file moved aside during a removal: (stored file, staging name).
  using StagedFile = std::pair<std::filesystem::path, std::filesystem::path>;

  static std::filesystem::path storedFileURL(const ReaderBook& book, const std::filesystem::path& storageDirectory);
  static std::filesystem::path coverImageURL(const foundation::UUID& id, const std::filesystem::path& storageDirectory);
  // A title made of a UUID, a hyphen and a name keeps the name.
  static std::string normalizedTitle(std::string_view title);
  // The last path component without its extension, trimmed and cleaned.
  static std::string title(std::string_view fromFileName);

  // Lower-case SHA-256, read in 1 MiB blocks (worker thread).
  static Result<std::string> contentFingerprint(const std::filesystem::path& file);
  static std::string contentFingerprintOfData(std::string_view data);
  // Checks a stored file opens (worker thread); a text is decoded, not yet cut into chapters. The EPUB's
  // title, nothing for the other formats.
  static Result<std::optional<std::string>> validateBookFile(const std::filesystem::path& file,
                                                             ReaderBookFormat format);
  // Flushes a file's bytes and its folder's entry for it to the disk, so an
  // index that names it never outlives it in a crash (worker thread).
  static Result<void> flushToDisk(const std::filesystem::path& file);
  // Loads an EPUB the way the reader opens it and gives its title.
  static Result<std::string> validatedEPUBTitle(const std::filesystem::path& file, std::string_view fallbackTitle);

  // Books with open windows, most recently active first.
  static bool isMoreRecentlyActive(const ReaderBook& book, const ReaderBook& other);
  // Puts staged files back, the last moved first.
  static void restoreStagedFiles(const std::vector<StagedFile>& staged);

  static std::string shareCacheKey(const ReaderBook& book, const std::filesystem::path& file);
  // At most 240 bytes of UTF-8; the extension's letter case is kept.
  static std::string shareFileName(const ReaderBook& book);
};
