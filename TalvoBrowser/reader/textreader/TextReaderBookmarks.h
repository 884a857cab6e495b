#pragma once
// The bookmarks of one text reader's book and the catalog tab the chrome
// shows: added at the shown page with a preview of its first lines, opened,
// deleted, and read again when another window changes the stored list. Main
// thread.
#include <sigc++/signal.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "reader/bookshelf/ReaderPanels.h"
#include "reader/bookshelf/marks/ReaderBookmark.h"
#include "reader/textreader/TextReaderLoading.h"
#include "reader/textreader/TextReaderOverlays.h"
#include "reader/textreader/TextReaderPagination.h"
#include "runtime/UserDefaults.h"

namespace reader {

class TextReaderBookmarks {
public:
  struct Parts {
    TextReaderLoading& loading;
    TextReaderPagination& pagination;
    TextReaderOverlays& overlays;
    runtime::UserDefaults& defaults;
  };

  explicit TextReaderBookmarks(Parts parts);
  TextReaderBookmarks(const TextReaderBookmarks&) = delete;
  TextReaderBookmarks& operator=(const TextReaderBookmarks&) = delete;

  const std::vector<ReaderBookmark>& bookmarks();
  ReaderCatalogTab catalogTab() const { return shownCatalogTab; }
  void setCatalogTab(ReaderCatalogTab tab);
  // A bookmark at the shown page, first in the list; opens the catalog's bookmarks.
  void addBookmark();
  void openBookmark(const ReaderBookmark& bookmark);
  void deleteBookmark(const foundation::UUID& id);
  // The stored list changed (here or in another window): read it again.
  void reloadBookmarks();
  // Where a bookmark's first preview line starts in a chunk's text (0 when absent).
  static std::int64_t bookmarkPreviewOffset(const ReaderBookmark& bookmark, std::string_view chunkText);

  // The bookmark list or the catalog tab changed.
  sigc::signal<void()> bookmarksChanged;

private:
  TextReaderLoading& loading;
  TextReaderPagination& pagination;
  TextReaderOverlays& overlays;
  runtime::UserDefaults& store;
  std::vector<ReaderBookmark> bookmarkList;
  bool bookmarksLoaded = false;
  ReaderCatalogTab shownCatalogTab = ReaderCatalogTab::catalog;
};

} // namespace reader
