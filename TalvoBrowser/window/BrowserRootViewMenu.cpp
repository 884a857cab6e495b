// The more menu and the panels it opens: page speed, app language, the URL
// scheme help, the feedback form and the legal documents.
#include "window/BrowserRootView.h"

#include <algorithm>

#include "app/legal/TalvoLegalDocumentView.h"
#include "app/panels/TalvoFeedbackView.h"
#include "app/panels/TalvoLanguageView.h"
#include "app/panels/TalvoSchemeHelpView.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "panels/H5SpeedSetting.h"
#include "panels/TalvoH5SpeedView.h"
#include "panels/TalvoMoreMenuView.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebFontSettings.h"

namespace {

UserAgentMode storedUserAgentMode() {
  // A stored value that names no known mode counts as desktop.
  const auto raw = runtime::UserDefaults::standard().stringValue(UserAgentSettings::modeKey, "");
  return userAgentModeFromRaw(raw).value_or(UserAgentMode::desktop);
}

} // namespace

// Reads the present settings into one snapshot for the menu. The menu does not follow the settings
// by itself, so actions that change a shown value while it stays up call refreshPanelContents
// afterwards.
TalvoMoreMenuValues BrowserRootView::moreMenuValues() {
  TalvoMoreMenuValues values;
  values.userAgentMode = storedUserAgentMode();
  values.orientationMode = orientationController.mode();
  values.accelerationPercent = H5SpeedSetting::storedPercent();
  values.isFlashNativeAvailable = true;
  values.isFlashNativeEnabled = nembra::WebPageModel::nativeFlashPreferred();
  values.appLanguageName = AppLanguage::displayName(AppLanguage::storedTag(), AppLanguage::systemPreferredLanguages());
  values.isNightModeEnabled = workspace_->isNightModeEnabled();
  values.isAdBlockEnabled = workspace_->adBlockState().isEnabled;
  const auto& scripts = workspace_->userScriptState().scripts;
  // One enabled script is enough: three scripts with one switched on give true, an empty list
  // gives false.
  values.isUserScriptsEnabled =
      std::any_of(scripts.begin(), scripts.end(), [](const auto& script) { return script.isEnabled; });
  values.fontScale = workspace_->globalWebFontScale();
  // A screenshot needs a web page in front, so the home bookshelf rules it out even when a tab is
  // selected.
  values.isScreenshotEnabled = !presentation_.isShowingHomeBookshelf && isWebContentActive();
  return values;
}

// The closures capture this without a guard, so the view that holds them must not outlive the root
// view.
TalvoMoreMenuActions BrowserRootView::moreMenuActions() {
  TalvoMoreMenuActions actions;
  actions.setFlashNativeEnabled = [this](bool enabled) {
    // Stored before the reload, so the page loads again with the new preference already in place.
    nembra::WebPageModel::setNativeFlashPreferred(enabled);
    if (auto* page = workspace_->selectedPage()) page->reload();
    refreshPanelContents();
  };
  actions.decreaseFont = [this] { stepTextSize(-1); };
  actions.increaseFont = [this] { stepTextSize(1); };
  actions.showOrientation = [] {};
  actions.showAcceleration = [this] {
    updatePresentation([](BrowserPresentationState& state) {
      // The same panel edits either the global speed or the tab's own. The flag is cleared in the
      // same update that shows the panel, because makeMenuPanel reads it when it builds the view.
      state.isEditingTabAcceleration = false;
      state.isShowingAcceleration = true;
    });
  };
  actions.showLanguage = [this] {
    updatePresentation([](BrowserPresentationState& state) { state.isShowingLanguage = true; });
  };
  actions.showSearchSettings = [this] {
    updatePresentation([](BrowserPresentationState& state) { state.isShowingSearchSettings = true; });
  };
  actions.showHomeSettings = [] {};
  actions.toggleNightMode = [this] {
    // Toggles from the workspace's present value, not from the one in the menu's snapshot, which
    // may be older.
    workspace_->setNightModeEnabled(!workspace_->isNightModeEnabled());
    refreshPanelContents();
    refreshChrome();
  };
  actions.showScanner = [] {};
  actions.showSchemeHelp = [this] {
    updatePresentation([](BrowserPresentationState& state) {
      // The menu goes and the help comes in a single update, so no state in between shows both or
      // neither.
      state.isShowingMoreMenu = false;
      state.isShowingSchemeHelp = true;
    });
  };
  actions.showFeedback = [this] {
    updatePresentation([](BrowserPresentationState& state) {
      state.isShowingMoreMenu = false;
      state.isShowingFeedback = true;
    });
  };
  actions.showPrivacy = [this] { showLegalDocument(TalvoLegalDocument::privacy); };
  actions.showTerms = [this] { showLegalDocument(TalvoLegalDocument::terms); };
  actions.showFullscreen = [] {};
  actions.showVirtualController = [] {};
  actions.dismiss = [this] {
    updatePresentation([](BrowserPresentationState& state) { state.isShowingMoreMenu = false; });
  };
  // User agent, user scripts, content blocking, translation, web fonts, the
  // default-browser settings, the library, the bookshelf, screenshots and
  // clearing data have no screen in this window yet: left empty, their
  // entries are disabled.
  return actions;
}

