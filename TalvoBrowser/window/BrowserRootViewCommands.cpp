// The root view's window commands: one row per command name, the operation
// behind the toolbar's buttons, the menu bar and the keys.
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

#include "app/style/WindowOf.h"
#include "sitesettings/WebFontSettings.h"
#include "workspace/TabNeighbours.h"

// Gives the window commands and the tab commands their handlers, which the toolbar, the menu bar
// and the keys all reach by command name. Most handlers first put away what lies over the page,
// such as a book, the address input or full screen, then pass the work to the tabs, a screen or
// the selected page. Those that change the presentation go through updatePresentation, whose
// refreshChrome pass calls refreshCommandStates and publishes the command context again. Rooting
// the view connects the command groups to its window, and unrooting lets go of it.
void BrowserRootView::installCommands() {
  using C = BrowserWindowCommand;
  using T = SelectedTabCommand;
  using V = BrowserRootView;
  commands_.install({
      {C::focusAddress, sigc::mem_fun(*this, &V::focusAddress)},
      {C::submitAddress, sigc::mem_fun(*this, &V::submitAddress)},
      {C::cancelAddress, sigc::mem_fun(*this, &V::cancelAddress)},
      {C::newTab, sigc::mem_fun(*this, &V::newTab)},
      {C::newPrivateTab, sigc::mem_fun(*this, &V::newPrivateTab)},
      {C::newWindow, sigc::mem_fun(*this, &V::newWindow)},
      {C::showTabs, sigc::mem_fun(*this, &V::showTabs)},
      {C::showSiteControls, sigc::mem_fun(*this, &V::showSiteControls)},
      {C::showSettings, sigc::mem_fun(*this, &V::showSettings)},
      {C::showTabAcceleration, sigc::mem_fun(*this, &V::showTabAcceleration)},
      {C::showDownloads, sigc::mem_fun(*this, &V::showDownloads)},
      {C::showBookmarks, sigc::mem_fun(*this, &V::showBookmarks)},
      {C::showHistory, sigc::mem_fun(*this, &V::showHistory)},
      {C::showSavedPages, sigc::mem_fun(*this, &V::showSavedPages)},
      {C::showBookshelf, sigc::mem_fun(*this, &V::showBookshelf)},
      {C::importBook, sigc::mem_fun(*this, &V::importBook)},
      {C::showToolbarConfiguration, sigc::mem_fun(*this, &V::showToolbarConfiguration)},
      {C::toggleFullscreen, sigc::mem_fun(*this, &V::toggleFullscreen)},
      {C::nextTab, sigc::mem_fun(*this, &V::nextTab)},
      {C::previousTab, sigc::mem_fun(*this, &V::previousTab)},
      {C::showTab1, [this] { tabs_.showNumberedTab(1); }},
      {C::showTab2, [this] { tabs_.showNumberedTab(2); }},
      {C::showTab3, [this] { tabs_.showNumberedTab(3); }},
      {C::showTab4, [this] { tabs_.showNumberedTab(4); }},
      {C::showTab5, [this] { tabs_.showNumberedTab(5); }},
      {C::showTab6, [this] { tabs_.showNumberedTab(6); }},
      {C::showTab7, [this] { tabs_.showNumberedTab(7); }},
      {C::showTab8, [this] { tabs_.showNumberedTab(8); }},
      {C::showLastTab, [this] { tabs_.showNumberedTab(lastTabNumber); }},
  });
  // The tab group takes one handler more than the window group: runPageTool receives the chosen
  // DesktopPageTool as its argument, so the page tools need no rows of their own.
  commands_.install(
      {
          {T::closeTab, sigc::mem_fun(*this, &V::closeTab)},
          {T::goBack, sigc::mem_fun(*this, &V::goBack)},
          {T::goForward, sigc::mem_fun(*this, &V::goForward)},
          {T::goHome, sigc::mem_fun(*this, &V::goHome)},
          {T::reload, sigc::mem_fun(*this, &V::reload)},
          {T::findInPage, sigc::mem_fun(*this, &V::findInPage)},
          {T::textLarger, sigc::mem_fun(*this, &V::textLarger)},
          {T::textSmaller, sigc::mem_fun(*this, &V::textSmaller)},
          {T::textReset, sigc::mem_fun(*this, &V::textReset)},
      },
      sigc::mem_fun(*this, &V::runPageTool));
}

