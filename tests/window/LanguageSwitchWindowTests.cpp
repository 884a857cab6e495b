// The app language changes live: every panel and sheet of a real window is
// opened and closed once (each leaves its views and their language watches
// behind it, or not), then the language is switched twice.
#include <gtest/gtest.h>

#include "chrome/addresstoolbar/TalvoToolbarConfigurationView.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/ShownRootView.h"
#include "window/BrowserAICenter.h"
#include "window/BrowserScreens.h"
#include "window/BrowserSiteControls.h"
#include "window/BrowserToolbar.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

using testsupport::LoopbackResponse;
using Flag = bool BrowserPresentationState::*;

// Every panel and sheet a flag of the window shows.
const std::vector<std::pair<const char*, Flag>> panelFlags = {
    {"tabs", &BrowserPresentationState::isShowingTabs},
    {"more menu", &BrowserPresentationState::isShowingMoreMenu},
    {"site controls", &BrowserPresentationState::isShowingSiteControls},
    {"user agent", &BrowserPresentationState::isShowingUserAgent},
    {"orientation", &BrowserPresentationState::isShowingOrientation},
    {"page speed", &BrowserPresentationState::isShowingAcceleration},
    {"language", &BrowserPresentationState::isShowingLanguage},
    {"clear data", &BrowserPresentationState::isShowingClearData},
    {"reader import", &BrowserPresentationState::isShowingReaderImportSheet},
    {"Wi-Fi transfer", &BrowserPresentationState::isShowingWifiTransfer},
    {"saved pages", &BrowserPresentationState::isShowingSavedPages},
    {"screenshot choices", &BrowserPresentationState::isShowingScreenshotChoices},
    {"scanner", &BrowserPresentationState::isShowingScanner},
    {"scheme help", &BrowserPresentationState::isShowingSchemeHelp},
    {"feedback", &BrowserPresentationState::isShowingFeedback},
    {"toolbar editor", &BrowserPresentationState::isShowingToolbarConfiguration},
    {"touch paging", &BrowserPresentationState::isShowingTouchPagingSettings},
    {"search settings", &BrowserPresentationState::isShowingSearchSettings},
    {"home settings", &BrowserPresentationState::isShowingHomeSettings},
    {"ad blocking", &BrowserPresentationState::isShowingAdBlock},
    {"user scripts", &BrowserPresentationState::isShowingUserScripts},
    {"task menu", &BrowserPresentationState::isShowingTaskMenu},
    {"custom task", &BrowserPresentationState::isShowingCustomTask},
    {"read aloud", &BrowserPresentationState::isShowingWebReadAloud},
    {"translation", &BrowserPresentationState::isShowingTranslation},
    {"paragraph translation", &BrowserPresentationState::isShowingParagraphTranslationLanguage},
    {"web fonts", &BrowserPresentationState::isShowingWebFontSettings},
    {"bold weight", &BrowserPresentationState::isShowingWebBoldWeight},
    {"EPUB sheet", &BrowserPresentationState::isShowingEPUBOperation},
    {"EPUB export", &BrowserPresentationState::isShowingEPUBExport},
    {"EPUB append", &BrowserPresentationState::isShowingEPUBAppend},
    {"bookshelf", &BrowserPresentationState::isShowingHomeBookshelf},
    // Sheets that follow an item of their own: shown while there is one, else nothing.
    {"AI centre", &BrowserPresentationState::hasAIPageContext},
    {"sign-in", &BrowserPresentationState::hasHTTPAuthenticationRequest},
    {"legal document", &BrowserPresentationState::hasLegalDocument},
    {"add to home", &BrowserPresentationState::hasAddHomeRequest},
    {"other application", &BrowserPresentationState::hasExternalRedirectRequest},
    {"screenshot result", &BrowserPresentationState::hasScreenshotResult},
    {"task progress", &BrowserPresentationState::hasBrowserTaskProgress},
    {"EPUB progress", &BrowserPresentationState::isExportingEPUB},
    {"reader", &BrowserPresentationState::hasReaderPresentation},
    {"game player", &BrowserPresentationState::hasDesktopEmulatorGame},
};

void switchLanguage(const std::string& tag) {
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, tag);
  if (!tag.empty()) {
    EXPECT_EQ(AppLanguage::currentTag(), tag);
  }
}

} // namespace

