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

void BrowserLibrarySheet::showRecentHistory() { present(BrowserCollectionPresentation::history(recentHistoryLimit)); }

void BrowserLibrarySheet::present(const BrowserCollectionPresentation& presentation) {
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
  inputs.tabs.openInNewTab(url, ostrel::TabPrivacy::standard);
  inputs.host.address.syncAddressText();
}

BrowserCollectionView* BrowserLibrarySheet::shownSheet() const {
  return inputs.host.panels.shown<BrowserCollectionView>(BrowserPanel::collection);
}

BrowserCollectionValues BrowserLibrarySheet::values() const {
  return BrowserCollectionValues{inputs.library.bookmarks(), inputs.library.bookmarkFolders(),
                                 inputs.library.history()};
}

BrowserCollectionActions BrowserLibrarySheet::actions() {
  auto& library = inputs.library;
  BrowserCollectionActions sheet;
  sheet.library.openURL = [this](const foundation::URL& url) { inputs.host.address.openURLFromReader(url); };
  sheet.library.openURLInNewTab = [this](const foundation::URL& url) { openURLInNewTab(url); };
  sheet.library.updateBookmark = [&library](const foundation::UUID& id, const std::string& title,
                                            const std::optional<foundation::UUID>& folder) {
    library.updateBookmark(id, title, folder);
  };
  sheet.library.createBookmarkFolder = [&library](const std::string& title,
                                                  const std::optional<foundation::UUID>& parent) {
    return library.createBookmarkFolder(title, parent);
  };
  sheet.library.deleteBookmark = [&library](const foundation::UUID& id) { library.deleteBookmark(id); };
  sheet.library.deleteBookmarkFolder = [&library](const foundation::UUID& id) { library.deleteBookmarkFolder(id); };
  sheet.library.deleteHistoryEntry = [&library](const foundation::UUID& id) { library.deleteHistoryEntry(id); };
  sheet.clearHistory = [&library](BrowserHistoryClearRange range) { library.clearHistory(range); };
  sheet.dismiss = [this] { close(); };
  sheet.enteredBackground = [this] { inputs.downloads.enteredBackground(); };
  return sheet;
}

void BrowserLibrarySheet::registerPanel() {
  inputs.host.panels.registry().add<BrowserCollectionView>(
      BrowserPanel::collection, {
                                    .make = [this]() -> std::unique_ptr<BrowserCollectionView> {
                                      const auto& presentation = inputs.host.presentation().collectionPresentation;
                                      if (!presentation) return nullptr;
                                      shownPresentationID = presentation->id();
                                      std::map<BrowserCollectionSection, BrowserCollectionSectionContent> others;
                                      others[BrowserCollectionSection::downloads] = inputs.downloads.section();
                                      return std::make_unique<BrowserCollectionView>(sectionOf(presentation->kind),
                                                                                     presentation->limit, values(),
                                                                                     actions(), std::move(others));
                                    },
                                    .update = [this](BrowserCollectionView& sheet) { sheet.update(values()); },
                                    .isCurrent =
                                        [this](const BrowserCollectionView&) {
                                          const auto& presentation = inputs.host.presentation().collectionPresentation;
                                          return presentation && presentation->id() == shownPresentationID;
                                        },
                                });
}
