#include "window/BrowserRootView.h"

#include "ai/TalvoAIStore.h"
#include "app/compat/OpenURL.h"
#include "app/style/WindowOf.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "downloads/views/DesktopDownloadConfirmationHost.h"
#include "emulator/EmulatorSystem.h"
#include "export/ShareSheet.h"
#include "language/AppLanguage.h"
#include "language/StoreNoticeText.h"
#include "palvik/ColorSchemeMonitor.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/NativeFlashSetting.h"
#include "sitesettings/NightModeSetting.h"
#include "translation/WebTranslationController.h"
#include "web/WebPageView.h"
#include "web/contextmenu/TalvoWebContextMenuView.h"
#include "web/find/TalvoFindInPageBar.h"
#include "web/redirect/ExternalRedirectManager.h"
#include "window/BrowserScreens.h"
#include "window/BrowserWindowTitle.h"

#include <algorithm>
#include <filesystem>

namespace {

// The notices stack at the bottom of the page area.
constexpr struct {
  int spacing = 8;
  int sideMargin = 28;
  int bottomMargin = 12;
  int toastSideMargin = 18;
  // A store notice names a file: it wraps instead of widening the window.
  int storeNoticeWidthChars = 64;
} noticeLayout;

} // namespace

BrowserRootView::BrowserRootView(BrowserIncomingURLsBinding urls)
    : Gtk::Box(Gtk::Orientation::VERTICAL), incomingURLs(urls),
      workspace_(std::make_unique<BrowserWorkspace>(std::nullopt, searchBaseURLString, ledrum::BrowserLibraryStore())),
      downloadManager_(std::make_unique<BrowserDownloadManager>(ledrum::BrowserDownloadStore())),
      readerLibrary_(std::make_unique<ReaderLibraryStore>()),
      redirectManager_(std::make_unique<ExternalRedirectManager>(ledrum::ExternalRedirectRuleStore(), openExternalURL)),
      aiStore_(std::make_unique<TalvoAIStore>(runtime::UserDefaults::standard())),
      webSpeechController_(std::make_unique<readaloud::ReaderSpeechController>()),
      translationController_(std::make_unique<WebTranslationController>(runtime::UserDefaults::standard())),
      snapshots(ledrum::BrowserSceneSessionStore(), runtime::UserDefaults::standard()),
      pageArea_(workspace_->tabs(), pageAreaScreens), tabs_(BrowserTabCommandInputs{
                                                          .tabs = workspace_->tabs(),
                                                          .redirects = *redirectManager_,
                                                          .notices = notices_,
                                                          .presentationHost = *this,
                                                          .operations = *this,
                                                          .owner = *this,
                                                          .view = *this,
                                                      }),
      address_(BrowserAddressEntryInputs{
          .tabs = workspace_->tabs(),
          .library = workspace_->library(),
          .search = workspace_->search(),
          .notices = notices_,
          .presentationHost = *this,
          .owner = *this,
      }),
      readerSession_(BrowserReaderSessionInputs{
          .library = *readerLibrary_,
          .panels = panelHost,
          .view = *this,
          .presentationHost = *this,
          .otherAlertShown = [this] { return screens_->epubExport().epubExportError().has_value(); },
      }),
      screens_(std::make_unique<BrowserScreens>(screensInputs())) {
  set_name("browser-root");
  set_hexpand(true);
  set_vexpand(true);
  installCommands();
  buildLayout();
  registerPanels();
  connectModels();
  refreshPageArea();
  refreshNotices();
  address_.syncAddressText();
  signal_map().connect([this] {
    publishCommandContext();
    refreshWindowTitle();
    followMenuBarFocus();
    screens_->touchPaging().windowStarted();
    Glib::signal_idle().connect_once(sigc::track_obj([this] { returnFocusToPage(); }, *this));
    // Restored at once, before the first frame, so that the page starts loading; the
    // scene probe's later report of the same identifier finds it done. A window that
    // names no scene has no stored session, but its queued addresses still open.
    restoreSceneIfNeeded(sceneIdentityProbe.windowIdentifier().value_or(""));
  });
}

