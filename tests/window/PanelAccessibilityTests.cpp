// Every panel a window opens from a plain flag, walked as a screen reader
// would: no button, switch, slider or text field without a name.
#include <gtest/gtest.h>

#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/UnnamedControls.h"
#include "window/BrowserPresentationState.h"
#include "window/panels/BrowserPanelHost.h"

namespace {

using Flag = bool BrowserPresentationState::*;

struct PanelCase {
  const char* name;
  BrowserPanel panel;
  Flag flag;
};

constexpr PanelCase panels[] = {
    {"tabs", BrowserPanel::tabs, &BrowserPresentationState::isShowingTabs},
    {"more menu", BrowserPanel::moreMenu, &BrowserPresentationState::isShowingMoreMenu},
    {"feedback", BrowserPanel::feedback, &BrowserPresentationState::isShowingFeedback},
    {"touch paging", BrowserPanel::touchPagingSettings, &BrowserPresentationState::isShowingTouchPagingSettings},
    {"home settings", BrowserPanel::homeSettings, &BrowserPresentationState::isShowingHomeSettings},
    {"ad blocking", BrowserPanel::adBlock, &BrowserPresentationState::isShowingAdBlock},
    {"user scripts", BrowserPanel::userScripts, &BrowserPresentationState::isShowingUserScripts},
    {"saved pages", BrowserPanel::savedPages, &BrowserPresentationState::isShowingSavedPages},
    {"scheme help", BrowserPanel::schemeHelp, &BrowserPresentationState::isShowingSchemeHelp},
    {"user agent", BrowserPanel::userAgent, &BrowserPresentationState::isShowingUserAgent},
    {"page speed", BrowserPanel::acceleration, &BrowserPresentationState::isShowingAcceleration},
    {"language", BrowserPanel::language, &BrowserPresentationState::isShowingLanguage},
    {"site controls", BrowserPanel::siteControls, &BrowserPresentationState::isShowingSiteControls},
    {"web fonts", BrowserPanel::webFontSettings, &BrowserPresentationState::isShowingWebFontSettings},
    {"bold weight", BrowserPanel::webBoldWeight, &BrowserPresentationState::isShowingWebBoldWeight},
    {"translation", BrowserPanel::translation, &BrowserPresentationState::isShowingTranslation},
    {"read aloud", BrowserPanel::webReadAloud, &BrowserPresentationState::isShowingWebReadAloud},
    {"task menu", BrowserPanel::taskMenu, &BrowserPresentationState::isShowingTaskMenu},
    {"screenshot choices", BrowserPanel::screenshotChoices, &BrowserPresentationState::isShowingScreenshotChoices},
    {"clear data", BrowserPanel::clearData, &BrowserPresentationState::isShowingClearData},
    {"toolbar editor", BrowserPanel::toolbarConfiguration, &BrowserPresentationState::isShowingToolbarConfiguration},
};

TEST(PanelAccessibility, EveryControlOfEveryPanelHasAName) {
  testsupport::ShownRootView shown("panel-accessibility", {1000, 760});
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  for (const auto& [name, panel, flag] : panels) {
    SCOPED_TRACE(name);
    shown.root->updatePresentation([flag](BrowserPresentationState& state) { state.*flag = true; });
    Gtk::Widget* view = shown.root->panels().shownPanel(panel);
    if (!view) {
      ADD_FAILURE() << "no view for the panel";
    } else {
      TALVO_WAIT_UNTIL(view->get_mapped());
      EXPECT_EQ(testsupport::unnamedControls(*view), std::vector<std::string>{});
    }
    shown.root->updatePresentation([flag](BrowserPresentationState& state) { state.*flag = false; });
  }
}

} // namespace
