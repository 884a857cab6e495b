#pragma once
// The window's library sheet: its launchers (bookmarks, the whole history,
// the recent history, downloads) and the sheet over the page, built from the
// workspace's lists and wired to the workspace's bookmark and history
// operations. The downloads section is filled by whoever gives it.
#include <functional>
#include <optional>
#include <string>

#include "library/BrowserCollectionView.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserDownloadsSection.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspaceTabs.h"

struct BrowserLibrarySheetInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WorkspaceLibrary& library;
  // The downloads section's content and actions, which stop when the window goes to the background.
  BrowserDownloadsSection& downloads;
};

class BrowserLibrarySheet : private BrowserCollectionOwner {
public:
  // The recent-history press shows this many entries at first.
  static constexpr std::int64_t recentHistoryLimit = 6;

  // Adds the sheet to the host's registry and follows the workspace's lists.
  explicit BrowserLibrarySheet(BrowserLibrarySheetInputs inputs);
  ~BrowserLibrarySheet();
  BrowserLibrarySheet(const BrowserLibrarySheet&) = delete;
  BrowserLibrarySheet& operator=(const BrowserLibrarySheet&) = delete;

  void showBookmarks();
  void showHistory();
  void showRecentHistory();
  void close();
  // Leaves the sheet and any reader, then opens the address in a new standard tab.
  void openURLInNewTab(const foundation::URL& url) override;

  // The sheet shown now, if any.
  BrowserCollectionView* shownSheet() const;

private:
  void registerPanel();
  void present(const BrowserCollectionPresentation& presentation);
  BrowserCollectionValues values() const;
  // The sheet's requests.
  void openURL(const foundation::URL& url) override;
  void updateBookmark(const foundation::UUID& id, const std::string& title,
                      const std::optional<foundation::UUID>& folder) override;
  std::optional<foundation::UUID> createBookmarkFolder(const std::string& title,
                                                       const std::optional<foundation::UUID>& parent) override;
  void deleteBookmark(const foundation::UUID& id) override;
  void deleteBookmarkFolder(const foundation::UUID& id) override;
  void deleteHistoryEntry(const foundation::UUID& id) override;
  void clearHistory(BrowserHistoryClearRange range) override;
  void dismiss() override;
  void enteredBackground() override;

  BrowserLibrarySheetInputs inputs;
  std::string shownPresentationID;
  runtime::ConnectionSet connections;
};