BrowserRootView::~BrowserRootView() {
  withdrawCommandContext();
  commands_.followWindow(nullptr);
  connections.reset();
  observedPageConnection.reset();
  // Views go before the models and pages they show.
  screens_->aiSplits().closeAll();
  panelHost.clear();
  contextMenu_.release();
  downloadNotices.release();
  if (downloadConfirmationHost) remove(*downloadConfirmationHost);
  downloadConfirmationHost.reset();
  pageOverlay.unset_child();
  findBar.release();
  address_.releaseSuggestions();
  toolbar.update(nullptr, {});
  pageArea_.release();
}

BrowserScreensInputs BrowserRootView::screensInputs() {
  return BrowserScreensInputs{
      .host = {.panels = panelHost,
               .notices = notices_,
               .commands = commands_,
               .address = address_,
               .view = *this,
               .presentationHost = *this,
               .commandContext = *this,
               .contentCover = *this,
               .overview = *this,
               .device = *this},
      .workspace = *workspace_,
      .downloads = *downloadManager_,
      .redirects = *redirectManager_,
      .library = *readerLibrary_,
      .aiStore = *aiStore_,
      .translation = *translationController_,
      .speech = *webSpeechController_,
      .orientation = orientationController,
      .readerSession = readerSession_,
      .tabs = tabs_,
      .pageArea = pageArea_,
      .pageViews = pageViews_,
      .contextMenu = contextMenu_,
      .pageOverlay = pageOverlay,
      .desktopConfiguredActions = toolbar.configuredActionsArea(),
  };
}

bool BrowserRootView::acceptsCommands() { return isDesktopChromeEnabled(presentation_) && !shellPanelPresented; }

