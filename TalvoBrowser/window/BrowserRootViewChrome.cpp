// The root view's desktop chrome: toolbar values, the find bar, the page tools
// and the command context it publishes for the menu bar.
#include "app/style/WindowOf.h"
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"
#include "window/MenuBarFocus.h"

#include <algorithm>
#include <array>

#include "chrome/commands/DesktopWindowCommandState.h"
#include "chrome/menu/DesktopCommandFocus.h"
#include "gameplayer/DesktopEmulatorInputView.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "language/StoreNoticeText.h"
#include "reader/textreader/ReaderPresentationView.h"
#include "reader/textreader/TextReaderView.h"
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

void BrowserRootView::updatePresentation(const BrowserPresentationChange& change) {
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
                                     presentation_.isShowing(BrowserPanel::homeBookshelf));
}

bool BrowserRootView::isWebContentActive() {
  return ::isWebContentActive(selectedTabState(*workspace_, screens_->aiCenter()),
                              presentation_.isShowing(BrowserPanel::homeBookshelf));
}

DesktopBrowserToolbarValues BrowserRootView::toolbarValues() {
  DesktopBrowserToolbarValues values;
  // A book over the page is not the page: its address and security stay out of the bar above the book.
  const bool bookShown = presentation_.isShowing(BrowserPanel::readerPresentation);
  values.addressText = bookShown && !presentation_.isShowingAddressInput ? std::string() : address_.addressText();
  values.isEditingAddress = presentation_.isShowingAddressInput;
  values.addressFocusRequest = address_.focusRequest();
  values.tabCount = tabs_.tabCount();
  values.isEnabled = isDesktopChromeEnabled(presentation_) && !shellPanelPresented;
  values.isWebContentActive = isWebContentActive() && !bookShown;
  values.canLeaveWithBack = canLeaveWithBack(presentation_.isShowing(BrowserPanel::homeBookshelf),
                                             presentation_.isShowing(BrowserPanel::readerPresentation));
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
  refreshCommandStates();
  toolbar.update(page, toolbarValues());
  address_.refreshSuggestions(tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing);
  screens_->configurableToolbar().refresh(chromeShown);
  findBar.refresh(presentation_.isShowingFindInPage ? page : nullptr, presentation_.findInPageInitialQuery,
                  isDesktopChromeEnabled(presentation_) && !shellPanelPresented);
  if (auto* pageView = pageArea_.shownPageView())
    pageView->setInert(!isPageInteractive(presentation_) || shellPanelPresented);
  if (auto* home = pageArea_.shownHomeView())
    home->set_sensitive(isPageInteractive(presentation_) && !shellPanelPresented);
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
  focusShownContent();
}

void BrowserRootView::focusShownContent() {
  // A game over the window takes them once it can play.
  if (auto* player = screens_->emulatorCover().shownPlayer()) {
    player->inputView().activateIfPossible();
    return;
  }
  // A book over the page takes them, not the page beneath it.
  if (auto* book = screens_->readerCover().shownView()) {
    if (auto* text = book->textReader()) text->grab_focus();
    return;
  }
  focusShownPage();
}

void BrowserRootView::followMenuBarFocus() {
  auto* window = windowOf(*this);
  if (!window) return;
  menuBarFocus = window->property_focus_widget().signal_changed().connect([this] {
    if (!keysRestOnMenuBar(keyFocus())) return;
    // After the menu's own closing is done; a menu opened meanwhile (arrow keys along the bar) keeps them.
    Glib::signal_idle().connect_once(sigc::track_obj(
                                         [this] {
                                           if (keysRestOnMenuBar(keyFocus())) focusShownContent();
                                         },
                                         *this),
                                     Glib::PRIORITY_HIGH_IDLE);
  });
}

void BrowserRootView::focusShownPage() { pageArea_.focusShownPage(); }

void BrowserRootView::observeSelectedPage(nembra::WebPageModel* page) {
  if (page == observedPage) return;
  observedPageConnection.reset();
  observedPageFullscreen.reset();
  // A page's full-screen element stays with its page: another tab shows the chrome again.
  if (observedPage) fullscreen_.showPageElement(false);
  observedPage = page;
  if (!page) return;
  // A page that starts loading leaves the home page behind.
  observedPageConnection = page->events().currentURLChanged.connect([this] { refreshPageArea(); });
  observedPageFullscreen = page->events().elementFullscreenChanged.connect(
      [this, page] { fullscreen_.showPageElement(page->showsElementFullscreen()); });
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
  default: break; // tools of screens this window cannot show yet are disabled in the menu
  }
}

void BrowserRootView::toggleBookmarkForCurrentPage() {
  if (!workspace_->tabs().bookmarkSelectedPage()) return;
  // Kept in the list either way; "saved" only once it is on disk.
  if (const auto failure = workspace_->library().lastSaveFailure())
    notices_.showStoreNotice(storeNotSavedText(runtime::StoredData::bookmarks, *failure));
  else
    notices_.showConfirmationToast("bookmark.saved");
}

DesktopBrowserCommandContext BrowserRootView::desktopCommandContext() {
  DesktopWindowCommandInputs inputs;
  inputs.tab = selectedTabState(*workspace_, screens_->aiCenter());
  inputs.isShowingHomeBookshelf = presentation_.isShowing(BrowserPanel::homeBookshelf);
  inputs.isShowingBook = presentation_.isShowing(BrowserPanel::readerPresentation);
  inputs.isShowingDesktopHomeModal = presentation_.isShowingDesktopHomeModal;
  inputs.isBrowserContentFrontmost = isDesktopChromeEnabled(presentation_) && !shellPanelPresented;
  inputs.isGlobalBoldEnabled = workspace_->siteSettings().font().boldEnabled;
  inputs.isSavingPageArchive = screens_->savedPages().isSavingPageArchive();
  const auto tab = workspace_->tabs().selectedTab();
  nembra::WebPageModel* page = tab ? workspace_->tabs().page(tab->id) : nullptr;
  // The reader shown over the window takes Close over (Ctrl+W closes the book).
  auto readerContext = presentation_.isShowing(BrowserPanel::readerPresentation)
                           ? screens_->readerCover().readerContext()
                           : std::nullopt;
  auto context = makeDesktopCommandContext(inputs, {.window = commands_.windowGroup(), .tab = commands_.tabGroup()},
                                           page, std::move(readerContext));
  constexpr std::array offeredTools{
      DesktopPageTool::bookmark, DesktopPageTool::toggleBold,   DesktopPageTool::paragraphTranslation,
      DesktopPageTool::ai,       DesktopPageTool::saveForLater, DesktopPageTool::screenshot,
      DesktopPageTool::share,    DesktopPageTool::boldWeight,   DesktopPageTool::exportEPUB,
      DesktopPageTool::tasks,    DesktopPageTool::readAloud};
  for (const auto tool : allDesktopPageTools)
    if (std::ranges::find(offeredTools, tool) == offeredTools.end()) context.unavailablePageTools.push_back(tool);
  context.onScreenController = screens_->virtualController().command();
  context.offersFullscreen = true;
  return context;
}

void BrowserRootView::publishCommandContext() {
  auto* window = windowOf(*this);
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
