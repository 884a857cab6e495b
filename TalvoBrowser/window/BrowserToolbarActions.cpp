// The window operations behind each toolbar action: a tap and, for some
// actions, a held press. Closures of screens this window cannot show yet stay
// empty, which leaves their buttons disabled.
#include "window/BrowserToolbar.h"

#include "export/ShareSheet.h"
#include "nembra/WebPageModel.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/NightModeSetting.h"
#include "sitesettings/UserAgentSettings.h"
#include "window/BrowserCollectionPresentation.h"

namespace {

// How many entries the history opens with from the back button's held press.
constexpr std::int64_t recentHistoryLimit = 6;
// One step of the toolbar's text size buttons, in percent.
constexpr int webFontStep = 10;

} // namespace

AddressToolbarActions BrowserToolbar::toolbarActions() {
  using State = BrowserPresentationState;
  auto present = [this](auto change) {
    return [this, change] {
      clearFocus();
      inputs.updatePresentation(change);
    };
  };
  auto selectedPage = [this] { return inputs.workspaceTabs.selectedPage(); };
  AddressToolbarActions a;
  a.downloadAnchorChanged = [this](double x) { downloadAnchorX = x; };
  a.beginAddressSwipe = [this](bool next) { return beginAddressSwipe(next); };
  a.updateAddressSwipe = [this](double offset) { updateAddressSwipe(offset); };
  a.endAddressSwipe = [this](bool committed) { endAddressSwipe(committed); };
  a.showPreviousTab = [this] { finishAddressSwipe(false); };
  a.showNextTab = [this] { finishAddressSwipe(true); };

  a.beginAddressInput = inputs.beginAddressInput;
  a.goBack = [this, selectedPage] {
    if (inputs.presentation().isShowing(BrowserPanel::homeBookshelf)) return inputs.goHome();
    if (auto* page = selectedPage()) page->goBack();
  };
  a.showRecentHistory = [this] {
    clearFocus();
    inputs.updatePresentation([](State& state) {
      state.showCollection(BrowserCollectionPresentation::history(recentHistoryLimit));
    });
  };
  a.reload = [selectedPage] {
    if (auto* page = selectedPage()) page->reload();
  };
  a.showDownloads = inputs.showDownloads;
  a.showFullscreen = [this] {
    clearFocus();
    inputs.toggleFullscreen();
  };
  a.goHome = inputs.goHome;
  a.showHomeSettings =
      ifPanel(BrowserPanel::homeSettings, present([](State& s) { s.show(BrowserPanel::homeSettings); }));
  a.goForward = [selectedPage] {
    if (auto* page = selectedPage()) page->goForward();
  };
  a.showTabs = ifPanel(BrowserPanel::tabs, present([](State& s) { s.show(BrowserPanel::tabs); }));
  a.togglePrivateBrowsing = [this] { inputs.tabs.togglePrivateBrowsing(); };
  a.showSiteControls = inputs.showSiteControls;
  a.showBookmarks = [this] {
    inputs.updatePresentation(
        [](State& state) { state.showCollection(BrowserCollectionPresentation::bookmarks()); });
  };
  a.saveBookmark = inputs.toggleBookmark;
  a.showScreenshot = inputs.showScreenshot;
  a.savePage = inputs.savePage;
  a.showSavedPages = inputs.showSavedPages;
  a.showPageAI = inputs.showPageAI;
  a.chatWithWeb = inputs.chatWithWeb;
  a.chatWithWebInSplitScreen = inputs.chatWithWebInSplitScreen;
  a.saveEPUB = inputs.saveEPUB;
  a.readAloud = inputs.readAloud;
  a.showReadAloudSettings = inputs.showReadAloudSettings;
  a.showBookshelf = inputs.showBookshelf;
  a.newTab = [this] { inputs.tabs.newTab(); };
  a.closeCurrentTab = [this] {
    clearFocus();
    inputs.tabs.closeCurrentTab();
    inputs.syncAddressText();
  };
  a.newWindow = inputs.newWindow;
  a.showScanner = inputs.showScanner;
  a.showFindPage = inputs.showFindPage;
  // Fullscreen and the refresh button's held press stay empty.
  a.toggleTouchPaging = [this] { inputs.touchPaging.toggleTouchPaging(); };
  a.showTouchPagingSettings = [this] { inputs.touchPaging.showSettingsFromToolbar(); };
  a.toggleTouchPagingDirection = [this] { inputs.touchPaging.toggleTouchPagingDirection(); };
  a.shareCurrentPage = [this] { shareCurrentPage(); };
  a.copyCurrentPageLink = [this] { copyCurrentPageLink(); };
  a.showWebFontSettings =
      ifPanel(BrowserPanel::webFontSettings, present([](State& s) { s.show(BrowserPanel::webFontSettings); }));
  a.toggleReaderMode = [this] { runReaderModeToggle(false); };
  a.toggleVerticalReaderMode = [this] { runReaderModeToggle(true); };
  a.decreaseWebFont = [this] { stepWebFont(-webFontStep); };
  a.increaseWebFont = [this] { stepWebFont(webFontStep); };
  a.rotateScreen = inputs.rotateScreen;
  a.duplicateCurrentTab = [this] { duplicateCurrentTab(); };
  a.toggleDesktopMode = [this] { toggleDesktopMode(); };
  a.toggleNightMode = [] { NightModeSetting::setEnabled(!NightModeSetting::isEnabled()); };
  a.showTasks = ifPanel(BrowserPanel::taskMenu, inputs.showTasks);
  a.toggleWebBold = [this] { inputs.siteSettings.toggleGlobalWebBold(); };
  a.showWebBoldWeight =
      ifPanel(BrowserPanel::webBoldWeight, present([](State& s) { s.show(BrowserPanel::webBoldWeight); }));
  a.translateCurrentPage = inputs.translateCurrentPage;
  a.translateWithGoogleInPage = inputs.translateInPlace;
  a.translateByParagraph = inputs.translateByParagraph;
  a.showParagraphTranslationLanguage = inputs.showParagraphTranslationLanguage;
  a.showTranslationSettings = inputs.showTranslationSettings;
  a.toggleAudioOnlyMode = [selectedPage] {
    if (auto* page = selectedPage()) page->toggleAudioOnlyMode();
  };
  a.showMore = present([](State& s) { s.show(BrowserPanel::moreMenu); });
  a.showToolbarConfiguration = [this] { showToolbarConfiguration(); };
  return a;
}

