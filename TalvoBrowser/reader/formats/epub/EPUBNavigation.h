#pragma once
// The book's own table of contents as chapter titles: the EPUB 3 navigation
// document's "toc" nav, else the EPUB 2 NCX. Both are read by the HTML parser
// with recovery (ostrel::html: no DTD, no entity expansion), in time and
// memory proportional to their size.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBPackage.h"

namespace reader {

struct EPUBNavigationLimits {
  // A table of contents of many thousand entries fits; a larger one is not read.
  static constexpr std::uint64_t documentBytes = 4'194'304;
};

// The first label the document gives each archive file it points at, keyed
// by EPUBEntryIndex::key of the file's path (fragments dropped). Entries that
// point outside the archive, or carry no text, name nothing; labels are
// trimmed and at most 240 characters.
using EPUBNavigationTitles = std::unordered_map<std::string, std::string>;

// A navigation document (XHTML with <nav>) or an NCX (<navPoint>), told apart
// by what it holds; `documentPath` is its archive path, the base of its links.
EPUBNavigationTitles epubNavigationTitles(std::string_view document, std::string_view documentPath);

// The package's navigation document, else its NCX; empty when it has neither
// or they cannot be read (a book loads without them).
EPUBNavigationTitles readEPUBNavigationTitles(const EPUBPackage& package, const EPUBArchive& archive,
                                              const EPUBEntryIndex& entries);

} // namespace reader
