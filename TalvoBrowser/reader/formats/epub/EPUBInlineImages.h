#pragma once
// A chapter's images: loaded from the archive or a data: address and
// measured; what cannot be shown becomes its alternative text. Pictures of a
// book read from its file are read again when their page is laid out; the
// bytes held with the book (data: addresses, books read from memory) are kept
// within its byte budget. Never fails.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBChapterContent.h"
#include "reader/formats/epub/EPUBPictureArchive.h"

namespace reader {

struct EPUBImageLimits {
  static constexpr std::int64_t bytesPerBook = 20'971'520; // held with the book
  static constexpr std::uint64_t bytesPerImage = 5'242'880;
};

// One per book load, shared by all its chapters: the bytes held.
struct EPUBImageBudget {
  std::int64_t imageBytes = 0;
};

struct EPUBLoadedImage {
  std::string id;
  std::string data;
  std::optional<EPUBEntry> entry = std::nullopt; // where it lies in the archive
};

// The bytes of one image source (1-based position k among the chapter's
// references); none when it cannot be loaded within 5 MiB. `archive` may be
// null: then only data: addresses load.
std::optional<EPUBLoadedImage> loadEPUBImageData(std::string_view source, std::size_t k, std::string_view basePath,
                                                 const EPUBArchive* archive, const EPUBEntryIndex& entries);

struct EPUBAttachedText {
  std::string text; // one U+FFFC per image below
  std::vector<ReaderInlineImage> images;
};

// The k-th U+FFFC stands for the k-th reference; a U+FFFC without one is dropped.
// With `pictures`, the archive's pictures are read from it again when shown.
EPUBAttachedText attachEPUBImages(std::string_view text, const std::vector<EPUBChapterImageReference>& references,
                                  std::string_view basePath, const EPUBArchive* archive, const EPUBEntryIndex& entries,
                                  EPUBImageBudget& budget,
                                  const std::shared_ptr<const EPUBPictureArchive>& pictures = nullptr);

// One list per chunk, taking as many images as the chunk holds U+FFFC.
std::vector<std::vector<ReaderInlineImage>> epubImagesByChunk(const std::vector<std::string>& chunks,
                                                              const std::vector<ReaderInlineImage>& images);

} // namespace reader