void BrowserRootView::hideContent(bool hidden) {
  for (Gtk::Widget* content :
       {static_cast<Gtk::Widget*>(&chromeColumn), pageOverlay.get_child(), static_cast<Gtk::Widget*>(&noticeLayer)}) {
    if (!content) continue;
    gtk_accessible_update_state(GTK_ACCESSIBLE(content->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, hidden, -1);
    // Not drawn either: a renderer paints every layer under the cover again for each of the cover's frames (a
    // game's sixty a second), and a page beneath goes on as a tab in the background does. It keeps its place in
    // the layout, so nothing moves when the cover goes.
    content->set_child_visible(!hidden);
  }
}

void BrowserRootView::rotateScreen() {
  suspendAutomaticFlashOrientation();
  orientationController.resetMode(snapshots.sceneIdentifier());
}

void BrowserRootView::buildLayout() {
  append(screens_->configurableToolbar().widthProbe());
  sceneIdentityProbe.set_halign(Gtk::Align::CENTER);
  append(sceneIdentityProbe);
  chromeColumn.set_name("browser.desktopChrome");
  chromeColumn.append(toolbar);
  append(chromeColumn);

  pageOverlay.set_child(pageArea_.widget());
  pageArea_.setAITabLayer(screens_->aiCenter().tabLayer());
  pageArea_.setAISplitLayer(screens_->aiSplits().layer());

  noticeLayer.set_valign(Gtk::Align::END);
  noticeLayer.set_halign(Gtk::Align::CENTER);
  noticeLayer.set_spacing(noticeLayout.spacing);
  noticeLayer.set_margin_start(noticeLayout.sideMargin);
  noticeLayer.set_margin_end(noticeLayout.sideMargin);
  noticeLayer.set_margin_bottom(noticeLayout.bottomMargin);
  noticeLayer.set_can_target(false);
  confirmationToastLabel.set_name("browser.confirmationToast");
  scanToastLabel.set_name("browser.scanToast");
  storeNoticeLabel.set_name("browser.storeNotice");
  storeNoticeLabel.set_wrap(true);
  storeNoticeLabel.set_max_width_chars(noticeLayout.storeNoticeWidthChars);
  for (Gtk::Label* toast : {&confirmationToastLabel, &scanToastLabel, &storeNoticeLabel}) {
    toast->add_css_class("osd");
    toast->add_css_class("toolbar");
    toast->set_margin_start(noticeLayout.toastSideMargin);
    toast->set_margin_end(noticeLayout.toastSideMargin);
    noticeLayer.append(*toast);
  }
  pageOverlay.add_overlay(noticeLayer);
  auto& addressField = toolbar.addressField();
  address_.makeSuggestions(pageOverlay, *addressField.get_parent(), addressField);
  pageOverlay.set_vexpand(true);
  // The download question lies over everything under the toolbar: the page, its
  // panels and a book over it. Beneath a cover nobody could see or answer it,
  // and the window's commands wait for the answer.
  downloadConfirmationHost = std::make_unique<DesktopDownloadConfirmationHost>(*downloadManager_, pageOverlay);
  downloadConfirmationHost->set_vexpand(true);
  append(*downloadConfirmationHost);
  // Below 700 px the address toolbar stands at the bottom instead.
  append(screens_->configurableToolbar().touchChrome());
}

void BrowserRootView::connectModels() {
  toolbar.addressTextChanged = [this](const std::string& text) { address_.typed(text); };

  // The book shown when the window goes is shown again when it is restored.
  connections.add(readerSession_.presentationChanged.connect([this] {
    const auto shown = readerSession_.shownBookID();
    snapshots.saveShownBook(shown ? std::optional(shown->uuidString()) : std::nullopt);
    // A book opened over another leaves the presentation as it was: the title follows the book.
    refreshWindowTitle();
  }));
  connections.add(workspace_->tabs().sessionChanged.connect([this] {
    saveSceneSnapshot();
    refreshPageArea();
    panelHost.updateShown();
    followSelectedTab();
  }));
  // Saved as it changes, so a crash keeps each tab's Back and Forward as of the last step.
  connections.add(workspace_->tabs().sessionHistoryChanged.connect([this] { saveSceneSnapshot(); }));
  connections.add(workspace_->requests().urlControlRequestChanged.connect([this] {
    if (const auto& request = workspace_->requests().urlControlRequest()) applyURLControlRequest(request->controls);
  }));
  connections.add(
      workspace_->requests().requestedHTTPAuthenticationChanged.connect([this] { httpAuthenticationChanged(); }));
  // Read-aloud never stops silently: a missing sound output or engine is said.
  connections.add(webSpeechController_->events().failed.connect(
      [this](const std::string& key) { notices_.showConfirmationToast(key); }));
  connections.add(workspace_->search().selectedEngineChanged.connect([this] { panelHost.updateShown(); }));
  connections.add(workspace_->search().customEnginesChanged.connect([this] { panelHost.updateShown(); }));
  connections.add(workspace_->siteSettings().webFontSettingsChanged.connect([this] { publishCommandContext(); }));
  connections.add(downloadManager_->pendingConfirmationChanged.connect([this] {
    const bool asking = downloadManager_->pendingConfirmation().has_value();
    const bool answered = presentation_.hasDownloadConfirmation && !asking;
    updatePresentation([asking](BrowserPresentationState& state) { state.hasDownloadConfirmation = asking; });
    // The question took the keys from the book or page beneath it; they go back there.
    if (answered) Glib::signal_idle().connect_once(sigc::track_obj([this] { returnFocusToPage(); }, *this));
  }));
  connections.add(redirectManager_->pendingRequestChanged.connect([this] { externalRedirectChanged(); }));
  connections.add(downloadManager_->pendingCompletionChanged.connect([this] { downloadNotices.refresh(); }));
  connections.add(downloadManager_->pendingFailureNoticeChanged.connect([this] { downloadNotices.refresh(); }));
  connections.add(downloadManager_->latestStartedDownloadIDChanged.connect([this] { downloadStarted(); }));
  connections.add(incomingURLs.appended.connect([this] { drainIncomingURLs(); }));
  // The tab overview lists the reader windows the shelf records.
  connections.add(readerLibrary_->booksChanged.connect([this] { panelHost.updateShown(); }));
  connections.add(notices_.confirmationToastChanged.connect([this] { refreshNotices(); }));
  connections.add(notices_.scanToastChanged.connect([this] { refreshNotices(); }));
  connections.add(notices_.storeNoticeChanged.connect([this] { refreshNotices(); }));
  connections.add(runtime::storeNoticesWaiting().connect([this] { showWaitingStoreNotices(); }));
  // What was found before this window existed (a file set aside at start).
  showWaitingStoreNotices();
  connections.add(notices_.inputErrorChanged.connect([this] {
    refreshNotices();
    refreshChrome();
  }));
  // Night mode darkens the window too (its home page, bars and panels), not only the pages.
  palvik::ColorSchemeMonitor::shared().setNightMode(NightModeSetting::isEnabled());
  connections.add(runtime::UserDefaults::standard().signalChanged(NightModeSetting::defaultsKey).connect([this] {
    palvik::ColorSchemeMonitor::shared().setNightMode(NightModeSetting::isEnabled());
    workspace_->siteSettings().setNightModeEnabled(NightModeSetting::isEnabled());
    panelHost.updateShown();
    refreshChrome();
  }));
  connections.add(AppLanguage::signalChanged().connect([this] {
    refreshNotices();
    refreshWindowTitle();
  }));
}

void BrowserRootView::refreshNotices() {
  noticeLayer.set_visible(showsNoticeLayer(presentation_));
  downloadNotices.refresh();
  const auto& toast = notices_.confirmationToast();
  confirmationToastLabel.set_visible(toast.has_value());
  if (toast) confirmationToastLabel.set_text(AppLanguage::localized(toast->messageKey));
  const auto& scan = notices_.scanToast();
  scanToastLabel.set_visible(scan.has_value());
  if (scan) scanToastLabel.set_text(*scan);
  const auto& store = notices_.storeNotice();
  storeNoticeLabel.set_visible(store.has_value());
  if (store) storeNoticeLabel.set_text(*store);
  raiseStoreNotice();
}

void BrowserRootView::raiseStoreNotice() {
  // What could not be saved is said over the bookshelf or the book that
  // could not save, not under it; the other toasts keep their place.
  if (!notices_.storeNotice()) return;
  gtk_widget_insert_before(GTK_WIDGET(noticeLayer.gobj()), GTK_WIDGET(pageOverlay.gobj()), nullptr);
}

void BrowserRootView::showWaitingStoreNotices() {
  for (const auto& notice : runtime::takeStoreNotices()) notices_.showStoreNotice(storeNoticeText(notice));
}

// --- Page area -----------------------------------------------------------

void BrowserRootView::refreshPageArea() { pageArea_.refresh(); }

std::optional<std::string> BrowserRootView::sourceAddressFor(const foundation::URL& url) {
  return screens_->savedPages().sourceAddressFor(url);
}

void BrowserRootView::clearAITabContent(const foundation::UUID& tab) { screens_->aiCenter().clearAITabContent(tab); }

void BrowserRootView::leaveBook() {
  if (presentation_.isShowing(BrowserPanel::readerPresentation)) readerSession_.closeReader();
}

void BrowserRootView::syncAddressText() { address_.syncAddressText(); }

void BrowserRootView::prepareNewTabInput() { address_.prepareNewTabInput(); }

void BrowserRootView::setPresentingPanel(bool presenting) {
  shellPanelPresented = presenting;
  refreshChrome();
}

void BrowserRootView::setCollectionPresentation(std::optional<BrowserCollectionPresentation> presentation) {
  updatePresentation([&](BrowserPresentationState& state) {
    if (presentation)
      state.showCollection(*presentation);
    else
      state.hide(BrowserPanel::collection);
  });
  // Another presentation gets a sheet of its own.
  panelHost.dropIfStale(BrowserPanel::collection);
  refreshPanels();
}

FlashOrientationSuspension BrowserRootView::makeFlashOrientationSuspension() {
  nembra::WebPageModel* page = workspace_->tabs().selectedPage();
  return page ? FlashOrientationSuspension{reinterpret_cast<std::uintptr_t>(page), page->documentRevision()}
              : FlashOrientationSuspension{};
}

void BrowserRootView::suspendAutomaticFlashOrientation() {
  suspension = makeFlashOrientationSuspension();
  orientationBeforeAutomaticFlash.reset();
  cancelFlashOrientationTask();
  // Seconds since boot; with automatic choices not allowed the policy drops its waiting candidate.
  const double uptime = static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC;
  (void)flashStagePolicy.consider({}, uptime, false);
}

void BrowserRootView::cancelFlashOrientationTask() { flashOrientationTask.cancel(); }

// --- Restore and save ----------------------------------------------------

std::size_t BrowserRootView::connectedWindowCount() const {
  std::size_t count = 0;
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible() && applicationWindowOf(window)) ++count;
  }
  return std::max<std::size_t>(count, 1);
}

