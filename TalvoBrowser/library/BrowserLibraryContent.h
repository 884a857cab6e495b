#pragma once
// The library sheet's bookmarks or history: the open folder's folders and
// bookmarks in one ordered run (a list, or two columns from 700 points), or
// the history grouped by day and filtered by the search text. Rows are reused
// as the list scrolls, so long histories show at once. It presents the
// bookmark editor over itself and changes no data: every edit, opening and
// deletion goes out through its closures.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lists/GradualListModel.h"
#include "library/BookmarkEditorView.h"
#include "library/BrowserCollectionSection.h"
#include "library/CollectionFavicon.h"
#include "library/LibraryLines.h"
#include "library/TalvoLibrarySwipeRow.h"
#include "runtime/ScopedConnection.h"

struct BrowserLibraryContentValues {
  BrowserCollectionSection section = BrowserCollectionSection::bookmarks;
  std::vector<ostrel::BrowserBookmark> bookmarks;
  std::vector<ostrel::BrowserBookmarkFolder> bookmarkFolders;
  // The open folder; none: the top level.
  std::optional<foundation::UUID> currentFolderID;
  std::vector<ostrel::BrowserHistoryEntry> history;
  std::string searchText;
};

// What the lists ask of the sheet that holds them.
class BrowserLibraryContentOwner {
public:
  virtual void openURL(const foundation::URL& url) = 0;
  virtual void openURLInNewTab(const foundation::URL& url) = 0;
  virtual void openFolder(const ostrel::BrowserBookmarkFolder& folder) = 0;
  virtual void updateBookmark(const foundation::UUID& id, const std::string& title,
                              const std::optional<foundation::UUID>& folder) = 0;
  virtual std::optional<foundation::UUID> createBookmarkFolder(const std::string& title,
                                                               const std::optional<foundation::UUID>& parent) = 0;
  virtual void deleteBookmark(const foundation::UUID& id) = 0;
  virtual void deleteBookmarkFolder(const foundation::UUID& id) = 0;
  virtual void deleteHistoryEntry(const foundation::UUID& id) = 0;

protected:
  ~BrowserLibraryContentOwner() = default;
};

class BrowserLibraryContent : public Gtk::Box, private BookmarkEditorOwner {
public:
  // The sheet outlives its lists.
  BrowserLibraryContent(BrowserLibraryContentValues values, BrowserLibraryContentOwner& actions,
                        CollectionFavicon::Services iconServices = {});
  ~BrowserLibraryContent() override;

  // New lists, folder, section or search text; the editor stays open.
  void update(BrowserLibraryContentValues values);
  const BrowserLibraryContentValues& values() const { return shown; }

  const std::vector<LibraryLine>& lines() const { return lines_; }
  int columns() const { return columns_; }
  // The empty text's key while nothing is listed.
  std::optional<std::string> emptyTextKey() const;

  // The editor shown over the list, for the bookmark being edited.
  void editBookmark(const ostrel::BrowserBookmark& bookmark);
  BookmarkEditorView* editor() { return editor_.get(); }
  void closeEditor();
  // Escape closes the editor's prompt, else the editor; false when neither is up.
  bool handleEscape();

  // Where a row's swipe rests, by line item id.
  double settledOffset(const std::string& itemID) const;

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  class LineObject;
  class LineView;

  void build();
  void rebuild();
  void applyTexts();
  // Runs after the current handler: the row that called may go with the change.
  void later(std::function<void()> action);
  TalvoLibraryRowActions rowActions(const BookmarkListItem& item);
  TalvoLibraryRowActions rowActions(const ostrel::BrowserHistoryEntry& entry);
  std::optional<foundation::UUID> createTopLevelFolder(const std::string& title) override;
  void saveBookmark(const foundation::UUID& id, const std::string& title,
                    const std::optional<foundation::UUID>& folder) override;
  void dismissEditor() override;

  BrowserLibraryContentValues shown;
  BrowserLibraryContentOwner& actions;
  CollectionFavicon::Services iconServices;
  std::vector<LibraryLine> lines_;
  int columns_ = 1;
  std::map<std::string, double> offsets;

  Gtk::Overlay layers;
  Gtk::Box body{Gtk::Orientation::VERTICAL};
  Gtk::ScrolledWindow scroller;
  Gtk::ListView list;
  Glib::RefPtr<Gio::ListStore<Glib::Object>> store = Gio::ListStore<Glib::Object>::create();
  // After the list: it stops feeding the list before the list goes.
  app::GradualListModel shownLines{store, {}};
  Gtk::Label emptyText;
  std::unique_ptr<BookmarkEditorView> editor_;
  runtime::ScopedConnection languageChanged;
};
