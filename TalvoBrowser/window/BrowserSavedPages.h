#pragma once
// The window's saved pages: saving the shown page for later (one save at a
// time), the saved-pages list and what it does: opening an archive offline
// in the selected tab with the page's own address in the field, deleting
// after a confirmation, closing.
#include <functional>
#include <optional>
#include <string>

#include "export/SavedPageStore.h"
#include "runtime/LifetimeToken.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceTabs.h"

class TalvoSavedPagesView;

struct BrowserSavedPagesInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  SavedPageDiskStore diskStore = {};
};

class BrowserSavedPages {
public:
  // Adds the list to the host's registry.
  explicit BrowserSavedPages(BrowserSavedPagesInputs inputs);

  SavedPageStore& store() { return store_; }
  bool isSavingPageArchive() const { return isSaving; }

  // The shown http(s) page into the store; nothing while a save runs.
  void saveCurrentPage();
  void showSavedPages();
  void openSavedPage(const SavedPageRecord& record);
  void deleteSavedPage(const foundation::UUID& id);
  void closeSavedPages();
  // The field shows a saved page by the address it was saved from.
  std::optional<std::string> sourceAddressFor(const foundation::URL& url) const;

private:
  void registerPanel();
  void notify(const std::string& key);
  void setSaving(bool saving);
  TalvoSavedPagesView* shownList();

  BrowserSavedPagesInputs inputs;
  SavedPageStore store_;
  bool isSaving = false;
  sigc::connection pagesConnection;
  runtime::LifetimeToken lifetime;
};
