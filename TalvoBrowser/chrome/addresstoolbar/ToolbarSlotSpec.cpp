/*
 * Builds the complete description of one toolbar slot for a configured action: what it draws,
 * whether it is enabled and which closures its presses run. The shared enabling rule, the icon and
 * the title key are looked up first, then one switch case per action fills in handlers through
 * small local helpers and overrides what differs. Most handlers are copied from the window's
 * action set, while stopping a load, paging and jumping call the page directly. A last step
 * empties icon-drawn slots that ended up without an icon.
 */
#include "chrome/addresstoolbar/ToolbarSlotSpec.h"

#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "language/LocalizationKey.h"
#include "nembra/WebPageModel.h"

namespace {

using A = TalvoToolbarAction;
using I = TalvoIconAsset;
using K = ToolbarSlotKind;

// Yields a localization key, not translated text, so whoever shows the value has to look it up.
std::string onOff(bool on) { return std::string(on ? l10nKey("common.on") : l10nKey("common.off")); }

// Binds a page method into a closure. A null page gives an empty function rather than one that
// does nothing, and the helpers below read an empty tap as a reason to disable the slot. The
// closure holds the bare pointer and does not keep the page alive, so it must not be run after the
// page is gone.
std::function<void()> onPage(nembra::WebPageModel* page, void (nembra::WebPageModel::*operation)()) {
  if (!page) return {};
  return [page, operation] { (page->*operation)(); };
}

} // namespace

