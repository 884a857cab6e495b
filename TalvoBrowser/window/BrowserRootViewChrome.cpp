// The root view's desktop chrome: toolbar values, the find bar, the window's
// command closures and the command context it publishes for the menu bar.
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

#include <algorithm>
#include <array>

#include "chrome/commands/DesktopWindowCommandState.h"
#include "chrome/menu/DesktopCommandFocus.h"
#include "web/WebPageView.h"

namespace {

DesktopSelectedTabState selectedTabState(BrowserWorkspace& workspace, const BrowserAICenter& ai) {
  DesktopSelectedTabState state;
  const auto tab = workspace.tabs().selectedTab();
  if (!tab) return state;
  state.hasSelectedTab = true;
  state.hasAIChat = ai.hasAITab(tab->id);
  state.tabHasURL = tab->url.has_value();
  const auto* page = workspace.tabs().page(tab->id);
  state.hasSelectedPage = page != nullptr;
  state.pageHasCurrentURL = page && page->currentURL().has_value();
  return state;
}

} // namespace

void BrowserRootView::updatePresentation(const std::function<void(BrowserPresentationState&)>& change) {
  auto next = presentation_;
  change(next);
  if (next == presentation_) return;
  const bool panelsChanged = visiblePanels(next) != visiblePanels(presentation_);
  const bool panelsClosed = isPresentingPanel(presentation_) && !isPresentingPanel(next);
  presentation_ = std::move(next);
  // The last panel gone, the keys go back to the page (their button went insensitive meanwhile).
  if (panelsClosed) Glib::signal_idle().connect_once(sigc::track_obj([this] { returnFocusToPage(); }, *this));
  if (panelsChanged) refreshPanels();
  screens_->webReadAloud().presentationChanged();
  refreshNotices();
  refreshChrome();
  refreshWindowTitle();
}

bool BrowserRootView::isShowingInternalHomePage() {
  return ::isShowingInternalHomePage(selectedTabState(*workspace_, screens_->aiCenter()),
                                     presentation_.isShowingHomeBookshelf);
}

bool BrowserRootView::isWebContentActive() {
  return ::isWebContentActive(selectedTabState(*workspace_, screens_->aiCenter()),
                              presentation_.isShowingHomeBookshelf);
}

DesktopBrowserToolbarValues BrowserRootView::toolbarValues() {
  DesktopBrowserToolbarValues values;
  values.addressText = address_.addressText();
  values.isEditingAddress = presentation_.isShowingAddressInput;
  values.addressFocusRequest = address_.focusRequest();
  values.tabCount = tabs_.tabCount();
  values.isEnabled = isDesktopChromeEnabled(presentation_) && !shellPanelPresented;
  values.isWebContentActive = isWebContentActive();
  // Back leaves an open book as it leaves the bookshelf.
  values.canLeaveBookshelf = presentation_.isShowingHomeBookshelf || presentation_.hasReaderPresentation;
  const auto tab = workspace_->tabs().selectedTab();
  values.canShowSiteControls = screens_->siteControls().canShowSiteControls();
  values.accelerationPercent = workspace_->siteSettings().selectedTabAccelerationPercent();
  values.inputError = notices_.inputError();
  values.isPrivate = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  values.isNightModeEnabled = workspace_->siteSettings().isNightModeEnabled();
  return values;
}

