/*
 * Follows a book file through its archive, entry index and package to the cover's path and returns
 * that entry's bytes; a step that fails gives none and drops its error.
 */
#include "reader/formats/epub/EPUBCoverImage.h"

#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBInlineImages.h"
#include "reader/formats/epub/EPUBPackage.h"

namespace reader {

std::optional<std::string> readEPUBCoverImage(const std::filesystem::path& file) {
  const auto archive = EPUBArchive::open(file);
  if (!archive) return std::nullopt;
  const auto entries = archive->indexEntries();
  if (!entries) return std::nullopt;
  const auto package = readEPUBPackage(*archive, *entries);
  if (!package) return std::nullopt;
  const auto path = epubCoverImagePath(*package);
  if (!path) return std::nullopt;
  auto bytes = archive->readEntry(*path, *entries, EPUBImageLimits::bytesPerImage);
  // An entry without bytes counts as no cover.
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::move(*bytes);
}

} // namespace reader
