/*
 * Opens the collection sheet for bookmarks or history and carries its requests to the workspace.
 * The launchers go through present(), which records the wanted presentation in the window's state;
 * the factory in registerPanel() reads it back from there to build the sheet. The id kept in
 * shownPresentationID ties a built sheet to its presentation, so that a request for another one
 * replaces it. Edits go straight to the library, and the sheet gets fresh lists from the library's
 * change signals, not from the edit calls.
 */
#include "window/BrowserLibrarySheet.h"
#include "window/BrowserAddressEntry.h"

namespace {

BrowserCollectionSection sectionOf(BrowserCollectionPresentation::Kind kind) {
  switch (kind) {
  case BrowserCollectionPresentation::Kind::history: return BrowserCollectionSection::history;
  case BrowserCollectionPresentation::Kind::bookmarks: return BrowserCollectionSection::bookmarks;
  case BrowserCollectionPresentation::Kind::downloads: return BrowserCollectionSection::downloads;
  }
  return BrowserCollectionSection::bookmarks;
}

} // namespace

BrowserLibrarySheet::BrowserLibrarySheet(BrowserLibrarySheetInputs in) : inputs(std::move(in)) {
  registerPanel();
  // One handler serves the three signals: whichever list changed, the open sheet gets all three
  // again, and with no sheet open nothing is done.
  for (auto* changed :
       {&inputs.library.bookmarksChanged, &inputs.library.bookmarkFoldersChanged, &inputs.library.historyChanged}) {
    connections.add(changed->connect([this] {
      if (auto* sheet = shownSheet()) sheet->update(values());
    }));
  }
}

BrowserLibrarySheet::~BrowserLibrarySheet() = default;

void BrowserLibrarySheet::showBookmarks() { present(BrowserCollectionPresentation::bookmarks()); }

void BrowserLibrarySheet::showHistory() { present(BrowserCollectionPresentation::history(std::nullopt)); }

// The limit of 6 is part of the presentation, and the factory passes it on to the view;
// showHistory() sets no limit.
void BrowserLibrarySheet::showRecentHistory() { present(BrowserCollectionPresentation::history(recentHistoryLimit)); }

void BrowserLibrarySheet::present(const BrowserCollectionPresentation& presentation) {
  // State first: isCurrent and the factory both read the presentation from it, so dropping or
  // building earlier would work with the old one.
  inputs.host.updatePresentation([&](BrowserPresentationState& state) { state.showCollection(presentation); });
  // Another presentation gets a sheet of its own.
  inputs.host.panels.dropIfStale(BrowserPanel::collection);
  inputs.host.panels.show(visiblePanels(inputs.host.presentation()));
}

void BrowserLibrarySheet::close() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::collection); });
}

void BrowserLibrarySheet::openURLInNewTab(const foundation::URL& url) {
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::collection);
    state.hide(BrowserPanel::readerPresentation);
  });
  // Standard privacy is passed whatever the selected tab is, so the new tab is not private even
  // when that one is.
  inputs.tabs.openInNewTab(url, ostrel::TabPrivacy::standard);
  inputs.host.address.syncAddressText();
}

// Null when the sheet isn't shown, so callers must check.
BrowserCollectionView* BrowserLibrarySheet::shownSheet() const {
  return inputs.host.panels.shown<BrowserCollectionView>(BrowserPanel::collection);
}

BrowserCollectionValues BrowserLibrarySheet::values() const {
  return BrowserCollectionValues{inputs.library.bookmarks(), inputs.library.bookmarkFolders(),
                                 inputs.library.history()};
}

// Goes through address entry, unlike openURLInNewTab(), which hands the address to the tabs.
void BrowserLibrarySheet::openURL(const foundation::URL& url) { inputs.host.address.openURLFromReader(url); }

void BrowserLibrarySheet::updateBookmark(const foundation::UUID& id, const std::string& title,
                                         const std::optional<foundation::UUID>& folder) {
  inputs.library.updateBookmark(id, title, folder);
}

std::optional<foundation::UUID>
BrowserLibrarySheet::createBookmarkFolder(const std::string& title, const std::optional<foundation::UUID>& parent) {
  return inputs.library.createBookmarkFolder(title, parent);
}

void BrowserLibrarySheet::deleteBookmark(const foundation::UUID& id) { inputs.library.deleteBookmark(id); }

void BrowserLibrarySheet::deleteBookmarkFolder(const foundation::UUID& id) { inputs.library.deleteBookmarkFolder(id); }

void BrowserLibrarySheet::deleteHistoryEntry(const foundation::UUID& id) { inputs.library.deleteHistoryEntry(id); }

void BrowserLibrarySheet::clearHistory(BrowserHistoryClearRange range) { inputs.library.clearHistory(range); }

void BrowserLibrarySheet::dismiss() { close(); }

void BrowserLibrarySheet::enteredBackground() { inputs.downloads.enteredBackground(); }

void BrowserLibrarySheet::registerPanel() {
  inputs.host.panels.registry().add<BrowserCollectionView>(
      BrowserPanel::collection, {
                                    .make = [this]() -> std::unique_ptr<BrowserCollectionView> {
                                      const auto& presentation = inputs.host.presentation().collectionPresentation;
                                      if (!presentation) return nullptr;
                                      // Noted when the sheet is built, not in present(): isCurrent
                                      // must compare with the sheet that exists, not the one just
                                      // asked for. With a sheet built for id A and id B now in the
                                      // state, the two differ and the old sheet counts as stale.
                                      shownPresentationID = presentation->id();
                                      std::map<BrowserCollectionSection, BrowserCollectionSectionContent> others;
                                      // Downloads come in only here; later updates pass bookmarks,
                                      // folders and history alone.
                                      others[BrowserCollectionSection::downloads] = inputs.downloads.section();
                                      return std::make_unique<BrowserCollectionView>(
                                          sectionOf(presentation->kind), presentation->limit, values(),
                                          static_cast<BrowserCollectionOwner&>(*this), std::move(others));
                                    },
                                    .update = [this](BrowserCollectionView& sheet) { sheet.update(values()); },
                                    .isCurrent =
                                        [this](const BrowserCollectionView&) {
                                          const auto& presentation = inputs.host.presentation().collectionPresentation;
                                          // A cleared presentation also makes the sheet stale.
                                          return presentation && presentation->id() == shownPresentationID;
                                        },
                                });
}