void BrowserToolbar::shareCurrentPage() {
  auto* page = inputs.workspaceTabs.selectedPage();
  auto* parent = window();
  if (!page || !page->currentURL() || !parent) return;
  ShareSheet::present(*parent, page->currentURL()->string());
}

void BrowserToolbar::copyCurrentPageLink() {
  auto* page = inputs.workspaceTabs.selectedPage();
  if (!page || !page->currentURL()) return;
  inputs.pageOverlay.get_clipboard()->set_text(page->currentURL()->string());
  inputs.notices.showConfirmationToast("share.copied");
}

void BrowserToolbar::runReaderModeToggle(bool vertical) {
  auto* page = inputs.workspaceTabs.selectedPage();
  if (!page) return;
  clearFocus();
  auto done = lifetime.guard([this, vertical](nembra::WebReaderModeToggleResult result) {
    using R = nembra::WebReaderModeToggleResult;
    if (result == R::enabled || result == R::disabled) return;
    const bool unavailable = result == R::unavailable;
    if (vertical)
      inputs.notices.showConfirmationToast(unavailable ? "verticalReaderMode.unavailable" : "verticalReaderMode.failed");
    else
      inputs.notices.showConfirmationToast(unavailable ? "readerMode.unavailable" : "readerMode.failed");
  });
  if (vertical) page->toggleVerticalReaderMode(std::move(done));
  else page->toggleReaderMode(std::move(done));
}

void BrowserToolbar::toggleDesktopMode() {
  auto& defaults = runtime::UserDefaults::standard();
  const auto current =
      userAgentModeFromRaw(defaults.stringValue(UserAgentSettings::modeKey, "")).value_or(UserAgentMode::desktop);
  const auto next = current == UserAgentMode::desktop ? UserAgentMode::phone : UserAgentMode::desktop;
  defaults.setString(UserAgentSettings::modeKey, toRaw(next));
  // Per-site overrides stay.
  inputs.siteSettings.setGlobalUserAgent(
      UserAgentSettings::userAgent(next, defaults.stringValue(UserAgentSettings::customKey, "")), true, false);
}

void BrowserToolbar::duplicateCurrentTab() {
  if (!inputs.workspaceTabs.reopenSelectedPageInNewTab()) return;
  inputs.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); });
  clearFocus();
  inputs.syncAddressText();
}

void BrowserToolbar::stepWebFont(int delta) {
  // The workspace keeps the scale within its limits; the family stays.
  inputs.siteSettings.setGlobalWebFont(inputs.siteSettings.font().scale + delta, inputs.siteSettings.font().family);
}