void BrowserRootView::restoreSceneIfNeeded(const std::string& sceneIdentifier) {
  if (snapshots.hasRestoredScene()) return;
  orientationController.bind(sceneIdentifier.empty() ? std::nullopt : std::optional(sceneIdentifier));
  snapshots.restoreIfNeeded(sceneIdentifier, connectedWindowCount(), [this](std::string_view text) {
    for (const auto& tab : workspace_->tabs().session().tabs())
      if (auto* page = workspace_->tabs().page(tab.id)) releaseViewsOf(page);
    workspace_->tabs().restoreSessionSnapshot(text);
  });
  reopenShownBook();
  refreshPageArea();
  address_.syncAddressText();
  if (auto* window = windowOf(*this))
    restoredSnapshotWrite = std::make_unique<app::FirstFrameWatch>(*window, [this] { saveSceneSnapshot(); });
  else
    saveSceneSnapshot();
  drainIncomingURLs();
  cancelFlashOrientationTask();
}

void BrowserRootView::reopenShownBook() {
  // Only a book still on the shelf comes back.
  const auto bookID = snapshots.shownBook();
  if (!bookID || readerSession_.presentation()) return;
  const auto& shelf = readerLibrary_->books();
  const auto found =
      std::ranges::find_if(shelf, [&](const ReaderBook& book) { return book.id.uuidString() == *bookID; });
  // A copy: opening the book changes the shelf's list.
  const auto book = found != shelf.end() ? std::optional(*found) : std::nullopt;
  if (!book || !readerSession_.openBook(*book, true)) snapshots.saveShownBook(std::nullopt);
}

