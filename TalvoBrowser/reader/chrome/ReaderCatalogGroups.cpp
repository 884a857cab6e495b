/*
 * Tells a contents list's volumes from its chapters by asking the chapter detector whether a title
 * by itself reads as a container.
 */
#include "reader/chrome/ReaderCatalogGroups.h"

#include "reader/chapters/ReaderChapterDetector.h"

namespace reader {

bool isVolumeTitle(const std::string& title) {
  const auto candidate = ReaderChapterDetector::candidate(title, 0, 0);
  return candidate && candidate->isContainer;
}

std::vector<ReaderCatalogRowKind> catalogRowKinds(const std::vector<ReaderNavigationChapter>& chapters) {
  std::vector<ReaderCatalogRowKind> kinds(chapters.size(), ReaderCatalogRowKind::chapter);
  std::vector<bool> volume;
  volume.reserve(chapters.size());
  for (const auto& chapter : chapters) volume.push_back(isVolumeTitle(chapter.title));
  // Grouping needs a volume with at least one chapter under it.
  bool grouped = false;
  // Written as i + 1 so that an empty list does not wrap below zero.
  for (std::size_t i = 0; i + 1 < volume.size() && !grouped; ++i) grouped = volume[i] && !volume[i + 1];
  if (!grouped) return kinds;
  bool inVolume = false;
  // Rows before the first volume stay plain: chapter, volume, chapter gives chapter, volume,
  // chapterInVolume.
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (volume[i]) {
      kinds[i] = ReaderCatalogRowKind::volume;
      inVolume = true;
    } else if (inVolume) {
      kinds[i] = ReaderCatalogRowKind::chapterInVolume;
    }
  }
  return kinds;
}

} // namespace reader
