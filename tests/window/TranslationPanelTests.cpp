// The translation panel in a real window: opened from the more menu's
// translate entry for all sites, its switch, lists and closing keys acting
// through the window's controller on a loopback page. The services point at a
// closed loopback port, so a run fails and shows the error line.
#include <gtest/gtest.h>

#include "../app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "translation/WebTranslationController.h"
#include "translation/WebTranslationServices.h"
#include "translation/panels/TalvoTranslationView.h"
#include "translation/panels/TranslationPanelStyle.h"
#include "window/BrowserRootView.h"

namespace {

using testsupport::findWidget;
using testsupport::LoopbackResponse;

// Nothing listens here: runs fail without leaving the machine.
constexpr const char* closedService = "https://127.0.0.1:1";

struct TranslationWindow {
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  explicit TranslationWindow(const std::string& scene) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 700);
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window->set_child(*root);
    window->present();
  }
  ~TranslationWindow() {
    window->unset_child();
    root.reset();
    window.reset();
  }
  TalvoTranslationView* panel() {
    return dynamic_cast<TalvoTranslationView*>(root->panels().shownPanel(BrowserPanel::translation));
  }
  Gtk::Button& button(const std::string& name) {
    auto* found = dynamic_cast<Gtk::Button*>(findWidget(*root, name.c_str()));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
};

class TranslationPanelTest : public ::testing::Test {
protected:
  testsupport::LoopbackServer server;

  void SetUp() override {
    auto& defaults = runtime::UserDefaults::standard();
    for (const char* key : {WebTranslationController::engineKey, WebTranslationController::languageKey,
                            WebTranslationController::globalEnabledKey, WebTranslationDomainPreferences::defaultsKey,
                            SceneSnapshotKeeper::regularSessionKey})
      defaults.remove(key);
    defaults.setString(WebTranslationServices::webTranslateBaseKey, closedService);
    defaults.setString(WebTranslationServices::translationMemoryBaseKey, closedService);
    server.handle("/page.html", LoopbackResponse::html("<!doctype html><p>Good morning</p>"));
  }
};

TEST(TranslationPanelSizes, CardsFollowTheOfferedSpace) {
  struct Case {
    int height;
    int languagePage;
  };
  for (const Case& c : {Case{600, 460}, Case{300, 268}, Case{33, 1}, Case{10, 1}})
    EXPECT_EQ(translationLanguagePageHeight(c.height), c.languagePage) << c.height;
  struct Area {
    int width, height;
    PanelSize card;
  };
  for (const Area& a :
       {Area{400, 300, {368, 268}}, Area{1200, 900, {520, 600}}, Area{540, 700, {508, 600}}, Area{20, 31, {0, 0}}})
    EXPECT_EQ(paragraphTranslationCardSize(a.width, a.height), a.card) << a.width << "x" << a.height;
}

TEST_F(TranslationPanelTest, MoreMenuEntryOpensTheGlobalPanelWhoseChoicesActAtOnce) {
  TranslationWindow shown("translation-panel-1");
  TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene());
  shown.root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/page.html")).value());
  TALVO_WAIT_UNTIL(shown.root->workspace().selectedPage() != nullptr);
  auto& controller = shown.root->translationController();

  shown.root->updatePresentation([](BrowserPresentationState& state) { state.isShowingMoreMenu = true; });
  click(shown.button("moreMenu.translate"));
  EXPECT_FALSE(shown.root->presentation().isShowingMoreMenu);
  ASSERT_TRUE(shown.root->presentation().isShowingTranslation);
  ASSERT_NE(shown.panel(), nullptr);
  EXPECT_EQ(shown.panel()->scope(), WebTranslationScope::global());
  EXPECT_EQ(shown.panel()->panel(), TalvoTranslationView::Panel::settings);

  // Off: the language row says so; the engine list still marks the engine.
  EXPECT_EQ(std::string(shown.panel()->languageValue().get_text()), AppLanguage::localized("translation.none"));

  // An engine: the global switch goes on, the list closes.
  click(shown.button("translation.engine"));
  EXPECT_EQ(shown.panel()->panel(), TalvoTranslationView::Panel::engines);
  click(shown.button("translation.engine.google"));
  EXPECT_EQ(shown.panel()->panel(), TalvoTranslationView::Panel::settings);
  EXPECT_EQ(controller.engine(), WebTranslationEngine::google);
  EXPECT_TRUE(controller.isGloballyEnabled());

  // A language, also the one already chosen, still goes to the controller.
  click(shown.button("translation.language"));
  click(shown.button("translation.language.ja"));
  EXPECT_EQ(controller.language().code, "ja");
  EXPECT_EQ(std::string(shown.panel()->languageValue().get_text()), controller.language().nativeName);
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(WebTranslationController::languageKey), "ja");

  // The run fails against the closed service; the message shows and a tap clears it.
  TALVO_WAIT_UNTIL(controller.errorKey().has_value(), std::chrono::seconds(60));
  EXPECT_TRUE(shown.panel()->errorLabel().get_visible());
  controller.clearCurrentError();
  EXPECT_FALSE(shown.panel()->errorLabel().get_visible());

  // The switch row turns translation off for all sites.
  click(shown.button("translation.enable"));
  EXPECT_FALSE(controller.isGloballyEnabled());

  // Escape closes from a list page; the settings stay.
  click(shown.button("translation.engine"));
  EXPECT_TRUE(activateShortcut(*shown.panel(), "Escape"));
  EXPECT_FALSE(shown.root->presentation().isShowingTranslation);
  EXPECT_EQ(controller.engine(), WebTranslationEngine::google);

  // A new presentation starts on the settings page; × closes.
  shown.root->showTranslation(WebTranslationScope::global());
  ASSERT_NE(shown.panel(), nullptr);
  EXPECT_EQ(shown.panel()->panel(), TalvoTranslationView::Panel::settings);
  click(shown.button("translation.close"));
  EXPECT_FALSE(shown.root->presentation().isShowingTranslation);
}

} // namespace