void BrowserRootView::refreshChrome() {
  const auto tab = workspace_->tabs().selectedTab();
  nembra::WebPageModel* page = tab ? workspace_->tabs().page(tab->id) : nullptr;
  const bool chromeShown = showsDesktopChrome(presentation_, tab.has_value());
  chromeColumn.set_visible(chromeShown && screens_->configurableToolbar().layout() == BrowserChromeLayout::desktop);
  observeSelectedPage(page);
  toolbarPage = page;
  // When typing ends the keys belong to the page. GTK would hand them to the
  // next toolbar button, at once or when the window is next activated; the
  // page shown may also change before the next turn, so look again then.
  if (toolbar.addressField().holdsFocus() && !presentation_.isShowingAddressInput) {
    focusShownPage();
    Glib::signal_idle().connect_once(sigc::track_obj([this] { returnFocusToPage(); }, *this));
  }
  toolbar.update(page, toolbarValues(), desktopBrowserActions());
  address_.refreshSuggestions(tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing);
  screens_->configurableToolbar().refresh(chromeShown);
  findBar.refresh(presentation_.isShowingFindInPage ? page : nullptr, presentation_.findInPageInitialQuery,
                  isDesktopChromeEnabled(presentation_) && !shellPanelPresented);
  if (auto* pageView = pageArea_.shownPageView()) pageView->setInert(!isPageInteractive(presentation_) || shellPanelPresented);
  if (auto* home = pageArea_.shownHomeView()) home->set_sensitive(isPageInteractive(presentation_) && !shellPanelPresented);
  screens_->touchPaging().refresh();
  screens_->virtualController().refresh();
  fullscreen_.refresh();
  publishCommandContext();
}

GtkWidget* BrowserRootView::keyFocus() {
  auto* root = get_root();
  return root ? gtk_root_get_focus(root->gobj()) : nullptr;
}

bool BrowserRootView::keysAreIn(Gtk::Widget& area) {
  GtkWidget* focus = keyFocus();
  return focus && (focus == area.gobj() || gtk_widget_is_ancestor(focus, area.gobj()));
}

void BrowserRootView::returnFocusToPage() {
  if (!get_root() || presentation_.isShowingAddressInput) return;
  // Keys the user gave to something else stay there.
  if (keyFocus() && !keysAreIn(chromeColumn)) return;
  focusShownPage();
}

void BrowserRootView::focusShownPage() { pageArea_.focusShownPage(); }

void BrowserRootView::observeSelectedPage(nembra::WebPageModel* page) {
  if (page == observedPage) return;
  observedPageConnection.reset();
  observedPage = page;
  // A page that starts loading leaves the home page behind.
  if (page) observedPageConnection = page->currentURLChanged.connect([this] { refreshPageArea(); });
}

Gtk::Box& BrowserRootView::findBarPlace() {
  // In the touch layout the bar takes the address toolbar's place at the bottom.
  if (screens_->configurableToolbar().layout() == BrowserChromeLayout::touch)
    return screens_->configurableToolbar().touchFindBarPlace();
  return chromeColumn;
}

void BrowserRootView::clearKeyFocus() {
  if (auto* root = get_root()) gtk_root_set_focus(root->gobj(), nullptr);
}

DesktopBrowserActions BrowserRootView::desktopBrowserActions() {
  auto actions = browserActions();
  if (!presentation_.hasReaderPresentation) return actions;
  // With a book open the window's controls stay usable: they leave the book first.
  const auto leavingReader = [this](std::function<void()>& action) {
    if (!action) return;
    action = [this, action] {
      // Leaving refreshes the toolbar, which replaces this very closure: run from a copy.
      const auto run = action;
      screens_->epubExport().closeReader();
      run();
    };
  };
  // Back from a book is leaving it.
  actions.goBack = [this] { screens_->epubExport().closeReader(); };
  for (auto* action : {&actions.newTab, &actions.newWindow, &actions.goForward, &actions.reload, &actions.findInPage,
                       &actions.showTabs, &actions.showSiteControls, &actions.showSettings, &actions.showAcceleration,
                       &actions.showDownloads, &actions.showBookmarks, &actions.showHistory, &actions.showSavedPages,
                       &actions.showBookshelf, &actions.showToolbarConfiguration})
    leavingReader(*action);
  if (auto tool = actions.performPageTool)
    actions.performPageTool = [this, tool](DesktopPageTool chosen) {
      const auto run = tool;
      screens_->epubExport().closeReader();
      run(chosen);
    };
  return actions;
}

