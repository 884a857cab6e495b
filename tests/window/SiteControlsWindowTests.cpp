// The site controls in a real window over loopback pages that echo the user
// agent they were sent: one site gets its own agent, a global save drops it,
// the text-size steps, the add-to-home sheet, font import and bold weight.
#include "window/BrowserRootView.h"

#include <filesystem>

#include "../app/Shortcuts.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "home/addhome/TalvoAddHomeView.h"
#include "panels/TalvoMoreMenuView.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebCustomFontStore.h"
#include "sitesettings/WebFontSettings.h"
#include "sitesettings/panels/TalvoFontBoldnessView.h"
#include "sitesettings/panels/TalvoSiteControlsView.h"
#include "sitesettings/panels/TalvoUserAgentView.h"
#include "sitesettings/panels/TalvoWebFontView.h"
#include "support/ClipboardText.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "window/BrowserScreens.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedButton;
using testsupport::namedWidget;

// Puts one browser window on screen at 1000 by 800 for all the site-control tests, with helpers
// that load the echo page and fetch typed panels.
struct ShownWindow : testsupport::ShownRootView {
  explicit ShownWindow(const std::string& scene) : ShownRootView(scene, {1000, 800}) {}
  nembra::WebPageModel& page() { return *root->workspace().tabs().selectedPage(); }
  // Loads the address and waits for the agent the page sent as its title.
  std::string load(const std::string& address) {
    root->address().setAddressText(address);
    root->address().submitAddress();
    // EXPECT and not ASSERT, since a fatal check cannot be used in a function that returns a
    // value. After a timeout the title is still returned, and the caller's comparison fails with
    // it.
    EXPECT_TRUE(testsupport::spinUntil([&] {
      return root->workspace().tabs().selectedPage() && page().currentURL() &&
             page().currentURL()->string() == address && !page().isLoading() && !page().title().empty();
    })) << address;
    return page().title();
  }
  // Waits for the page to show the agent it sent.
  bool showsAgent(const std::string& agent) {
    // Used after a save, when the page reloads by itself under the same address: only the title
    // tells the new request from the old one.
    return testsupport::spinUntil([&] { return page().title() == agent && !page().isLoading(); });
  }
  template <typename View>
  View* shown(BrowserPanel panel) {
    // Null means either that the panel is closed or that it holds another type of view.
    return dynamic_cast<View*>(root->panels().shownPanel(panel));
  }
  Gtk::Button& control(Gtk::Widget& within, const char* name) {
    auto* found = dynamic_cast<Gtk::Button*>(testsupport::findWidget(within, name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // Opens the panel by the toolbar button, as a user would. The view is expected at once, and the
  // reference is for use while the panel stays open.
  TalvoSiteControlsView& openSiteControls() {
    click(control(root->desktopToolbar(), "desktop.siteControls"));
    auto* view = shown<TalvoSiteControlsView>(BrowserPanel::siteControls);
    EXPECT_NE(view, nullptr);
    return *view;
  }
};

struct SiteControlsWindowTest : ::testing::Test {
  LoopbackServer server;

  void SetUp() override {
    // Agent choices live in the standard defaults and would otherwise carry over between tests.
    // The font settings are not cleared here, so the font tests set or read their own starting
    // value.
    auto& defaults = runtime::UserDefaults::standard();
    for (const char* key : {UserAgentSettings::modeKey, UserAgentSettings::customKey,
                            UserAgentSettings::siteOverridesKey, SceneSnapshotKeeper::regularSessionKey})
      defaults.remove(key);
    // Sends the received User-Agent header back as the title, so a test reads what really went
    // over the wire and not what the settings claim.
    server.handle("/agent", [](const testsupport::LoopbackRequest& request) {
      return LoopbackResponse::html("<title>" + request.header("User-Agent").value_or("none") + "</title><p>text</p>");
    });
  }
  std::string numeric() { return server.url("/agent"); }
  std::string named() { return server.url("/agent", LoopbackServer::Scheme::http, "localhost"); }
};

} // namespace

TEST_F(SiteControlsWindowTest, OneSiteGetsItsOwnAgentUntilAGlobalSaveDropsIt) {
  ShownWindow shown("agents");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  // With nothing stored, the desktop agent is the default.
  EXPECT_EQ(shown.load(numeric()), UserAgentSettings::desktopUserAgent);

  auto& controls = shown.openSiteControls();
  EXPECT_EQ(controls.values().url.string(), numeric());
  click(shown.control(controls, "siteControls.userAgent"));
  auto* agent = shown.shown<TalvoUserAgentView>(BrowserPanel::userAgent);
  ASSERT_NE(agent, nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::siteControls));
  ASSERT_TRUE(agent->scope());
  // The scope is the host alone, without the port that the address carries.
  EXPECT_EQ(agent->scope()->domain, "127.0.0.1");
  click(agent->modeButton(UserAgentMode::custom));
  // The spaces around the text must be gone from both the request and the stored override, which
  // are compared with plain SiteAgent/9.
  agent->editor().get_buffer()->set_text("  SiteAgent/9  ");
  click(namedButton(*agent, "userAgent.save"));
  EXPECT_TRUE(shown.showsAgent("SiteAgent/9")) << shown.page().title();
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::userAgent));
  EXPECT_EQ(shown.root->workspace().siteSettings().userAgents().siteOverrides.at("127.0.0.1"),
            (UserAgentSiteOverride{UserAgentMode::custom, "SiteAgent/9"}));
  // The global choice is untouched and the tile shows the site's own agent.
  EXPECT_FALSE(runtime::UserDefaults::standard().contains(UserAgentSettings::modeKey));
  // Opened anew, so the tile is read from the stored settings after the save.
  auto& again = shown.openSiteControls();
  EXPECT_EQ(again.values().userAgentMode, UserAgentMode::custom);
  EXPECT_TRUE(again.values().userAgentDiffersFromGlobal);
  click(shown.control(again, "siteControls.close"));
  // The other host still gets the global agent, so the override did not spread.
  EXPECT_EQ(shown.load(named()), UserAgentSettings::desktopUserAgent);

  // The more menu's entry edits every site: phone drops the override.
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  auto* menu = shown.shown<TalvoMoreMenuView>(BrowserPanel::moreMenu);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->entry(MoreMenuEntry::identity)->get_sensitive());
  click(*menu->entry(MoreMenuEntry::identity));
  agent = shown.shown<TalvoUserAgentView>(BrowserPanel::userAgent);
  ASSERT_NE(agent, nullptr);
  // Opened from the more menu the editor has no scope, which makes its save a global one.
  EXPECT_FALSE(agent->scope());
  click(agent->modeButton(UserAgentMode::phone));
  click(namedButton(*agent, "userAgent.save"));
  // Two things change for this page at once: its own override goes and the global mode becomes
  // phone. Either one missing would leave a different agent in the title.
  EXPECT_TRUE(shown.showsAgent(nembra::defaultUserAgent)) << shown.page().title();
  EXPECT_TRUE(shown.root->workspace().siteSettings().userAgents().siteOverrides.empty());
  // With no overrides left the key itself is removed, and no empty table stays behind.
  EXPECT_FALSE(runtime::UserDefaults::standard().contains(UserAgentSettings::siteOverridesKey));
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(UserAgentSettings::modeKey), "phone");
  EXPECT_EQ(shown.load(numeric()), nembra::defaultUserAgent);
}

