#pragma once
// Turns one EPUB file into a complete ReaderDocument: the archive, container
// and package, then the first 10,000 spine items as chapters (one for each
// file: sections inside one file are not split) with their inline images,
// titled as the book's own table of contents names them. Synchronous and stateless: each load opens its own archive
// handle, so loads may run at once on different threads; callers run it off the main thread.
// A long book is also handed out as it is decoded (streamDocument): its opening chapters first, so its
// first pages show while the rest is read.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reader/formats/ReaderDocument.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBInlineImages.h"
#include "reader/formats/epub/EPUBPackage.h"
#include "reader/formats/epub/EPUBPaths.h"

namespace reader {

class EPUBDocumentLoader {
public:
  static constexpr std::size_t spineItems = EPUBArchive::maximumEntries;
  static constexpr std::uint64_t chapterBytes = 2'097'152;
  // A book's text (without its markup) lies in the caches folder while it is open, not in memory, so
  // its length is no matter for the reader; it is refused (tooMuchText) only past 1 GiB of it, many
  // times the longest books, so that a small file made to unpack into 10,000 full-size chapters cannot
  // fill the disk.
  static constexpr std::uint64_t totalTextBytes = 1'073'741'824;

  EPUBDocumentLoader() = delete;

  static EPUBResult<ReaderDocument> loadDocument(const std::filesystem::path& file, std::string_view fallbackTitle);
  // Partial documents are handed out once this many chunks are decoded, then each time
  // the count has grown fourfold; a shorter book comes whole.
  static constexpr std::size_t firstPartialChunks = 32;
  static constexpr std::size_t partialGrowth = 4;
  // Hands `partial` each such snapshot (isComplete false, one id with the whole),
  // on the caller's thread; it answers false to stop. Returns the complete document, or
  // the part read when `partial` stopped it.
  using PartialDocument = std::function<bool(const ReaderDocument&)>;
  static EPUBResult<ReaderDocument> streamDocument(const std::filesystem::path& file, std::string_view fallbackTitle,
                                                   const PartialDocument& partial);
  // What a library checks before it keeps a book: the package and the opening chapters (a partial
  // document), so a long book is not read whole; the whole book only where its chapters' declared sizes
  // could hold more text than a book may.
  static EPUBResult<ReaderDocument> loadOpening(const std::filesystem::path& file, std::string_view fallbackTitle);
  // The same from an archive already open (a book held in memory).
  static EPUBResult<ReaderDocument> loadDocument(const EPUBArchive& archive, std::string_view fallbackTitle);
  // With `pictures`, the book's pictures are read from it when shown instead of held.
  static EPUBResult<ReaderDocument> buildDocument(const EPUBPackage& package, const EPUBArchive& archive,
                                                  const EPUBEntryIndex& entries, std::string_view fallbackTitle,
                                                  const std::shared_ptr<const EPUBPictureArchive>& pictures = nullptr,
                                                  const PartialDocument& partial = {});

  // An "image/…" media type, or a jpg, jpeg, png, gif or webp path; never an
  // SVG, whose <text> is read as a chapter's.
  static bool isImageItem(std::string_view path, std::string_view mediaType);

  struct ImageChapter {
    std::string title;
    std::string chunk; // the single U+FFFC
    ReaderInlineImage image;
  };
  // A spine item that is an image itself; none when it cannot be shown.
  static std::optional<ImageChapter> imageChapter(std::string_view href, std::string_view path,
                                                  std::string_view packagePath, const EPUBArchive& archive,
                                                  const EPUBEntryIndex& entries, EPUBImageBudget& budget,
                                                  const std::shared_ptr<const EPUBPictureArchive>& pictures = nullptr);

  static std::optional<std::string> resolvePath(std::string_view reference, std::string_view basePath) {
    return resolveEPUBPath(reference, basePath);
  }
  static std::string displayTitle(std::string_view title, std::string_view fallback) {
    return epubDisplayTitle(title, fallback);
  }
};

} // namespace reader