DesktopBrowserActions BrowserRootView::browserActions() {
  DesktopBrowserActions actions;
  // What needs the toolbar (the address field, the find bar) leaves full screen first.
  actions.focusAddress = [this] {
    fullscreen_.exit();
    address_.beginAddressInput();
  };
  actions.submitAddress = [this] { address_.submitAddress(); };
  actions.cancelAddress = [this] { address_.dismissAddressInput(); };
  actions.newTab = [this] {
    fullscreen_.exit();
    tabs_.newTab();
  };
  actions.newPrivateTab = [this] {
    fullscreen_.exit();
    tabs_.newPrivateTab();
  };
  actions.closeTab = [this] {
    if (!isDesktopChromeEnabled(presentation_) || shellPanelPresented) return;
    const auto tab = workspace_->tabs().selectedTab();
    if (!tab) return;
    address_.dismissAddressInput();
    tabs_.closeTab(tab->id);
    address_.syncAddressText();
  };
  actions.newWindow = [this] { newWindow(); };
  actions.goBack = [this] {
    address_.dismissAddressInput();
    if (presentation_.isShowingHomeBookshelf) return goHome();
    if (auto* page = workspace_->tabs().selectedPage()) page->goBack();
  };
  actions.goForward = [this] {
    address_.dismissAddressInput();
    if (auto* page = workspace_->tabs().selectedPage()) page->goForward();
  };
  actions.goHome = [this] {
    address_.dismissAddressInput();
    goHome();
  };
  actions.reload = [this] {
    address_.dismissAddressInput();
    if (auto* page = workspace_->tabs().selectedPage()) page->reload();
  };
  actions.findInPage = [this] {
    fullscreen_.exit();
    address_.dismissAddressInput();
    updatePresentation([](BrowserPresentationState& state) {
      state.findInPageInitialQuery.clear();
      state.isShowingFindInPage = true;
    });
    findBar.focusQuery();
  };
  if (panelHost.hasContent(BrowserPanel::tabs)) {
    actions.showTabs = [this] {
      address_.dismissAddressInput();
      updatePresentation([](BrowserPresentationState& state) { state.isShowingTabs = true; });
    };
  }
  if (panelHost.hasContent(BrowserPanel::collection)) {
    actions.showBookmarks = [this] {
      address_.dismissAddressInput();
      screens_->librarySheet().showBookmarks();
    };
    actions.showHistory = [this] {
      address_.dismissAddressInput();
      screens_->librarySheet().showHistory();
    };
  }
  actions.importBook = [this] {
    address_.dismissAddressInput();
    screens_->readerImport().beginDesktopReaderImport();
  };
  actions.showSettings = [this] {
    address_.dismissAddressInput();
    updatePresentation([](BrowserPresentationState& state) { state.isShowingMoreMenu = true; });
  };
  actions.showAcceleration = [this] {
    address_.dismissAddressInput();
    updatePresentation([](BrowserPresentationState& state) {
      state.isEditingTabAcceleration = true;
      state.isShowingAcceleration = true;
    });
  };
  actions.showSavedPages = [this] {
    address_.dismissAddressInput();
    screens_->savedPages().showSavedPages();
  };
  actions.toggleFullscreen = [this] {
    address_.dismissAddressInput();
    toggleFullscreen();
  };
  actions.showToolbarConfiguration = [this] {
    address_.dismissAddressInput();
    screens_->configurableToolbar().showToolbarConfiguration();
  };
  actions.showSiteControls = [this] { screens_->siteControls().showSiteControls(); };
  actions.showBookshelf = [this] { screens_->readerBookshelf().showReaderBookshelf(); };
  actions.showDownloads = [this] {
    address_.dismissAddressInput();
    showDownloads();
  };
  // The reader, which this window cannot show yet, leaves its closures empty,
  // which disables its commands.
  actions.performPageTool = [this](DesktopPageTool tool) { performPageTool(tool); };
  return actions;
}

