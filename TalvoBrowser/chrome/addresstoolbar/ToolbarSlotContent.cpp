/*
 * Turns an action and the current window and page state into the description a toolbar slot is
 * drawn from. Default icon, label and enabled state are looked up first; then one switch case per
 * action sets its kind, its tap and held-press closures and any special icon, label or value. Most
 * closures run a window command, while stop and the page scrolling actions call the page model
 * directly. Nothing is kept between calls, so the description has to be made again whenever the
 * state changes.
 */
#include "chrome/addresstoolbar/ToolbarSlotContent.h"

#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "language/LocalizationKey.h"
#include "nembra/WebPageModel.h"

namespace {

using A = TalvoToolbarAction;
using C = AddressToolbarCommand;
using W = BrowserWindowCommand;
using S = BrowserScreenCommand;
using T = SelectedTabCommand;
using P = DesktopPageTool;
using I = TalvoIconAsset;
using K = ToolbarSlotKind;

// Gives a localisation key, not text; the slot translates it when it updates.
std::string onOff(bool on) { return std::string(on ? l10nKey("common.on") : l10nKey("common.off")); }

// Without a page the result is an empty function, which the button helpers below turn into a
// disabled button. The closure keeps the bare pointer, so the page must outlive the description.
std::function<void()> onPage(nembra::WebPageModel* page, void (nembra::WebPageModel::*operation)()) {
  if (!page) return {};
  return [page, operation] { (page->*operation)(); };
}

std::function<void()> onPage(nembra::WebPageModel* page, void (nembra::WebPageScripts::*operation)()) {
  if (!page) return {};
  return [page, operation] { (page->scripts().*operation)(); };
}

} // namespace

