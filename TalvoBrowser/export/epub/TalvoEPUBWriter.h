#pragma once
// Books made from captured pages: a new one-chapter book, or a further
// chapter appended to a book this program made earlier, in memory (libzip:
// the result is the whole book as bytes) or from one file to another. No
// state: safe on any thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/epub/TalvoEPUBDocumentRenderer.h"
#include "reader/formats/ReaderDocument.h"

enum class TalvoEPUBExportError { unsupportedExistingBook };

// Why writing or reading a book failed.
struct TalvoEPUBWriteFailure {
  enum class Kind {
    unsupportedExistingBook, // another maker's book, or one whose documents lack what appending needs
    invalidArchive,          // more entries than a book may have
    fileTooLarge,            // an entry, or all of them, over the reading limit
    archiveError,            // the ZIP library refused the archive (damage, CRC mismatch)
    writeUnknown,            // the archive in memory gave no bytes
  };
  Kind kind = Kind::writeUnknown;
  int zipError = 0; // the ZIP library's code, for logs

  static TalvoEPUBWriteFailure of(TalvoEPUBExportError) { return {Kind::unsupportedExistingBook}; }
  static TalvoEPUBWriteFailure of(reader::ReaderDocumentError error);
  bool operator==(const TalvoEPUBWriteFailure&) const = default;
};

std::string_view toRaw(TalvoEPUBWriteFailure::Kind kind);
// The text shown to the user, in the app language.
std::string localizedDescription(const TalvoEPUBWriteFailure& failure);
std::string_view localizationKey(const TalvoEPUBWriteFailure& failure);

class TalvoEPUBWriter {
public:
  // Entry path to bytes; only plain files.
  using Entries = std::map<std::string, std::string>;
  template <class T>
  using Result = std::expected<T, TalvoEPUBWriteFailure>;

  static constexpr std::size_t maximumEntries = 1000;
  static constexpr std::uint64_t maximumEntryBytes = 67'108'864;
  static constexpr std::uint64_t maximumBookBytes = 67'108'864;
  static constexpr std::size_t chunkBytes = 16'384;
  static constexpr std::size_t maximumFileNameCharacters = 120;
  static constexpr std::size_t maximumTitleCharacters = 240;
  static constexpr std::string_view untitled = "Untitled";
  static constexpr std::string_view fileNameFallback = "Talvo Book";
  static constexpr std::string_view mimetypePath = "mimetype";
  static constexpr std::string_view mimetype = "application/epub+zip";
  static constexpr std::string_view containerPath = "META-INF/container.xml";
  static constexpr std::string_view packagePath = "EPUB/package.opf";
  static constexpr std::string_view navPath = "EPUB/nav.xhtml";

  TalvoEPUBWriter() = delete;

  // Trimmed title, else trimmed fallback, else "Untitled"; at most 240 characters.
  static std::string normalizedTitle(std::string_view title, std::string_view fallback);
  // The exporter's file name without extension.
  static std::string fileName(std::string_view bookTitleAsTyped);
  // The 250-byte container document.
  static std::string containerDocument();

  static Result<std::string> makeBook(std::string_view bookTitle, std::string_view chapterTitle,
                                      std::string_view identifier, const nembra::WebEPUBDocumentSnapshot& snapshot,
                                      const std::vector<TalvoEPUBDocumentRenderer::PackagedImage>& images);

  // Reads a book held in memory, with the entry and size limits and CRC checks.
  static Result<Entries> readArchiveEntries(std::string_view archive);

  // The whole new book; the entries are consumed so a large book is not held three times.
  static Result<std::string> appendChapter(Entries entries, const nembra::WebEPUBDocumentSnapshot& snapshot,
                                           std::string_view chapterTitleAsTyped,
                                           const std::vector<TalvoEPUBImageResource>& images);

  // The book in the file `book` with the chapter appended, written to the new
  // file `target`: the entries it keeps are copied across one by one, still
  // compressed, so the book is never held in memory. Gives the book's title.
  static Result<std::string> appendChapterToFile(const std::filesystem::path& book, const std::filesystem::path& target,
                                                 const nembra::WebEPUBDocumentSnapshot& snapshot,
                                                 std::string_view chapterTitleAsTyped,
                                                 const std::vector<TalvoEPUBImageResource>& images);

  // What an append writes: the changed package and navigation, the new chapter and its images.
  struct AppendedParts {
    std::string package;
    std::string navigation;
    std::string chapterPath;
    std::string chapter;
    std::vector<TalvoEPUBDocumentRenderer::PackagedImage> images;
  };
  // From the book's entries; only the package's and navigation's bytes are read.
  static Result<AppendedParts> appendedParts(const Entries& entries, const nembra::WebEPUBDocumentSnapshot& snapshot,
                                             std::string_view chapterTitleAsTyped,
                                             const std::vector<TalvoEPUBImageResource>& images);

  struct ExistingDocuments {
    std::string package;
    std::string navigation;
  };
  static Result<ExistingDocuments> existingDocuments(const Entries& entries);
  static std::int64_t nextChapterNumber(const Entries& entries);
  static void updatePackage(Entries& entries, std::string packageText, std::string navigationText,
                            const std::string& chapterPath, std::string chapterBytes,
                            const std::vector<TalvoEPUBDocumentRenderer::PackagedImage>& images);
  static Result<std::string> writeArchive(Entries entries, const std::vector<std::string>& existingPaths,
                                          const std::vector<std::string>& newPaths);

  // The package document named by the container (our books: EPUB/package.opf).
  static std::optional<std::string> packagePathIn(const Entries& entries);
  // The package's dc:title, trimmed; none when the package does not parse.
  static std::optional<std::string> packageTitle(std::string_view packageText);
};