void BrowserRootView::saveSceneSnapshot() {
  if (!snapshots.hasRestoredScene()) return;
  snapshots.save(workspace_->tabs().sessionSnapshot().value_or(""));
}

// --- Incoming URLs -------------------------------------------------------

void BrowserRootView::drainIncomingURLs() {
  while (auto url = incomingURLs.queue.takeNext(snapshots.hasRestoredScene())) routeIncomingURL(*url);
}

void BrowserRootView::routeIncomingURL(const foundation::URL& url) {
  auto route = ::routeIncomingURL(url);
  switch (route.kind) {
  case IncomingURLRoute::Kind::ignored: return;
  case IncomingURLRoute::Kind::file:
    if (const auto path = route.url ? route.url->filePath() : std::nullopt) {
      // A game goes to the player, as from the downloads list; everything else is a book.
      if (emulator::emulatorSystemForFileName(std::filesystem::path(*path).filename().string())) {
        screens_->emulatorCover().openGameFile(*route.url);
      } else {
        screens_->readerImport().openIncomingFile(*path);
      }
    }
    return;
  case IncomingURLRoute::Kind::webPage:
    // The page asked for from outside comes in view: a book over the pages closes first.
    if (presentation_.isShowing(BrowserPanel::readerPresentation)) readerSession_.closeReader();
    updatePresentation([](BrowserPresentationState& state) { state.isShowingAddressInput = false; });
    tabs_.openURLInNewTab(*route.url);
    return;
  case IncomingURLRoute::Kind::ownScheme: break;
  }
  if (route.link && !route.link->empty()) {
    std::set<std::string> names;
    for (const auto& control : route.controls) names.insert(control.first);
    workspace_->requests().overrideURLControls(names);
    applyURLControlRequest(route.controls);
    address_.setAddressText(*route.link);
    address_.submitAddress();
  } else {
    applyURLControlRequest(route.controls);
    loadHomePage();
  }
}

