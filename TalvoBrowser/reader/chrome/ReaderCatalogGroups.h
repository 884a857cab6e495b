#pragma once
// How the contents list groups a book's chapters under its volumes (卷, 部,
// Volume, Part ...): a volume row heads the chapters after it up to the next
// volume. A book whose headings are all volume-like (第1集 ... 第90集) or that
// has none is not grouped. No GTK.
#include <vector>

#include "reader/formats/ReaderDocument.h"

namespace reader {

enum class ReaderCatalogRowKind { chapter, volume, chapterInVolume };

// One kind per chapter, in the list's order.
std::vector<ReaderCatalogRowKind> catalogRowKinds(const std::vector<ReaderNavigationChapter>& chapters);

// Whether a contents title is a volume-like heading.
bool isVolumeTitle(const std::string& title);

} // namespace reader