// --- The "win" commands -------------------------------------------------------------
// With a book open the window's controls stay usable: most leave the book first.
// What needs the toolbar (the address field, the find bar) leaves full screen first.

void BrowserRootView::leaveBookAndAddressInput() {
  leaveBook();
  address_.dismissAddressInput();
}

void BrowserRootView::focusAddress() {
  // The book is not left here, unlike in newTab. toolbarValues empties the address above a book
  // only while the address input is not showing, so the field can still be used over one.
  fullscreen_.exit();
  address_.beginAddressInput();
}

void BrowserRootView::submitAddress() { address_.submitAddress(); }

void BrowserRootView::cancelAddress() { address_.dismissAddressInput(); }

void BrowserRootView::newTab() {
  leaveBook();
  fullscreen_.exit();
  tabs_.newTab();
}

void BrowserRootView::newPrivateTab() {
  fullscreen_.exit();
  tabs_.newPrivateTab();
}

void BrowserRootView::newWindow() {
  leaveBook();
  // Another window comes from the application; without one the tab opens here.
  if (gtk_widget_activate_action(GTK_WIDGET(gobj()), "app.new-window", nullptr)) return;
  // Reached only when GTK finds no such action for this widget and returns false. The book has
  // been left in either case.
  tabs_.newTab();
}

void BrowserRootView::showTabs() {
  leaveBookAndAddressInput();
  // The change is made on a copy of the state. If the copy comes out equal, as when the tabs panel
  // is already showing and nothing else differs, updatePresentation returns without refreshing.
  updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::tabs); });
}

void BrowserRootView::showSiteControls() {
  leaveBook();
  screens_->siteControls().showSiteControls();
}

void BrowserRootView::showSettings() {
  // Settings opens over a book, which is there again when Settings closes.
  address_.dismissAddressInput();
  updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
}

void BrowserRootView::showTabAcceleration() {
  leaveBookAndAddressInput();
  // Flag and panel change in one update, so the panels are refreshed once with both in place. Two
  // updates would run a whole refresh with only half of the change made.
  updatePresentation([](BrowserPresentationState& state) {
    state.isEditingTabAcceleration = true;
    state.show(BrowserPanel::acceleration);
  });
}

void BrowserRootView::showDownloads() {
  leaveBookAndAddressInput();
  presentDownloads();
}

void BrowserRootView::showBookmarks() {
  leaveBookAndAddressInput();
  screens_->librarySheet().showBookmarks();
}

void BrowserRootView::showHistory() {
  leaveBookAndAddressInput();
  screens_->librarySheet().showHistory();
}

void BrowserRootView::showSavedPages() {
  leaveBookAndAddressInput();
  screens_->savedPages().showSavedPages();
}

void BrowserRootView::showBookshelf() {
  leaveBook();
  screens_->readerBookshelf().showReaderBookshelf();
}

void BrowserRootView::importBook() {
  address_.dismissAddressInput();
  screens_->readerImport().beginDesktopReaderImport();
}

void BrowserRootView::showToolbarConfiguration() {
  leaveBookAndAddressInput();
  screens_->configurableToolbar().showToolbarConfiguration();
}

void BrowserRootView::toggleFullscreen() {
  address_.dismissAddressInput();
  fullscreen_.toggle();
}

void BrowserRootView::nextTab() { tabs_.showNeighbourTab(true); }

void BrowserRootView::previousTab() { tabs_.showNeighbourTab(false); }

// --- The "tab" commands -------------------------------------------------------------

void BrowserRootView::closeTab() {
  // The same condition that enables the toolbar in toolbarValues. The command has to test it
  // itself, as it also arrives from the menu bar and the keys; otherwise a key press could close a
  // tab behind a panel.
  if (!isDesktopChromeEnabled(presentation_) || shellPanelPresented) return;
  const auto tab = workspace_->tabs().selectedTab();
  if (!tab) return;
  address_.dismissAddressInput();
  tabs_.askToCloseTab(tab->id);
}