TEST_F(SiteControlsWindowTest, TextSizeIsOneValueWithOneStepAndAddToHomeCopiesTheAddress) {
  ShownWindow shown("steps");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(numeric());
  auto& settings = shown.root->workspace().siteSettings();
  // Starts near the upper end, so that two steps are enough to reach the maximum. The family is
  // passed back unchanged, as the call sets both.
  settings.setGlobalWebFont(280, settings.font().family);
  auto& controls = shown.openSiteControls();
  // Site Controls shows the size Settings shows, and steps it as Settings and the keys do.
  EXPECT_EQ(controls.values().fontScale, 280);
  click(shown.control(controls, "siteControls.increaseFont"));
  EXPECT_EQ(settings.font().scale, 280 + WebFontSettings::scaleStep);
  EXPECT_EQ(controls.values().fontScale, settings.font().scale);
  // The setting changes at once, but the page takes it over later, hence a wait here and a plain
  // check above.
  TALVO_WAIT_UNTIL(shown.page().webFontScale() == settings.font().scale);
  // The second step, this time by command: from 280, one button step and one command step end at
  // the maximum, where the button must turn insensitive.
  shown.root->commands().activate(SelectedTabCommand::textLarger);
  EXPECT_EQ(settings.font().scale, WebFontSettings::maximumScale);
  EXPECT_EQ(controls.values().fontScale, WebFontSettings::maximumScale);
  TALVO_WAIT_UNTIL(!shown.control(controls, "siteControls.increaseFont").get_sensitive());
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::siteControls));
  // One step down by command and one by button, so the size ends two steps below the maximum
  // whichever way each was made.
  shown.root->commands().activate(SelectedTabCommand::textSmaller);
  click(shown.control(controls, "siteControls.decreaseFont"));
  EXPECT_EQ(settings.font().scale, WebFontSettings::maximumScale - 2 * WebFontSettings::scaleStep);
  TALVO_WAIT_UNTIL(shown.page().webFontScale() == settings.font().scale);

  click(shown.control(controls, "siteControls.addHome"));
  auto* sheet = shown.shown<TalvoAddHomeView>(BrowserPanel::addHome);
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::siteControls));
  EXPECT_EQ(sheet->request().url.string(), numeric());
  EXPECT_EQ(sheet->request().title, shown.page().title());
  click(namedButton(*sheet, "addHome.copyURL"));
  // The clipboard must hold the page's full address, with its port and path.
  EXPECT_EQ(testsupport::clipboardText(*sheet), numeric());
  // Escape goes through the sheet's own shortcut, and the sheet must then leave both the panel
  // host and the presentation state.
  EXPECT_TRUE(activateShortcut(*sheet, "Escape"));
  TALVO_WAIT_UNTIL(shown.shown<TalvoAddHomeView>(BrowserPanel::addHome) == nullptr);
  EXPECT_FALSE(shown.root->presentation().isShowing(BrowserPanel::addHome));
}

