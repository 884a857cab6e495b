#pragma once
// Tree edits of the bookmark library that keep the order of what a folder holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser-model/BrowserBookmark.h"

// One direct child of a folder being deleted, while it moves up a level.
struct PromotedBookmarkItem {
  enum class Kind { folder, bookmark };

  Kind kind = Kind::folder;
  std::int64_t index = 0;  // position in the folder list or the bookmark list
  std::int64_t sortOrder = 0;
  std::string title;

  bool operator==(const PromotedBookmarkItem&) const = default;
};

struct BookmarkOrdering {
  // Removes the folder and moves its direct children to its parent, after
  // what the parent already holds, in promotion order. False (and nothing
  // changed) when no folder has the id, or when the parent's sort orders
  // leave no room for the children below the largest 64-bit value.
  static bool deleteFolder(const foundation::UUID& id, std::vector<ostrel::BrowserBookmarkFolder>& folders,
                           std::vector<ostrel::BrowserBookmark>& bookmarks, foundation::Date at);

  // The folder's direct children: subfolders, then bookmarks, each in list
  // order, sorted stably by sort order and then by title.
  static std::vector<PromotedBookmarkItem> promotedItems(const foundation::UUID& id,
                                                         const std::vector<ostrel::BrowserBookmarkFolder>& folders,
                                                         const std::vector<ostrel::BrowserBookmark>& bookmarks);

  // The ordering of names a file browser uses: by the current locale, letter
  // case ignored, runs of digits by their value. Negative, zero or positive.
  static int localizedStandardCompare(std::string_view a, std::string_view b);
};
