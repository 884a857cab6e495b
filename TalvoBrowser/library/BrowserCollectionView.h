#pragma once
// The library sheet: a cover over the window with its bookmarks (and their
// folders), its history (searched, grouped by day, cleared by time range) and
// its downloads, one section at a time under a segmented picker. It owns no
// library data: the lists come in as values and every change goes out through
// closures. Done and Escape close it.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/icons/TalvoIcon.h"
#include "app/style/DestructiveConfirmation.h"
#include "library/BrowserCollectionSection.h"
#include "library/BrowserHistoryClearRange.h"
#include "library/BrowserLibraryContent.h"
#include "runtime/ScopedConnection.h"

struct BrowserCollectionValues {
  std::vector<ostrel::BrowserBookmark> bookmarks;
  std::vector<ostrel::BrowserBookmarkFolder> bookmarkFolders;
  std::vector<ostrel::BrowserHistoryEntry> history;
};

// What the sheet asks of its window. A request the window leaves unanswered
// does nothing (and makes no folder).
class BrowserCollectionOwner {
public:
  // The lists' requests; the sheet itself opens folders and lifts the history
  // limit before an entry goes.
  virtual void openURL(const foundation::URL&) {}
  virtual void openURLInNewTab(const foundation::URL&) {}
  virtual void updateBookmark(const foundation::UUID&, const std::string&, const std::optional<foundation::UUID>&) {}
  virtual std::optional<foundation::UUID> createBookmarkFolder(const std::string&,
                                                               const std::optional<foundation::UUID>&) {
    return std::nullopt;
  }
  virtual void deleteBookmark(const foundation::UUID&) {}
  virtual void deleteBookmarkFolder(const foundation::UUID&) {}
  virtual void deleteHistoryEntry(const foundation::UUID&) {}
  virtual void clearHistory(BrowserHistoryClearRange) {}
  virtual void dismiss() {}
  // The window went to the background (minimised or hidden) or the sheet
  // went away: transfers the sheet runs stop.
  virtual void enteredBackground() {}

protected:
  ~BrowserCollectionOwner() = default;
};

// A section drawn by another part of the window (downloads): its content and
// the actions it puts in the sheet's title row. A section without one shows a
// placeholder.
struct BrowserCollectionSectionContent {
  std::function<std::unique_ptr<Gtk::Widget>()> makeContent;
  std::function<std::unique_ptr<Gtk::Widget>()> makeActions;
};

class BrowserCollectionView : public Gtk::Box, private BrowserLibraryContentOwner {
public:
  BrowserCollectionView(BrowserCollectionSection section, std::optional<std::int64_t> historyLimit,
                        BrowserCollectionValues values, BrowserCollectionOwner& actions,
                        std::map<BrowserCollectionSection, BrowserCollectionSectionContent> otherSections = {},
                        CollectionFavicon::Services iconServices = {});
  ~BrowserCollectionView() override;

  // The window's lists changed.
  void update(BrowserCollectionValues values);

  // The sheet's own state and operations.
  BrowserCollectionSection selectedSection() const { return section; }
  void selectSection(BrowserCollectionSection section);
  const std::string& searchText() const { return search; }
  void setSearchText(const std::string& text);
  std::optional<std::int64_t> visibleHistoryLimit() const { return historyLimit; }
  const std::vector<ostrel::BrowserBookmarkFolder>& bookmarkFolderPath() const { return folderPath; }
  void openFolder(const ostrel::BrowserBookmarkFolder& folder) override;
  void leaveFolder();
  void removeHistoryEntry(const foundation::UUID& id);
  void clearHistoryRange(BrowserHistoryClearRange range);
  // The clear menu's items: asks first, naming how many pages go; nothing to clear asks nothing.
  void requestClearHistory(BrowserHistoryClearRange range);
  DestructiveConfirmation& clearHistoryConfirmation() { return clearConfirmation; }
  // History entries a clear of the range would remove now.
  std::size_t historyCount(BrowserHistoryClearRange range) const;
  // The header's title key: the open folder's title inside a folder.
  std::string titleKey() const;
  // Done and Escape; Escape first closes the bookmark editor when it is up.
  void pressDone();
  bool handleEscape();
  // The toplevel's state says whether the window is in the background.
  static bool isBackgroundState(GdkToplevelState state, bool windowVisible);

  BrowserLibraryContent* libraryContent() { return library.get(); }

private:
  // The lists' requests, handed on to the window but for opening a folder.
  void openURL(const foundation::URL& url) override;
  void openURLInNewTab(const foundation::URL& url) override;
  void updateBookmark(const foundation::UUID& id, const std::string& title,
                      const std::optional<foundation::UUID>& folder) override;
  std::optional<foundation::UUID> createBookmarkFolder(const std::string& title,
                                                       const std::optional<foundation::UUID>& parent) override;
  void deleteBookmark(const foundation::UUID& id) override;
  void deleteBookmarkFolder(const foundation::UUID& id) override;
  void deleteHistoryEntry(const foundation::UUID& id) override;
  void build();
  void applyTexts();
  void refresh();
  void refreshContent();
  void refreshClearMenu();
  BrowserLibraryContentValues libraryValues() const;
  void watchToplevel();
  void stopWatchingToplevel();
  void toplevelChanged();

  BrowserCollectionSection section;
  std::optional<std::int64_t> historyLimit;
  BrowserCollectionValues values;
  BrowserCollectionOwner& actions;
  std::map<BrowserCollectionSection, BrowserCollectionSectionContent> otherSections;
  CollectionFavicon::Services iconServices;
  std::string search;
  std::vector<ostrel::BrowserBookmarkFolder> folderPath;
  bool inBackground = false;
  bool settingSection = false;

  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::VERTICAL, 12};
  Gtk::Box topBar{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button back;
  Gtk::Label title;
  Gtk::Box spacer;
  Gtk::Box sectionActions{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::MenuButton clearMenu;
  Gtk::Popover clearPopover;
  Gtk::Box clearItems{Gtk::Orientation::VERTICAL};
  std::vector<std::pair<BrowserHistoryClearRange, Gtk::Button*>> clearButtons;
  DestructiveConfirmation clearConfirmation;
  std::unique_ptr<Gtk::Widget> otherActions;
  Gtk::Button done;
  Gtk::Box picker{Gtk::Orientation::HORIZONTAL};
  std::vector<std::pair<BrowserCollectionSection, Gtk::ToggleButton*>> segments;
  Gtk::Box searchCapsule{Gtk::Orientation::HORIZONTAL, 12};
  TalvoIcon searchIcon{TalvoIconAsset::customSearch, 22};
  Gtk::Text searchField;
  Gtk::Separator divider;
  Gtk::Box contentArea{Gtk::Orientation::VERTICAL};
  std::unique_ptr<BrowserLibraryContent> library;
  std::unique_ptr<Gtk::Widget> content;
  Gtk::Label placeholder;

  GdkToplevel* watchedToplevel = nullptr;
  gulong toplevelHandler = 0;
  Gtk::Window* watchedWindow = nullptr;
  runtime::ScopedConnection languageChanged;
  runtime::ScopedConnection windowVisibility;
};