TEST_F(SiteControlsWindowTest, AnImportedFontBecomesTheFamilyAndARefusalIsAnAlert) {
  testsupport::TempFolder files;
  // Needs the DejaVu fonts installed on the machine; the copy throws if the file is absent. The
  // new name, Deja.ttf, lets the last check tell the file's name from the font's own.
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", files.path() / "Deja.ttf");
  ShownWindow shown("fonts");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(numeric());
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  auto* menu = shown.shown<TalvoMoreMenuView>(BrowserPanel::moreMenu);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->entry(MoreMenuEntry::webFont)->get_sensitive());
  click(*menu->entry(MoreMenuEntry::webFont));
  ASSERT_NE(shown.shown<TalvoWebFontView>(BrowserPanel::webFontSettings), nullptr);

  // The content is no font at all, only the file ending suggests one, so the import has to refuse
  // it.
  shown.root->screens().pageSettings().importCustomFont(files.write("bad.woff", "nope"));
  TALVO_WAIT_UNTIL(shown.root->screens().pageSettings().importAlertForTesting() != nullptr);
  EXPECT_TRUE(shown.root->presentation().hasErrorAlert);
  // A refusal keeps the font panel open behind the alert, so another file can be chosen.
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::webFontSettings));
  shown.root->screens().pageSettings().importAlertForTesting()->response(GTK_RESPONSE_CANCEL);
  TALVO_WAIT_UNTIL(!shown.root->presentation().hasErrorAlert);

  shown.root->screens().pageSettings().importCustomFont(files.path() / "Deja.ttf");
  // A successful import closes the panel by itself, so its closing marks the end of the import.
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::webFontSettings));
  EXPECT_EQ(shown.root->workspace().siteSettings().font().family, nembra::WebSiteFontFamily::custom);
  // The display name is the file name without its ending: Deja.ttf gives Deja.
  EXPECT_EQ(WebCustomFontStore::customFontDisplayName(), "Deja");
}

TEST_F(SiteControlsWindowTest, TheBoldWeightToolMovesTheStoredWeightWithEachStep) {
  ShownWindow shown("bold");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.load(numeric());
  shown.root->performPageTool(DesktopPageTool::boldWeight);
  auto* bold = shown.shown<TalvoFontBoldnessView>(BrowserPanel::webBoldWeight);
  ASSERT_NE(bold, nullptr);
  // Read and not assumed, because the stored weight may come from an earlier test.
  const int start = shown.root->workspace().siteSettings().font().boldWeight;
  // Picks a weight that surely differs from the present one: 700 gives 800, while 900 goes down to
  // 800, so the step stays within the scale.
  const int next = start == 900 ? 800 : start + 100;
  bool handled = false;
  g_signal_emit_by_name(namedWidget<Gtk::Scale>(*bold, "boldFont.slider").gobj(), "change-value", GTK_SCROLL_JUMP,
                        static_cast<double>(next), &handled);
  // Checked before Done is clicked: each step is stored at once, in the live settings and in the
  // defaults, and Done only closes the tool.
  EXPECT_EQ(shown.root->workspace().siteSettings().font().boldWeight, static_cast<int>(next));
  EXPECT_EQ(runtime::UserDefaults::standard().integerValue(WebFontSettings::boldWeightKey, 0), next);
  click(namedButton(*bold, "boldFont.done"));
  TALVO_WAIT_UNTIL(shown.shown<TalvoFontBoldnessView>(BrowserPanel::webBoldWeight) == nullptr);
}
