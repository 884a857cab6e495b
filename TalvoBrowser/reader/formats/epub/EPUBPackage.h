#pragma once
// META-INF/container.xml and the OPF package document: the package path, the
// title, the manifest and the spine. Parsed with libxml2's SAX interface and
// no entity expansion, no DTD loading and no network.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/formats/epub/EPUBArchive.h"

namespace reader {

struct EPUBPackageManifestItem {
  std::string href;
  std::string mediaType; // empty when the item has none
  bool operator==(const EPUBPackageManifestItem&) const = default;
};

struct EPUBPackage {
  std::string packagePath; // normalized archive path of the OPF file
  std::string title;
  std::map<std::string, EPUBPackageManifestItem> manifest;
  std::vector<std::string> spine; // idrefs in document order
  // The manifest id of the cover picture: the item marked "cover-image", else
  // the one a <meta name="cover"> names; none when neither is in the manifest.
  std::optional<std::string> coverImageID = {};
  // The book's own table of contents: the manifest id of the EPUB 3
  // navigation document (the item marked "nav") and of the EPUB 2 NCX (the one
  // the spine's "toc" names, else the item of the NCX media type); none when
  // the manifest has no such item.
  std::optional<std::string> navigationID = {};
  std::optional<std::string> ncxID = {};
  // The spine's page-progression-direction.
  ReaderPageProgression pageProgression = ReaderPageProgression::unstated;
  // The first dc:language, as written ("zh-TW"); none when the package names none.
  std::optional<std::string> language = {};
};

struct EPUBPackageLimits {
  static constexpr std::uint64_t containerBytes = 1'048'576;
  static constexpr std::uint64_t packageBytes = 1'048'576;
  static constexpr std::string_view containerPath = "META-INF/container.xml";
};

// The normalized full-path of the first rootfile (the default rendition); none when the document is
// not well-formed, names no rootfile path, or the path does not end in ".opf".
std::optional<std::string> epubPackagePath(std::string_view containerDocument);

// Title, manifest and spine of a package document; none when it is not
// well-formed or its manifest or spine is empty.
std::optional<EPUBPackage> parseEPUBPackage(std::string_view packageDocument, std::string packagePath);

// The archive path of the package's cover picture: the cover item when it is
// a raster image, else a raster image item whose id or file name says
// "cover"; none without one.
std::optional<std::string> epubCoverImagePath(const EPUBPackage& package);

// The container, then the package it names.
EPUBResult<EPUBPackage> readEPUBPackage(const EPUBArchive& archive, const EPUBEntryIndex& entries);

} // namespace reader
