/*
 * Turns the selected page into an archive, stores it, and lists, opens and deletes what is stored.
 * A save runs in two asynchronous steps, archive then store, with one flag held from start to end
 * to keep a second save out. Changes in the store come back through its pagesChanged signal, which
 * updates the list if it is up. Callbacks that may arrive late go through the lifetime guard.
 */
#include "window/BrowserSavedPages.h"

#include "nembra/WebPageArchive.h"
#include "export/TalvoSavedPagesView.h"
#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "window/BrowserAddressEntry.h"

// The inputs are declared before the store, so they are already filled when the store reads its
// disk store from them; the parameter has been moved from by then.
BrowserSavedPages::BrowserSavedPages(BrowserSavedPagesInputs in) : inputs(std::move(in)), store_(inputs.diskStore) {
  registerPanel();
  pagesConnection = store_.pagesChanged.connect([this] { inputs.host.panels.updateShown(); });
}

void BrowserSavedPages::setSaving(bool saving) {
  isSaving = saving;
  // The toolbar shows the saving.
  inputs.host.refreshChrome();
}

void BrowserSavedPages::saveCurrentPage() {
  if (isSaving) return;
  auto* page = inputs.tabs.selectedPage();
  if (!page || !page->currentURL()) return;
  const foundation::URL url = *page->currentURL();
  // Only web pages can be saved. A saved page opened from its file has the file scheme, so it is
  // not archived again.
  const auto scheme = url.lowercasedScheme().value_or("");
  if (scheme != "http" && scheme != "https") return;
  // From here each way out must call setSaving(false), or later saves would be refused.
  setSaving(true);
  // Address and title are captured now, because the tab may move to another page while the archive
  // is being made.
  nembra::makePageArchive(page->webView(),
                  lifetime.guard([this, url, title = page->title()](std::optional<std::string> archive) {
                    if (!archive) {
                      notify("savedPages.saveFailed");
                      setSaving(false);
                      return;
                    }
                    // The flag stays set during the write too; it falls when the store has
                    // answered.
                    store_.savePage(title, url, std::move(*archive),
                                    lifetime.guard([this](std::expected<void, SavedPageStoreError> saved) {
                                      notify(saved ? "savedPages.saved" : "savedPages.saveFailed");
                                      setSaving(false);
                                    }));
                  }));
}

void BrowserSavedPages::showSavedPages() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::savedPages); });
}

void BrowserSavedPages::closeSavedPages() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::savedPages); });
}

void BrowserSavedPages::openSavedPage(const SavedPageRecord& record) {
  // Looked up before the list closes, so the notice about a missing file can appear in the list.
  const auto archive = store_.archivePath(record);
  if (!archive) {
    notify("savedPages.missingFile");
    return;
  }
  closeSavedPages();
  inputs.tabs.openLocalFile(foundation::URL::fileURL(archive->string()), record.title);
  // Synced after the opening, so the field is worked out from the new page and not the one before.
  inputs.host.address.syncAddressText();
}

// Finds the original address of a saved file, or nothing for any other URL.
std::optional<std::string> BrowserSavedPages::sourceAddressFor(const foundation::URL& url) const {
  if (!url.isFileURL()) return std::nullopt;
  const auto path = url.filePath();
  if (!path) return std::nullopt;
  const std::filesystem::path file(*path);
  // The file must lie directly in the store's directory: a file of the same name in a subfolder
  // does not match.
  if (file.parent_path() != store_.diskStore().filesDirectory()) return std::nullopt;
  for (const auto& record : store_.pages())
    if (record.localFileName == file.filename().string()) return record.sourceURL.string();
  return std::nullopt;
}

void BrowserSavedPages::deleteSavedPage(const foundation::UUID& id) {
  store_.deletePage(id, lifetime.guard([this](std::expected<void, SavedPageStoreError> deleted) {
    // Success is silent; only a failure is reported.
    if (!deleted) notify("savedPages.deleteFailed");
  }));
}

TalvoSavedPagesView* BrowserSavedPages::shownList() {
  return inputs.host.panels.shown<TalvoSavedPagesView>(BrowserPanel::savedPages);
}

void BrowserSavedPages::notify(const std::string& key) {
  // The notices take the key, while the list takes the translated text.
  inputs.host.notices.showConfirmationToast(key);
  // The window's toasts lie under the list: it shows its own while it is up.
  if (auto* list = shownList()) list->showNotice(AppLanguage::localized(key));
}

void BrowserSavedPages::registerPanel() {
  inputs.host.panels.registry().add<TalvoSavedPagesView>(
      BrowserPanel::savedPages,
      {
          .make =
              [this] {
                return std::make_unique<TalvoSavedPagesView>(
                    store_.pages(), TalvoSavedPagesActions{
                                        .open = [this](const SavedPageRecord& record) { openSavedPage(record); },
                                        .remove = [this](const SavedPageRecord& record) { deleteSavedPage(record.id); },
                                        .dismiss = [this] { closeSavedPages(); },
                                    });
              },
          .update = [this](TalvoSavedPagesView& view) { view.update(store_.pages()); },
      });
}