void BrowserRootView::applyURLControlRequest(const URLControls& controls) {
  const auto effects = urlControlEffects(controls);
  if (effects.nativeFlashLoading) NativeFlashSetting::setPreferred(*effects.nativeFlashLoading);
  if (effects.fullscreenStatusBarVisible) fullscreenStatusBarVisible = *effects.fullscreenStatusBarVisible;
}

// --- Address -------------------------------------------------------------

void BrowserRootView::followSelectedTab() {
  address_.followSelectedTab();
  refreshWindowTitle();
}

bool BrowserRootView::isLoadingSelectedPage() const {
  const auto tab = workspace_->tabs().selectedTab();
  const auto* page = tab ? workspace_->tabs().page(tab->id) : nullptr;
  return page && page->isLoading();
}

std::string BrowserRootView::windowTitle() const {
  const auto program = AppLanguage::localized("app.name");
  // A game or a book over the page names the window.
  if (presentation_.isShowing(BrowserPanel::desktopEmulator))
    if (const auto& game = screens_->emulatorCover().desktopEmulatorGame())
      return browserWindowTitle(game->fileName, program);
  if (presentation_.isShowing(BrowserPanel::readerPresentation))
    if (const auto& reader = readerSession_.presentation()) return bookWindowTitle(reader->presentation.title, program);
  const auto tab = workspace_->tabs().selectedTab();
  // A tab on the home page is a new tab in the language shown now, whichever it was named in.
  if (tab && !tab->url) return browserWindowTitle(AppLanguage::localized("tabs.newTitle"), program);
  return browserWindowTitle(tab ? tab->title : std::string(), program);
}

void BrowserRootView::refreshWindowTitle() {
  auto* window = windowOf(*this);
  if (!window) return;
  const auto title = windowTitle();
  if (window->get_title().raw() != title) window->set_title(title);
}

// --- Tabs ----------------------------------------------------------------

void BrowserRootView::releaseViewsOf(nembra::WebPageModel* page) {
  pageArea_.releaseViewsOf(page);
  screens_->aiSplits().releaseViewsOf(page);
  findBar.releasePage(page);
  if (observedPage == page) observeSelectedPage(nullptr);
  if (toolbarPage == page) {
    toolbarPage = nullptr;
    toolbar.update(nullptr, toolbarValues());
  }
  screens_->configurableToolbar().releasePage(page);
}

void BrowserRootView::loadHomePage() {
  if (const auto tab = workspace_->tabs().selectedTab()) screens_->aiCenter().clearAITabContent(tab->id);
  updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); });
  if (const auto tab = workspace_->tabs().selectedTab(); tab && workspace_->search().usesDefaultHomePage())
    if (auto* page = workspace_->tabs().page(tab->id)) releaseViewsOf(page);
  workspace_->tabs().goHome();
  refreshPageArea();
  address_.syncAddressText();
}

void BrowserRootView::presentDownloads() {
  downloadManager_->clearDownloadChanges();
  setCollectionPresentation(BrowserCollectionPresentation::downloads());
}

void BrowserRootView::downloadStarted() {
  if (!downloadManager_->latestStartedDownloadID()) return;
  downloadManager_->clearDownloadChanges();
  if (!presentation_.isShowing(BrowserPanel::readerPresentation))
    setCollectionPresentation(BrowserCollectionPresentation::downloads());
}

void BrowserRootView::shareFile(const foundation::URL& file) {
  if (auto* window = windowOf(*this)) ShareSheet::present(*window, file.string());
}