TEST(LanguageSwitch, EveryPanelOpenedAndClosedOnceThenTheLanguageChangesTwice) {
  runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "en");
  testsupport::LoopbackServer server;
  server.handle("/page", LoopbackResponse::html("<title>Page</title><p>Some words to read.</p>"));
  testsupport::ShownRootView shown("language-scene", {1000, 760});
  auto& root = *shown.root;
  TALVO_WAIT_UNTIL(root.sceneSnapshots().hasRestoredScene());
  root.address().setAddressText(server.url("/page"));
  root.address().submitAddress();
  TALVO_WAIT_UNTIL(shown.workspace().tabs().selectedPage() &&
                   shown.workspace().tabs().selectedPage()->title() == "Page");

  // The toolbar editor as a person opens and leaves it: its own command, its own cancel button.
  root.screens().configurableToolbar().showToolbarConfiguration();
  TALVO_WAIT_UNTIL(root.panels().shownPanel(BrowserPanel::toolbarConfiguration) != nullptr);
  auto* editor =
      dynamic_cast<TalvoToolbarConfigurationView*>(root.panels().shownPanel(BrowserPanel::toolbarConfiguration));
  ASSERT_NE(editor, nullptr);
  testsupport::waitForPaintedFrame(*shown.window);
  editor->cancelButton().activate();
  TALVO_WAIT_UNTIL(root.panels().shownPanel(BrowserPanel::toolbarConfiguration) == nullptr);
  testsupport::waitForPaintedFrame(*shown.window);

  for (const auto& [name, flag] : panelFlags) {
    SCOPED_TRACE(name);
    root.updatePresentation([flag](BrowserPresentationState& state) { state.*flag = true; });
    testsupport::waitForPaintedFrame(*shown.window);
    root.updatePresentation([flag](BrowserPresentationState& state) { state.*flag = false; });
    testsupport::waitForPaintedFrame(*shown.window);
  }
  // Sheets with commands of their own: the page's AI, the screenshot choices, site controls.
  root.screens().aiCenter().openPageAI();
  testsupport::waitForPaintedFrame(*shown.window);
  root.updatePresentation([](BrowserPresentationState& state) { dismissPanel(state, BrowserPanel::aiCenter); });
  testsupport::waitForPaintedFrame(*shown.window);
  root.screens().siteControls().showSiteControls();
  testsupport::waitForPaintedFrame(*shown.window);
  root.updatePresentation([](BrowserPresentationState& state) { state.isShowingSiteControls = false; });
  testsupport::waitForPaintedFrame(*shown.window);

  for (const auto& presentation :
       {BrowserCollectionPresentation::history(std::nullopt), BrowserCollectionPresentation::bookmarks(),
        BrowserCollectionPresentation::downloads()}) {
    root.setCollectionPresentation(presentation);
    testsupport::waitForPaintedFrame(*shown.window);
    root.setCollectionPresentation(std::nullopt);
    testsupport::waitForPaintedFrame(*shown.window);
  }

  // Panels that stay up while the language changes follow it too.
  root.updatePresentation([](BrowserPresentationState& state) { state.isShowingMoreMenu = true; });
  testsupport::waitForPaintedFrame(*shown.window);
  switchLanguage("zh-Hans");
  testsupport::waitForPaintedFrame(*shown.window);
  EXPECT_EQ(root.windowTitle(), "Page \u2014 " + AppLanguage::localizedIn("zh-Hans", "app.name"));
  switchLanguage("en");
  testsupport::waitForPaintedFrame(*shown.window);
  EXPECT_EQ(root.windowTitle(), "Page \u2014 TalvoBrowser");

  // And the toolbar editor opened again reads in the language of the moment.
  root.updatePresentation([](BrowserPresentationState& state) { state.isShowingMoreMenu = false; });
  switchLanguage("zh-Hans");
  root.screens().configurableToolbar().showToolbarConfiguration();
  TALVO_WAIT_UNTIL(root.panels().shownPanel(BrowserPanel::toolbarConfiguration) != nullptr);
  auto* title = dynamic_cast<Gtk::Label*>(
      testsupport::findWidget(*root.panels().shownPanel(BrowserPanel::toolbarConfiguration), "toolbar.editor.title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->get_text().raw(), AppLanguage::localizedIn("zh-Hans", "toolbar.configuration"));
  switchLanguage("");
}
