#include "chrome/addresstoolbar/ToolbarSlotContent.h"

#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "language/LocalizationKey.h"
#include "nembra/WebPageModel.h"

namespace {

using A = TalvoToolbarAction;
using I = TalvoIconAsset;
using K = ToolbarSlotKind;

std::string onOff(bool on) { return std::string(on ? l10nKey("common.on") : l10nKey("common.off")); }

std::function<void()> onPage(nembra::WebPageModel* page, void (nembra::WebPageModel::*operation)()) {
  if (!page) return {};
  return [page, operation] { (page->*operation)(); };
}

} // namespace

ToolbarSlotContent toolbarSlotContent(TalvoToolbarAction action, const AddressToolbarValues& values,
                                const AddressToolbarPageState& pageState, const AddressToolbarActions& actions,
                                nembra::WebPageModel* page) {
  const ToolbarEnablingState enabling{
      .isInternalHomePage = values.isInternalHomePage,
      .hasPageURL = pageState.hasURL,
      .canGoForward = pageState.canGoForward,
      .isReaderModeTransitioning = pageState.isReaderModeTransitioning,
      .isSavingPage = values.isSavingPage,
      .webFontScale = values.webFontScale,
  };
  const bool enabledByState = isToolbarActionEnabled(action, enabling);
  ToolbarSlotContent content;
  content.icon = toolbarActionIcon(action);
  content.labelKey = toolbarActionTitleKey(action);
  auto dual = [&](std::function<void()> tap, std::function<void()> longPress, std::optional<std::string> hint,
                  bool enabled) {
    content.kind = K::dualAction;
    content.tap = std::move(tap);
    content.longPress = std::move(longPress);
    content.hintKey = std::move(hint);
    // A button whose tap the window has not got stays disabled.
    content.enabled = enabled && bool(content.tap);
  };
  auto plain = [&](std::function<void()> tap, bool enabled) {
    content.kind = K::plain;
    content.tap = std::move(tap);
    content.enabled = enabled && bool(content.tap);
  };
  auto generic = [&](const std::function<void()>& tap) { plain(tap, enabledByState); };

  switch (action) {
  case A::address:
    content.kind = K::address;
    content.icon.reset();
    content.enabled = true;
    content.tap = actions.beginAddressInput;
    break;
  case A::back: dual(actions.goBack, actions.showRecentHistory, "toolbar.backHistoryHint", true); break;
  case A::refresh:
    if (pageState.isLoading) {
      content.icon = I::stop;
      content.labelKey = "toolbar.stopLoading";
      dual(onPage(page, &nembra::WebPageModel::stop), actions.showFullscreen, "toolbar.refreshFullscreenHint",
           enabledByState);
    } else {
      dual(actions.reload, actions.showFullscreen, "toolbar.refreshFullscreenHint", enabledByState);
    }
    break;
  case A::downloads:
    plain(actions.showDownloads, true);
    content.showsBadge = values.hasDownloadChanges;
    break;
  case A::home: generic(actions.goHome); break;
  case A::homeSettings: generic(actions.showHomeSettings); break;
  case A::forward: generic(actions.goForward); break;
  case A::siteControls: generic(actions.showSiteControls); break;
  case A::bookmarks:
    dual(actions.showBookmarks, values.isInternalHomePage ? actions.showBookmarks : actions.saveBookmark,
         "toolbar.bookmarkSaveHint", true);
    break;
  case A::saveBookmark: dual(actions.saveBookmark, actions.saveBookmark, std::nullopt, enabledByState); break;
  case A::screenshot: dual(actions.showScreenshot, actions.showScreenshot, std::nullopt, enabledByState); break;
  case A::savePage: dual(actions.savePage, actions.showSavedPages, "toolbar.savedPagesHint", enabledByState); break;
  case A::newTab: dual(actions.newTab, actions.newWindow, "toolbar.newWindowHint", enabledByState); break;
  case A::closeTab: generic(actions.closeCurrentTab); break;
  case A::tabs:
    dual(actions.showTabs, actions.togglePrivateBrowsing, "toolbar.tabsPrivacyHint", true);
    content.kind = K::tabs;
    content.labelKey = "toolbar.tabs";
    break;
  case A::scan: generic(actions.showScanner); break;
  case A::bookshelf: generic(actions.showBookshelf); break;
  case A::findPage: generic(actions.showFindPage); break;
  case A::fullscreen: generic(actions.showFullscreen); break;
  case A::touch:
    content.icon = values.isTouchPagingEnabled ? I::touchEnabled : I::touchDisabled;
    dual(actions.toggleTouchPaging, actions.showTouchPagingSettings, "toolbar.touchSettingsHint", enabledByState);
    content.valueKey = onOff(values.isTouchPagingEnabled);
    break;
  case A::touchDirectionUpDown:
  case A::touchDirectionLeftRight: {
    const bool upDown = action == A::touchDirectionUpDown;
    const bool switched = values.isTouchPagingDirectionSwitched;
    content.icon = upDown ? (switched ? I::touchDirectionUp : I::touchDirectionDown)
                       : (switched ? I::touchDirectionLeft : I::touchDirectionRight);
    plain(actions.toggleTouchPagingDirection, enabledByState);
    content.valueKey = switched ? "touchPaging.direction.switched" : "touchPaging.direction.normal";
    break;
  }
  case A::time:
    content.kind = K::clock;
    content.labelKey = "toolbar.currentTime";
    break;
  case A::spacer1:
  case A::spacer2: content.kind = K::spacer; break;
  case A::pageUp:
    dual(onPage(page, &nembra::WebPageModel::pageUp), onPage(page, &nembra::WebPageModel::jumpToTop),
         "toolbar.pageUpTopHint", enabledByState);
    break;
  case A::pageDown:
    dual(onPage(page, &nembra::WebPageModel::pageDown), onPage(page, &nembra::WebPageModel::jumpToBottom),
         "toolbar.pageDownBottomHint", enabledByState);
    break;
  case A::share: dual(actions.shareCurrentPage, actions.copyCurrentPageLink, "toolbar.shareCopyHint", enabledByState); break;
  case A::saveEPUB: plain(actions.saveEPUB, enabledByState); break;
  case A::font: dual(actions.showWebFontSettings, actions.toggleReaderMode, "toolbar.fontReaderModeHint", enabledByState); break;
  case A::verticalLayout:
    plain(actions.toggleVerticalReaderMode, enabledByState);
    content.valueKey = onOff(pageState.isVerticalReaderModeEnabled);
    break;
  case A::readerMode:
    plain(actions.toggleReaderMode, enabledByState);
    content.valueKey = onOff(pageState.isReaderModeEnabled);
    break;
  case A::increaseFont: generic(actions.increaseWebFont); break;
  case A::decreaseFont: generic(actions.decreaseWebFont); break;
  case A::rotateScreen: generic(actions.rotateScreen); break;
  case A::duplicateTab: generic(actions.duplicateCurrentTab); break;
  case A::desktop:
    content.icon = values.isDesktopModeEnabled ? I::desktopToolbarActive : I::desktopToolbar;
    plain(actions.toggleDesktopMode, enabledByState);
    content.valueKey = onOff(values.isDesktopModeEnabled);
    break;
  case A::inputURL: generic(actions.beginAddressInput); break;
  case A::invertColor:
    plain(actions.toggleNightMode, enabledByState);
    content.valueKey = onOff(values.isNightModeEnabled);
    break;
  case A::chatWithWeb:
    dual(actions.chatWithWeb, actions.chatWithWebInSplitScreen, "toolbar.chatWithWebSplitHint", enabledByState);
    break;
  case A::pageAI: generic(actions.showPageAI); break;
  case A::tasks: generic(actions.showTasks); break;
  case A::toolbarSettings: generic(actions.showToolbarConfiguration); break;
  case A::boldFont:
    content.icon = values.isWebBoldEnabled ? I::boldFontActive : I::boldFont;
    dual(actions.toggleWebBold, actions.showWebBoldWeight, "toolbar.boldWeightHint", enabledByState);
    content.valueKey = onOff(values.isWebBoldEnabled);
    break;
  case A::translation:
    dual(actions.translateCurrentPage, actions.showTranslationSettings, "toolbar.translationSettingsHint",
         enabledByState);
    break;
  case A::googleInPlace: generic(actions.translateWithGoogleInPage); break;
  case A::translateByParagraph:
    dual(actions.translateByParagraph, actions.showParagraphTranslationLanguage,
         "toolbar.paragraphTranslationLanguageHint", enabledByState);
    break;
  case A::tts:
    content.icon = values.isReadAloudActive ? I::ttsActive : I::ttsInactive;
    dual(actions.readAloud, actions.showReadAloudSettings, "toolbar.ttsSettingsHint", enabledByState);
    content.valueKey = onOff(values.isReadAloudActive);
    break;
  case A::audioOnly:
    content.icon = pageState.isAudioOnlyModeEnabled ? I::audioOnlyOn : I::audioOnlyOff;
    plain(actions.toggleAudioOnlyMode, enabledByState);
    content.valueKey = onOff(pageState.isAudioOnlyModeEnabled);
    break;
  case A::pageInfo:
    content.kind = K::pageInfo;
    content.icon.reset();
    content.hintKey = "toolbar.pageInfoSummaryHint";
    content.longPress = actions.showPageAI;
    content.enabled = !values.isInternalHomePage;
    break;
  case A::more: plain(actions.showMore, true); break;
  }
  // The generic rule: an action drawn from its icon that has none shows nothing.
  if ((content.kind == K::plain || content.kind == K::dualAction) && !content.icon) content.kind = K::empty;
  return content;
}
