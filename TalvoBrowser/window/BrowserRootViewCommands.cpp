// The root view's window commands: one row per command name, the operation
// behind the toolbar's buttons, the menu bar and the keys.
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

#include "app/style/WindowOf.h"
#include "sitesettings/WebFontSettings.h"

void BrowserRootView::installCommands() {
  using C = BrowserWindowCommand;
  using T = SelectedTabCommand;
  // With a book open the window's controls stay usable: they leave the book first.
  const auto leavingBook = [this](std::function<void()> run) {
    return [this, run = std::move(run)] {
      if (presentation_.isShowing(BrowserPanel::readerPresentation)) readerSession_.closeReader();
      run();
    };
  };
  // What needs the toolbar (the address field, the find bar) leaves full screen first.
  commands_.install({
      {C::focusAddress,
       [this] {
         fullscreen_.exit();
         address_.beginAddressInput();
       }},
      {C::submitAddress, [this] { address_.submitAddress(); }},
      {C::cancelAddress, [this] { address_.dismissAddressInput(); }},
      {C::newTab, leavingBook([this] {
         fullscreen_.exit();
         tabs_.newTab();
       })},
      {C::newPrivateTab,
       [this] {
         fullscreen_.exit();
         tabs_.newPrivateTab();
       }},
      {C::newWindow, leavingBook([this] { newWindow(); })},
      {C::showTabs, leavingBook([this] {
         address_.dismissAddressInput();
         updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::tabs); });
       })},
      {C::showSiteControls, leavingBook([this] { screens_->siteControls().showSiteControls(); })},
      // Settings opens over a book, which is there again when Settings closes.
      {C::showSettings,
       [this] {
         address_.dismissAddressInput();
         updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
       }},
      {C::showAcceleration, leavingBook([this] {
         address_.dismissAddressInput();
         updatePresentation([](BrowserPresentationState& state) {
           state.isEditingTabAcceleration = true;
           state.show(BrowserPanel::acceleration);
         });
       })},
      {C::showDownloads, leavingBook([this] {
         address_.dismissAddressInput();
         showDownloads();
       })},
      {C::showBookmarks, leavingBook([this] {
         address_.dismissAddressInput();
         screens_->librarySheet().showBookmarks();
       })},
      {C::showHistory, leavingBook([this] {
         address_.dismissAddressInput();
         screens_->librarySheet().showHistory();
       })},
      {C::showSavedPages, leavingBook([this] {
         address_.dismissAddressInput();
         screens_->savedPages().showSavedPages();
       })},
      {C::showBookshelf, leavingBook([this] { screens_->readerBookshelf().showReaderBookshelf(); })},
      {C::importBook,
       [this] {
         address_.dismissAddressInput();
         screens_->readerImport().beginDesktopReaderImport();
       }},
      {C::showToolbarConfiguration, leavingBook([this] {
         address_.dismissAddressInput();
         screens_->configurableToolbar().showToolbarConfiguration();
       })},
      {C::toggleFullscreen,
       [this] {
         address_.dismissAddressInput();
         toggleFullscreen();
       }},
      {C::nextTab, [this] { tabs_.showNeighbourTab(true); }},
      {C::previousTab, [this] { tabs_.showNeighbourTab(false); }},
  });
  commands_.install(
      {
          {T::closeTab,
           [this] {
             if (!isDesktopChromeEnabled(presentation_) || shellPanelPresented) return;
             const auto tab = workspace_->tabs().selectedTab();
             if (!tab) return;
             address_.dismissAddressInput();
             tabs_.closeTab(tab->id);
             address_.syncAddressText();
           }},
          {T::goBack,
           [this] {
             // Back from a book is leaving it.
             if (presentation_.isShowing(BrowserPanel::readerPresentation)) return readerSession_.closeReader();
             address_.dismissAddressInput();
             if (presentation_.isShowing(BrowserPanel::homeBookshelf)) return goHome();
             auto* page = workspace_->tabs().selectedPage();
             // A tab whose first load failed came from its home page.
             if (page && page->failedBeforeAnyPage()) return goHome();
             if (page) page->goBack();
           }},
          {T::goForward, leavingBook([this] {
             address_.dismissAddressInput();
             if (auto* page = workspace_->tabs().selectedPage()) page->goForward();
           })},
          {T::goHome,
           [this] {
             address_.dismissAddressInput();
             goHome();
           }},
          {T::reload, leavingBook([this] {
             address_.dismissAddressInput();
             if (auto* page = workspace_->tabs().selectedPage()) page->reload();
           })},
          {T::findInPage, leavingBook([this] {
             fullscreen_.exit();
             address_.dismissAddressInput();
             updatePresentation([](BrowserPresentationState& state) {
               state.findInPageInitialQuery.clear();
               state.isShowingFindInPage = true;
             });
             findBar.focusQuery();
           })},
          {T::textLarger, [this] { screens_->moreMenu().stepTextSize(1); }},
          {T::textSmaller, [this] { screens_->moreMenu().stepTextSize(-1); }},
          {T::textReset, [this] { screens_->moreMenu().setTextSize(WebFontSettings::defaultScale); }},
      },
      [this](DesktopPageTool tool) {
        if (presentation_.isShowing(BrowserPanel::readerPresentation)) readerSession_.closeReader();
        performPageTool(tool);
      });
}

void BrowserRootView::refreshCommandStates() {
  // Commands of screens this window cannot show stay off.
  commands_.setEnabled(BrowserWindowCommand::showTabs, panelHost.hasContent(BrowserPanel::tabs));
  for (const auto command : {BrowserWindowCommand::showBookmarks, BrowserWindowCommand::showHistory})
    commands_.setEnabled(command, panelHost.hasContent(BrowserPanel::collection));
  // Text size acts on the web page: nothing it did would show while a book covers the page.
  const bool bookOverPage = presentation_.isShowing(BrowserPanel::readerPresentation);
  for (const auto command :
       {SelectedTabCommand::textLarger, SelectedTabCommand::textSmaller, SelectedTabCommand::textReset})
    commands_.setEnabled(command, !bookOverPage);
  screens_->moreMenu().refreshPageTools();
}

void BrowserRootView::root_vfunc() {
  Gtk::Box::root_vfunc();
  commands_.followWindow(windowOf(*this));
  // Known before the window becomes the key one: the menu bar, which every
  // window rebuilds on a change, then keeps its menus as they are.
  publishCommandContext();
}

void BrowserRootView::unroot_vfunc() {
  commands_.followWindow(nullptr);
  Gtk::Box::unroot_vfunc();
}