ToolbarSlotContent toolbarSlotContent(TalvoToolbarAction action, const AddressToolbarValues& values,
                                      const AddressToolbarPageState& pageState, const AddressToolbarHost& actions,
                                      nembra::WebPageModel* page) {
  const ToolbarEnablingState enabling{
      .isInternalHomePage = values.isInternalHomePage,
      .hasPageURL = pageState.hasURL,
      .canGoForward = pageState.canGoForward,
      .isReaderModeTransitioning = pageState.isReaderModeTransitioning,
      .isSavingPage = values.isSavingPage,
      .webFontScale = values.webFontScale,
  };
  // The shared rule for most actions. Cases such as back, downloads, tabs and more pass their own
  // condition instead.
  const bool enabledByState = isToolbarActionEnabled(action, enabling);
  ToolbarSlotContent content;
  // The window's action as a closure; none while the window does not offer it.
  auto command = [&actions, &content](ToolbarCommand which) -> std::function<void()> {
    // Recorded before the check, so the list also names commands the window does not offer. Where
    // one call names two commands their order in the list is not fixed, because C++ leaves the
    // evaluation order of arguments open.
    content.namedCommands.push_back(which);
    if (!actions.offers(which)) return {};
    // The commands object is copied into the closure, which may run long after the actions
    // reference has gone.
    return [commands = actions.commands, which] { commands.run(which); };
  };
  content.icon = toolbarActionIcon(action);
  // Defaults that single cases override, such as the stop icon while a page loads.
  content.labelKey = toolbarActionTitleKey(action);
  // The helper writes kind, actions, hint and enabled state into content, so a case that wants
  // another kind must set it after the call. A missing held-press action does not disable the
  // button; it is just left empty.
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
    // Tests the stored function, since the parameter has already been moved from.
    content.enabled = enabled && bool(content.tap);
  };
  auto generic = [&](const std::function<void()>& tap) { plain(tap, enabledByState); };

  switch (action) {
  case A::address:
    content.kind = K::address;
    content.icon.reset();
    // The address stays enabled even when the window does not offer its command.
    content.enabled = true;
    content.tap = command(W::focusAddress);
    break;
  // On the home page only canLeaveWithBack can enable the button; the page's own history counts
  // elsewhere.
  case A::back:
    // As on the desktop toolbar: enabled only with somewhere to go back to.
    dual(command(T::goBack), command(C::showRecentHistory), "toolbar.backHistoryHint",
         values.canLeaveWithBack || (!values.isInternalHomePage && pageState.canGoBack));
    break;
  case A::refresh:
    // While loading, the tap stops the page instead of reloading it, and goes to the page model
    // directly. With no page it is then disabled, and reload is not among the named commands. The
    // held press is the same in both states.
    if (pageState.isLoading) {
      content.icon = I::stop;
      content.labelKey = "toolbar.stopLoading";
      dual(onPage(page, &nembra::WebPageModel::stop), command(W::toggleFullscreen), "toolbar.refreshFullscreenHint",
           enabledByState);
    } else {
      dual(command(T::reload), command(W::toggleFullscreen), "toolbar.refreshFullscreenHint", enabledByState);
    }
    break;
  case A::downloads:
    plain(command(W::showDownloads), true);
    content.showsBadge = values.hasDownloadChanges;
    break;
  case A::home: generic(command(T::goHome)); break;
  case A::homeSettings: generic(command(C::showHomeSettings)); break;
  case A::forward: generic(command(T::goForward)); break;
  case A::siteControls: generic(command(W::showSiteControls)); break;
  case A::bookmarks:
    // On the home page a held press opens the bookmarks just as a tap does, so that command is
    // recorded twice; on other pages it runs the page's bookmark tool.
    dual(command(W::showBookmarks), values.isInternalHomePage ? command(W::showBookmarks) : command(P::bookmark),
         "toolbar.bookmarkSaveHint", true);
    break;
  // A held press runs only its own action, so the command is given twice to make both presses do
  // the same.
  case A::saveBookmark: dual(command(P::bookmark), command(P::bookmark), std::nullopt, enabledByState); break;
  case A::screenshot: dual(command(P::screenshot), command(P::screenshot), std::nullopt, enabledByState); break;
  case A::savePage:
    dual(command(P::saveForLater), command(W::showSavedPages), "toolbar.savedPagesHint", enabledByState);
    break;
  case A::newTab: dual(command(W::newTab), command(W::newWindow), "toolbar.newWindowHint", enabledByState); break;
  case A::closeTab: generic(command(T::closeTab)); break;
  case A::tabs:
    dual(command(W::showTabs), command(C::togglePrivateBrowsing), "toolbar.tabsPrivacyHint", true);
    // Set after the helper, which has just written dualAction. The slot uses the same button for
    // both kinds but draws the count for this one.
    content.kind = K::tabs;
    content.labelKey = "toolbar.tabs";
    break;
  case A::scan: generic(command(S::showScanner)); break;
  case A::bookshelf: generic(command(W::showBookshelf)); break;
  case A::findPage: generic(command(T::findInPage)); break;
  case A::fullscreen: generic(command(W::toggleFullscreen)); break;
  case A::touch:
    // The icon and the value key come from the same flag, so picture and announced state agree.
    content.icon = values.isTouchPagingEnabled ? I::touchEnabled : I::touchDisabled;
    dual(command(C::toggleTouchPaging), command(C::showTouchPagingSettings), "toolbar.touchSettingsHint",
         enabledByState);
    content.valueKey = onOff(values.isTouchPagingEnabled);
    break;
  case A::touchDirectionUpDown:
  case A::touchDirectionLeftRight: {
    // Both actions share one command and one switched flag; only the arrows differ. Switched gives
    // up or left, not switched gives down or right.
    const bool upDown = action == A::touchDirectionUpDown;
    const bool switched = values.isTouchPagingDirectionSwitched;
    content.icon = upDown ? (switched ? I::touchDirectionUp : I::touchDirectionDown)
                          : (switched ? I::touchDirectionLeft : I::touchDirectionRight);
    plain(command(C::toggleTouchPagingDirection), enabledByState);
    content.valueKey = switched ? "touchPaging.direction.switched" : "touchPaging.direction.normal";
    break;
  }
  case A::time:
    // The clock gets neither a tap nor a held press, and its widget refreshes its own text.
    content.kind = K::clock;
    content.labelKey = "toolbar.currentTime";
    break;
  case A::spacer1:
  case A::spacer2: content.kind = K::spacer; break;
  case A::pageUp:
    // Both presses call the page's scripts without a window command, so these buttons are disabled
    // when there is no page.
    dual(onPage(page, &nembra::WebPageScripts::pageUp), onPage(page, &nembra::WebPageScripts::jumpToTop),
         "toolbar.pageUpTopHint", enabledByState);
    break;
  case A::pageDown:
    dual(onPage(page, &nembra::WebPageScripts::pageDown), onPage(page, &nembra::WebPageScripts::jumpToBottom),
         "toolbar.pageDownBottomHint", enabledByState);
    break;
  case A::share:
    dual(command(P::share), command(C::copyCurrentPageLink), "toolbar.shareCopyHint", enabledByState);
    break;
  case A::saveEPUB: plain(command(P::exportEPUB), enabledByState); break;
  case A::font:
    dual(command(S::showWebFonts), command(C::toggleReaderMode), "toolbar.fontReaderModeHint", enabledByState);
    break;
  case A::verticalLayout:
    // The value follows the page's state, while the press goes through a window command.
    plain(command(C::toggleVerticalReaderMode), enabledByState);
    content.valueKey = onOff(pageState.isVerticalReaderModeEnabled);
    break;
  case A::readerMode:
    plain(command(C::toggleReaderMode), enabledByState);
    content.valueKey = onOff(pageState.isReaderModeEnabled);
    break;
  case A::increaseFont: generic(command(T::textLarger)); break;
  case A::decreaseFont: generic(command(T::textSmaller)); break;
  case A::rotateScreen: generic(command(C::rotateScreen)); break;
  case A::duplicateTab: generic(command(C::duplicateCurrentTab)); break;
  case A::desktop:
    // The toggle state is asked from the window's commands, not from the values passed in.
    content.icon = actions.commands.isToggled(W::toggleDesktopMode) ? I::desktopToolbarActive : I::desktopToolbar;
    plain(command(W::toggleDesktopMode), enabledByState);
    content.valueKey = onOff(actions.commands.isToggled(W::toggleDesktopMode));
    break;
  case A::inputURL: generic(command(W::focusAddress)); break;
  case A::invertColor:
    plain(command(W::toggleNightMode), enabledByState);
    content.valueKey = onOff(actions.commands.isToggled(W::toggleNightMode));
    break;
  case A::chatWithWeb:
    dual(command(S::chatWithWeb), command(S::chatWithWebInSplit), "toolbar.chatWithWebSplitHint", enabledByState);
    break;
  case A::pageAI: generic(command(P::ai)); break;
  case A::tasks: generic(command(P::tasks)); break;
  case A::toolbarSettings: generic(command(W::showToolbarConfiguration)); break;
  case A::boldFont:
    // Icon, tap and value all refer to the same toggle; the held press runs a different command.
    content.icon = actions.commands.isToggled(T::toggleBold) ? I::boldFontActive : I::boldFont;
    dual(command(T::toggleBold), command(P::boldWeight), "toolbar.boldWeightHint", enabledByState);
    content.valueKey = onOff(actions.commands.isToggled(T::toggleBold));
    break;
  case A::translation:
    dual(command(S::translatePage), command(S::showTranslationSettings), "toolbar.translationSettingsHint",
         enabledByState);
    break;
  case A::googleInPlace: generic(command(S::translateInPlace)); break;
  case A::translateByParagraph:
    dual(command(S::translateByParagraph), command(P::paragraphTranslation), "toolbar.paragraphTranslationLanguageHint",
         enabledByState);
    break;
  case A::tts:
    content.icon = values.isReadAloudActive ? I::ttsActive : I::ttsInactive;
    dual(command(S::readAloud), command(P::readAloud), "toolbar.ttsSettingsHint", enabledByState);
    content.valueKey = onOff(values.isReadAloudActive);
    break;
  case A::audioOnly:
    content.icon = pageState.isAudioOnlyModeEnabled ? I::audioOnlyOn : I::audioOnlyOff;
    plain(command(C::toggleAudioOnlyMode), enabledByState);
    content.valueKey = onOff(pageState.isAudioOnlyModeEnabled);
    break;
  case A::pageInfo:
    // Set by hand because the dual helper would disable a slot that has no tap. This one has only
    // a held press, and is enabled everywhere except on the home page.
    content.kind = K::pageInfo;
    content.icon.reset();
    content.hintKey = "toolbar.pageInfoSummaryHint";
    content.longPress = command(P::ai);
    content.enabled = !values.isInternalHomePage;
    break;
  // Not tied to the page state: only a window that does not offer the command disables it.
  case A::more: plain(command(W::showSettings), true); break;
  }
  // The generic rule: an action drawn from its icon that has none shows nothing.
  if ((content.kind == K::plain || content.kind == K::dualAction) && !content.icon) content.kind = K::empty;
  // An action emptied by the rule above changes only its kind; its closures and named commands
  // stay in the description.
  return content;
}