// One press undoes one layer, and the order of the tests decides which: an open book, then the
// home bookshelf, then a failed first load, and last the page's own history. With a book open over
// a page, the press closes the book and the history does not move.
void BrowserRootView::goBack() {
  // Back from a book is leaving it.
  if (presentation_.isShowing(BrowserPanel::readerPresentation)) return readerSession_.closeReader();
  address_.dismissAddressInput();
  if (presentation_.isShowing(BrowserPanel::homeBookshelf)) return loadHomePage();
  // Null when no page is available for the selection; Back then does nothing more.
  auto* page = workspace_->tabs().selectedPage();
  // A tab whose first load failed came from its home page.
  if (page && page->failedBeforeAnyPage()) return loadHomePage();
  if (page) page->goBack();
}

void BrowserRootView::goForward() {
  leaveBookAndAddressInput();
  if (auto* page = workspace_->tabs().selectedPage()) page->goForward();
}

void BrowserRootView::goHome() {
  address_.dismissAddressInput();
  loadHomePage();
}

void BrowserRootView::reload() {
  leaveBookAndAddressInput();
  if (auto* page = workspace_->tabs().selectedPage()) page->reload();
}

void BrowserRootView::findInPage() {
  leaveBook();
  fullscreen_.exit();
  address_.dismissAddressInput();
  updatePresentation([](BrowserPresentationState& state) {
    state.findInPageInitialQuery.clear();
    state.isShowingFindInPage = true;
  });
  // Must come after the update, which refreshes the find bar with the page before it returns. It
  // also runs when the update found nothing to change, so asking again while the bar is open
  // brings the keys back to the query.
  findBar.focusQuery();
}

void BrowserRootView::textLarger() { screens_->moreMenu().stepTextSize(1); }

void BrowserRootView::textSmaller() { screens_->moreMenu().stepTextSize(-1); }

// Sets a fixed scale, where the two commands above move by one step from the current size.
void BrowserRootView::textReset() { screens_->moreMenu().setTextSize(WebFontSettings::defaultScale); }

void BrowserRootView::runPageTool(DesktopPageTool tool) {
  // Comes before the checks in performPageTool, so the book closes even if the tool then finds no
  // active web content and does nothing.
  leaveBook();
  performPageTool(tool);
}

void BrowserRootView::refreshCommandStates() {
  // Commands of screens this window cannot show stay off.
  commands_.setEnabled(BrowserWindowCommand::showTabs, panelHost.hasContent(BrowserPanel::tabs));
  // Both commands open the same collection panel, so they go on and off together.
  for (const auto command : {BrowserWindowCommand::showBookmarks, BrowserWindowCommand::showHistory})
    commands_.setEnabled(command, panelHost.hasContent(BrowserPanel::collection));
  // Text size acts on the web page: nothing it did would show while a book covers the page.
  const bool bookOverPage = presentation_.isShowing(BrowserPanel::readerPresentation);
  // Set both ways on every refresh: opening a book turns the three off, and the refresh after it
  // closes turns them on again.
  for (const auto command :
       {SelectedTabCommand::textLarger, SelectedTabCommand::textSmaller, SelectedTabCommand::textReset})
    commands_.setEnabled(command, !bookOverPage);
  screens_->moreMenu().refreshPageTools();
}

void BrowserRootView::root_vfunc() {
  Gtk::Box::root_vfunc();
  // The base call comes first, so the view is rooted when windowOf looks for its window.
  commands_.followWindow(windowOf(*this));
  // Known before the window becomes the key one: the menu bar, which every
  // window rebuilds on a change, then keeps its menus as they are.
  publishCommandContext();
}

void BrowserRootView::unroot_vfunc() {
  // Let go while the view still has its window, before the base class detaches it. The published
  // context is not touched here: publishCommandContext withdraws it if the view later appears in
  // another window, and withdrawCommandContext does so on request.
  commands_.followWindow(nullptr);
  Gtk::Box::unroot_vfunc();
}