// The order inside matters: defaults come first, then the case, then the icon rule. Within a case,
// the helpers overwrite the kind, the tap and the enabled flag, so adjustments to those must
// follow the helper call.
ToolbarSlotSpec toolbarSlotSpec(TalvoToolbarAction action, const AddressToolbarValues& values,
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
  // Worked out once for all actions, but a case may ignore it: back, downloads, bookmarks, tabs
  // and more pass true and depend on their tap handler alone.
  const bool enabledByState = isToolbarActionEnabled(action, enabling);
  ToolbarSlotSpec spec;
  // Starting values that a case replaces when the look depends on state, as refresh does while
  // loading.
  spec.icon = toolbarActionIcon(action);
  spec.labelKey = toolbarActionTitleKey(action);
  // The held press does not count towards enabling: a slot with a tap but no held press stays
  // enabled, while one with a held press alone is disabled. Passing no hint clears the hint key.
  auto dual = [&](std::function<void()> tap, std::function<void()> longPress, std::optional<std::string> hint,
                  bool enabled) {
    spec.kind = K::dualAction;
    spec.tap = std::move(tap);
    spec.longPress = std::move(longPress);
    spec.hintKey = std::move(hint);
    // A button whose tap the window has not got stays disabled.
    spec.enabled = enabled && bool(spec.tap);
  };
  auto plain = [&](std::function<void()> tap, bool enabled) {
    spec.kind = K::plain;
    spec.tap = std::move(tap);
    spec.enabled = enabled && bool(spec.tap);
  };
  // The common case: tap only, enabled when both the shared rule and the handler allow it.
  auto generic = [&](const std::function<void()>& tap) { plain(tap, enabledByState); };

  switch (action) {
  // The capsule sets its fields itself, so it is enabled even if no tap handler was supplied.
  case A::address:
    spec.kind = K::address;
    spec.icon.reset();
    spec.enabled = true;
    spec.tap = actions.beginAddressInput;
    break;
  case A::back: dual(actions.goBack, actions.showRecentHistory, "toolbar.backHistoryHint", true); break;
  case A::refresh:
    // While loading, the tap stops the page instead of reloading it, and icon and title follow;
    // held press and hint stay the same. Stopping needs the page itself, so a null page disables
    // the slot here even when the shared rule allows it.
    if (pageState.isLoading) {
      spec.icon = I::stop;
      spec.labelKey = "toolbar.stopLoading";
      dual(onPage(page, &nembra::WebPageModel::stop), actions.showFullscreen, "toolbar.refreshFullscreenHint",
           enabledByState);
    } else {
      dual(actions.reload, actions.showFullscreen, "toolbar.refreshFullscreenHint", enabledByState);
    }
    break;
  case A::downloads:
    plain(actions.showDownloads, true);
    spec.showsBadge = values.hasDownloadChanges;
    break;
  case A::home: generic(actions.goHome); break;
  case A::homeSettings: generic(actions.showHomeSettings); break;
  case A::forward: generic(actions.goForward); break;
  case A::siteControls: generic(actions.showSiteControls); break;
  case A::bookmarks:
    // The internal home page is not saved as a bookmark: there the held press opens the bookmarks,
    // just like the tap.
    dual(actions.showBookmarks, values.isInternalHomePage ? actions.showBookmarks : actions.saveBookmark,
         "toolbar.bookmarkSaveHint", true);
    break;
  // Both presses do the same thing, so there is no separate hint to give.
  case A::saveBookmark: dual(actions.saveBookmark, actions.saveBookmark, std::nullopt, enabledByState); break;
  case A::screenshot: dual(actions.showScreenshot, actions.showScreenshot, std::nullopt, enabledByState); break;
  case A::savePage: dual(actions.savePage, actions.showSavedPages, "toolbar.savedPagesHint", enabledByState); break;
  case A::newTab: dual(actions.newTab, actions.newWindow, "toolbar.newWindowHint", enabledByState); break;
  case A::closeTab: generic(actions.closeCurrentTab); break;
  case A::tabs:
    dual(actions.showTabs, actions.togglePrivateBrowsing, "toolbar.tabsPrivacyHint", true);
    // Must come after the helper, which has just set the kind to a dual action. The tabs kind also
    // keeps the slot out of the icon rule at the end.
    spec.kind = K::tabs;
    spec.labelKey = "toolbar.tabs";
    break;
  case A::scan: generic(actions.showScanner); break;
  case A::bookshelf: generic(actions.showBookshelf); break;
  case A::findPage: generic(actions.showFindPage); break;
  case A::fullscreen: generic(actions.showFullscreen); break;
  case A::touch:
    spec.icon = values.isTouchPagingEnabled ? I::touchEnabled : I::touchDisabled;
    dual(actions.toggleTouchPaging, actions.showTouchPagingSettings, "toolbar.touchSettingsHint", enabledByState);
    spec.valueKey = onOff(values.isTouchPagingEnabled);
    break;
  case A::touchDirectionUpDown:
  case A::touchDirectionLeftRight: {
    const bool upDown = action == A::touchDirectionUpDown;
    const bool switched = values.isTouchPagingDirectionSwitched;
    // For example, the up/down action with the direction switched shows the up icon, and
    // unswitched the down icon; left/right pairs switched with left in the same way.
    spec.icon = upDown ? (switched ? I::touchDirectionUp : I::touchDirectionDown)
                       : (switched ? I::touchDirectionLeft : I::touchDirectionRight);
    plain(actions.toggleTouchPagingDirection, enabledByState);
    spec.valueKey = switched ? "touchPaging.direction.switched" : "touchPaging.direction.normal";
    break;
  }
  case A::time:
    // No helper runs for the clock or the spacers, so they get no handlers, and their kinds are
    // not subject to the icon rule.
    spec.kind = K::clock;
    spec.labelKey = "toolbar.currentTime";
    break;
  case A::spacer1:
  case A::spacer2: spec.kind = K::spacer; break;
  case A::pageUp:
    // Tap moves by a page and held press goes to the end in that direction. Both are bound to the
    // page, so with no page both are empty and the slot is disabled.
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
    spec.valueKey = onOff(pageState.isVerticalReaderModeEnabled);
    break;
  case A::readerMode:
    plain(actions.toggleReaderMode, enabledByState);
    spec.valueKey = onOff(pageState.isReaderModeEnabled);
    break;
  case A::increaseFont: generic(actions.increaseWebFont); break;
  case A::decreaseFont: generic(actions.decreaseWebFont); break;
  case A::rotateScreen: generic(actions.rotateScreen); break;
  case A::duplicateTab: generic(actions.duplicateCurrentTab); break;
  case A::desktop:
    spec.icon = values.isDesktopModeEnabled ? I::desktopToolbarActive : I::desktopToolbar;
    plain(actions.toggleDesktopMode, enabledByState);
    spec.valueKey = onOff(values.isDesktopModeEnabled);
    break;
  case A::inputURL: generic(actions.beginAddressInput); break;
  case A::invertColor:
    plain(actions.toggleNightMode, enabledByState);
    spec.valueKey = onOff(values.isNightModeEnabled);
    break;
  case A::chatWithWeb:
    dual(actions.chatWithWeb, actions.chatWithWebInSplitScreen, "toolbar.chatWithWebSplitHint", enabledByState);
    break;
  case A::pageAI: generic(actions.showPageAI); break;
  case A::tasks: generic(actions.showTasks); break;
  case A::toolbarSettings: generic(actions.showToolbarConfiguration); break;
  case A::boldFont:
    spec.icon = values.isWebBoldEnabled ? I::boldFontActive : I::boldFont;
    dual(actions.toggleWebBold, actions.showWebBoldWeight, "toolbar.boldWeightHint", enabledByState);
    spec.valueKey = onOff(values.isWebBoldEnabled);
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
    spec.icon = values.isReadAloudActive ? I::ttsActive : I::ttsInactive;
    dual(actions.readAloud, actions.showReadAloudSettings, "toolbar.ttsSettingsHint", enabledByState);
    spec.valueKey = onOff(values.isReadAloudActive);
    break;
  case A::audioOnly:
    spec.icon = pageState.isAudioOnlyModeEnabled ? I::audioOnlyOn : I::audioOnlyOff;
    plain(actions.toggleAudioOnlyMode, enabledByState);
    spec.valueKey = onOff(pageState.isAudioOnlyModeEnabled);
    break;
  case A::pageInfo:
    // Has a held press and no tap, so it cannot go through the helpers, which would disable it for
    // the missing tap. Being off the internal home page is its whole enabling condition.
    spec.kind = K::pageInfo;
    spec.icon.reset();
    spec.hintKey = "toolbar.pageInfoSummaryHint";
    spec.longPress = actions.showPageAI;
    spec.enabled = !values.isInternalHomePage;
    break;
  case A::more: plain(actions.showMore, true); break;
  }
  // The generic rule: an action drawn from its icon that has none shows nothing.
  if ((spec.kind == K::plain || spec.kind == K::dualAction) && !spec.icon) spec.kind = K::empty;
  // The rule above changes the kind alone: label, handlers and the enabled flag keep their values,
  // so a reader of the result must check the kind first.
  return spec;
}
