#pragma once
// The bookmark editor's folder picker: the folder tree depth-first, each
// folder followed by its subfolders, siblings in bookmark order. Folders
// whose parents do not lead to the top level (orphans, cycles) are left out
// with everything below them; no folder is listed twice.
#include <cstdint>
#include <string>
#include <vector>

#include "browser-model/BrowserBookmark.h"

struct BookmarkFolderChoice {
  ostrel::BrowserBookmarkFolder folder;
  std::int64_t depth = 0; // 0 for a top-level folder

  bool operator==(const BookmarkFolderChoice&) const = default;
};

std::vector<BookmarkFolderChoice> folderChoices(const std::vector<ostrel::BrowserBookmarkFolder>& folders);

// The folders the picker offers: the library's, then the ones made from the
// editor that the library does not hold (yet).
std::vector<ostrel::BrowserBookmarkFolder> allFolders(const std::vector<ostrel::BrowserBookmarkFolder>& folders,
                                                      const std::vector<ostrel::BrowserBookmarkFolder>& created);

// The picker's text for a choice: one IDEOGRAPHIC SPACE per level, then the title.
std::string folderChoiceLabel(const BookmarkFolderChoice& choice);