void BrowserRootView::performPageTool(DesktopPageTool tool) {
  if (!isWebContentActive()) return;
  const auto tab = workspace_->tabs().selectedTab();
  auto* page = tab ? workspace_->tabs().page(tab->id) : nullptr;
  if (!page || !page->currentURL()) return;
  address_.dismissAddressInput();
  switch (tool) {
  case DesktopPageTool::bookmark: toggleBookmarkForCurrentPage(); break;
  case DesktopPageTool::toggleBold: workspace_->siteSettings().toggleGlobalWebBold(); break;
  case DesktopPageTool::exportEPUB: screens_->epubExport().makeEPUBRequest(tab->id, *page); break;
  case DesktopPageTool::paragraphTranslation:
    screens_->translationPanels().showParagraphTranslationLanguage(*page);
    break;
  case DesktopPageTool::ai: screens_->aiCenter().openPageAI(); break;
  case DesktopPageTool::saveForLater: screens_->savedPages().saveCurrentPage(); break;
  case DesktopPageTool::screenshot: screens_->screenshots().showScreenshotChoices(); break;
  case DesktopPageTool::share: screens_->configurableToolbar().shareCurrentPage(); break;
  case DesktopPageTool::boldWeight: screens_->pageSettings().showWebBoldWeight(); break;
  case DesktopPageTool::tasks: screens_->aiTasks().showTaskMenu(); break;
  case DesktopPageTool::readAloud: screens_->webReadAloud().showReadAloudSettings(); break;
  default: break;  // tools of screens this window cannot show yet are disabled in the menu
  }
}

void BrowserRootView::toggleBookmarkForCurrentPage() {
  if (workspace_->tabs().bookmarkSelectedPage()) notices_.showConfirmationToast("bookmark.saved");
}

DesktopBrowserCommandContext BrowserRootView::desktopCommandContext() {
  DesktopWindowCommandInputs inputs;
  inputs.tab = selectedTabState(*workspace_, screens_->aiCenter());
  inputs.isShowingHomeBookshelf = presentation_.isShowingHomeBookshelf;
  inputs.isShowingDesktopHomeModal = presentation_.isShowingDesktopHomeModal;
  inputs.isBrowserContentFrontmost = isDesktopChromeEnabled(presentation_) && !shellPanelPresented;
  inputs.isGlobalBoldEnabled = workspace_->siteSettings().font().boldEnabled;
  inputs.isSavingPageArchive = screens_->savedPages().isSavingPageArchive();
  const auto tab = workspace_->tabs().selectedTab();
  nembra::WebPageModel* page = tab ? workspace_->tabs().page(tab->id) : nullptr;
  // The reader shown over the window takes Close over (Ctrl+W closes the book).
  auto readerContext = presentation_.hasReaderPresentation ? screens_->readerCover().readerContext() : std::nullopt;
  auto context = makeDesktopCommandContext(inputs, desktopBrowserActions(), page, std::move(readerContext));
  constexpr std::array offeredTools{DesktopPageTool::bookmark, DesktopPageTool::toggleBold,
                                    DesktopPageTool::paragraphTranslation, DesktopPageTool::ai,
                                    DesktopPageTool::saveForLater, DesktopPageTool::screenshot,
                                    DesktopPageTool::share, DesktopPageTool::boldWeight,
                                    DesktopPageTool::exportEPUB, DesktopPageTool::tasks,
                                    DesktopPageTool::readAloud};
  for (const auto tool : allDesktopPageTools)
    if (std::ranges::find(offeredTools, tool) == offeredTools.end()) context.unavailablePageTools.push_back(tool);
  context.onScreenController = screens_->virtualController().command();
  return context;
}

void BrowserRootView::publishCommandContext() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  if (publishedWindow && publishedWindow != window) DesktopCommandFocus::shared().withdraw(publishedWindow);
  publishedWindow = window;
  DesktopCommandFocus::shared().publish(window, desktopCommandContext());
}

void BrowserRootView::withdrawCommandContext() {
  if (!publishedWindow) return;
  DesktopCommandFocus::shared().withdraw(publishedWindow);
  publishedWindow = nullptr;
}