void BrowserRootView::stepTextSize(int steps) {
  // Steps from the scale in force now, so repeated presses add up: each one starts where the last
  // ended.
  setTextSize(WebFontSettings::steppedScale(workspace_->globalWebFontScale(), steps));
}

void BrowserRootView::setTextSize(int scale) {
  // Scale and family are set together, so the present family is handed back to keep it unchanged.
  workspace_->setGlobalWebFont(scale, workspace_->globalWebFontFamily());
  refreshPanelContents();
}

void BrowserRootView::showLegalDocument(TalvoLegalDocument document) {
  // Set before the state changes, since makeMenuPanel returns no panel while this is empty.
  legalDocument_ = document;
  // A panel already built for another document would otherwise be kept: going from privacy to
  // terms must build a new view.
  dropPanel(BrowserPanel::legalDocument);
  updatePresentation([](BrowserPresentationState& state) {
    state.isShowingMoreMenu = false;
    state.hasLegalDocument = true;
  });
  // When one legal document replaces another, hasLegalDocument was already true, so the dropped
  // panel's replacement is asked for here and does not depend on that flag changing.
  refreshPanels();
}

// Builds the view for one menu panel and hands its ownership to the caller. Null means there is
// nothing to show: no selected page for the menu, no chosen document, or a panel that is not made
// here.
std::unique_ptr<Gtk::Widget> BrowserRootView::makeMenuPanel(BrowserPanel panel) {
  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  // Holds its own copy of the panel, so each view dismisses itself whatever else is showing by
  // then.
  auto close = [this, panel] {
    updatePresentation([panel](BrowserPresentationState& state) { dismissPanel(state, panel); });
  };
  switch (panel) {
  case BrowserPanel::moreMenu:
    if (!workspace_->selectedPage()) return nullptr;
    return std::make_unique<TalvoMoreMenuView>(moreMenuValues(), moreMenuActions());
  case BrowserPanel::acceleration: {
    // Read once and captured by value: the percentage is written back to the place it was read
    // from, even if the flag changes while the panel is up.
    const bool perTab = presentation_.isEditingTabAcceleration;
    const int current = perTab ? workspace_->selectedTabAccelerationPercent() : H5SpeedSetting::storedPercent();
    return std::make_unique<TalvoH5SpeedView>(
        H5SpeedSetting::clampedPercent(current),
        [this, perTab](int percent) {
          // A tab's speed goes to the selected tab at the time of the change, the other to the
          // workspace as a whole.
          if (perTab) workspace_->setTabAccelerationPercent(percent);
          else workspace_->setAccelerationPercent(percent);
          refreshChrome();
        },
        close);
  }
  case BrowserPanel::language:
    return std::make_unique<TalvoLanguageView>(
        20, 15, AppLanguage::storedTag(),
        [](const std::string& tag) { runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, tag); },
        close);
  case BrowserPanel::schemeHelp:
    return std::make_unique<TalvoSchemeHelpView>(close, TalvoSchemeHelpView::openSchemeTemplate, scheme);
  case BrowserPanel::feedback:
    return std::make_unique<TalvoFeedbackView>(close, TalvoFeedbackView::configuredAddress(), scheme);
  case BrowserPanel::legalDocument:
    if (!legalDocument_) return nullptr;
    return std::make_unique<TalvoLegalDocumentView>(*legalDocument_, [this, close] {
      // Forgets the document before closing, so a legal panel can only be built again after
      // showLegalDocument has set one.
      legalDocument_.reset();
      close();
    }, scheme);
  default: return nullptr;
  }
}
