// The window's translation commands: the more menu's entry, the site
// controls' tile, the toolbar's translate actions and long presses and the
// desktop paragraph tool, each reaching the window's controller and panels
// on a loopback page. The translation services are loopback stand-ins whose
// certificate this test process trusts.
#include <gtest/gtest.h>

#include "../app/Shortcuts.h"
#include "../translation/TranslationServiceFakes.h"
#include "chrome/menu/DesktopCommandFocus.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "translation/WebTranslationController.h"
#include "translation/panels/TalvoParagraphTranslationLanguageView.h"
#include "translation/panels/TalvoTranslationView.h"
#include "window/BrowserRootView.h"
#include "window/BrowserScreens.h"

using namespace std::chrono_literals;
using testsupport::LoopbackResponse;
using testsupport::namedWidget;
using translationtest::TranslationServiceFakes;

namespace {

// Drives the window's translation commands from menu, panel and toolbar calls down to the text of
// a loopback page. A window struct builds a real root view and finds panels and buttons in it,
// while the fixture resets the process-wide defaults, points both services at fakes and loads the
// article. Settings have to be stored before the window is built, and the scene has to be restored
// before a tab is opened. Results arrive on the main loop, so the tests wait on page text and
// controller state instead of reading them straight after a command.
struct TranslationWindow {
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  explicit TranslationWindow(const std::string& scene) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 700);
    // The window owns the duplicated string and releases it through g_free. It is attached before
    // the root view joins the window, so the view finds its scene identifier from the start.
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window->set_child(*root);
    window->present();
  }
  ~TranslationWindow() {
    // The view belongs to the unique_ptr, so it is taken out of the window before it is destroyed,
    // and the window goes last. The view therefore never dies while it is still a child.
    window->unset_child();
    root.reset();
    window.reset();
  }
  template <typename View>
  View* shownPanel(BrowserPanel panel) {
    // Null covers two cases, no such panel on show and a shown widget of another type, so a test
    // can assert on the result for both.
    return dynamic_cast<View*>(root->panels().shownPanel(panel));
  }
  TalvoTranslationView* translationPanel() { return shownPanel<TalvoTranslationView>(BrowserPanel::translation); }
  TalvoParagraphTranslationLanguageView* paragraphPanel() {
    return shownPanel<TalvoParagraphTranslationLanguageView>(BrowserPanel::paragraphTranslationLanguage);
  }
  Gtk::Button& button(const std::string& name) {
    // The search starts at the root view, so menu entries and panel buttons are reached the same
    // way. A widget with this name that is not a button counts as not found.
    auto* found = dynamic_cast<Gtk::Button*>(testsupport::findWidget(*root, name.c_str()));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  const BrowserPresentationState& state() const { return root->presentation(); }
};

class TranslationCommandsTest : public ::testing::Test {
protected:
  TranslationServiceFakes fakes;
  testsupport::LoopbackServer server;

  void SetUp() override {
    // The window's own client trusts the stand-ins' certificate, as it would a real service's.
    g_tls_backend_set_default_database(g_tls_backend_get_default(), testsupport::LoopbackServer::tlsDatabase());
    auto& defaults = runtime::UserDefaults::standard();
    // The defaults are shared by the whole process. An engine, style or switch left by an earlier
    // test would change which service runs, or translate the article before a command asks for it.
    for (const char* key : {WebTranslationController::engineKey, WebTranslationController::languageKey,
                            WebTranslationController::paragraphStyleKey, WebTranslationController::globalEnabledKey,
                            WebTranslationDomainPreferences::defaultsKey, SceneSnapshotKeeper::regularSessionKey})
      defaults.remove(key);
    // The target language shows in the fakes' answers: "Good morning" comes back as "de:Good
    // morning", which is the text the tests look for.
    defaults.setString(WebTranslationController::languageKey, "de");
    // Both services live on the same fake server and differ by path, so a test can make one of
    // them fail while the other keeps answering.
    defaults.setString(WebTranslationServices::webTranslateBaseKey, fakes.server.httpsURL("/"));
    defaults.setString(WebTranslationServices::translationMemoryBaseKey, fakes.server.httpsURL("/"));
    server.handle("/article", LoopbackResponse::html("<!doctype html><title>Article</title><p>Good morning</p>"));
  }

  // The article in a new tab, loaded; null when it did not come.
  nembra::WebPageModel* openArticle(TranslationWindow& shown) {
    // The tab is opened after the scene is restored, so that restoring cannot replace it or change
    // the selection under the test.
    if (!testsupport::spinUntil([&] { return shown.root->sceneSnapshots().hasRestoredScene(); })) return nullptr;
    shown.root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/article")).value());
    nembra::WebPageModel* page = nullptr;
    // The selected page is read again on each poll because the new tab may not be selected at
    // once. The title is needed as well: a page whose load has not begun could also report that it
    // is not loading.
    const bool loaded = testsupport::spinUntil([&] {
      page = shown.root->workspace().tabs().selectedPage();
      return page && page->title() == "Article" && !page->isLoading();
    });
    return loaded ? page : nullptr;
  }
  static std::string bodyText(nembra::WebPageModel& page) {
    std::optional<std::string> text;
    // The answer comes through a callback, so the optional stays empty until then and the loop
    // below spins on it. A result that is not a string is stored as empty text, which still ends
    // the wait.
    page.scripts().evaluateScript("return document.body.innerText;", nlohmann::json::object(),
                                  [&](std::optional<nlohmann::json> value) {
                                    text = value && value->is_string() ? value->get<std::string>() : "";
                                  });
    testsupport::spinUntil([&] { return text.has_value(); });
    return text.value_or("");
  }
  static int insertedTranslations(nembra::WebPageModel& page) {
    std::optional<int> count;
    // The selector counts marked elements that are direct children of a paragraph, so a
    // translation placed elsewhere in the page does not count. A failed evaluation gives -1, which
    // cannot be mistaken for the 0 of an untranslated page.
    page.scripts().evaluateScript(
        "return document.querySelectorAll('p > [data-talvo-translation]').length;", nlohmann::json::object(),
        [&](std::optional<nlohmann::json> value) { count = value && value->is_number() ? value->get<int>() : -1; });
    testsupport::spinUntil([&] { return count.has_value(); });
    return count.value_or(-1);
  }
  static bool pageShows(nembra::WebPageModel& page, const std::string& text) {
    // Each call runs a new script in the page, so a wait on this function polls the live text.
    return bodyText(page).find(text) != std::string::npos;
  }
};

TEST_F(TranslationCommandsTest, TheMoreMenuEntryOpensThePanelForAllSitesOverAnInertPage) {
  TranslationWindow shown("translation-commands-1");
  auto* opened = openArticle(shown);
  ASSERT_NE(opened, nullptr);
  auto& page = *opened;
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::moreMenu); });
  auto& entry = shown.button("moreMenu.translate");
  EXPECT_TRUE(entry.get_sensitive());
  click(entry);
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::moreMenu));
  ASSERT_TRUE(shown.state().isShowing(BrowserPanel::translation));
  ASSERT_NE(shown.translationPanel(), nullptr);
  EXPECT_EQ(shown.translationPanel()->scope(), WebTranslationScope::global());
  // Compares addresses: the panel must work on this very page's translation object, not on an
  // equal one.
  EXPECT_EQ(shown.translationPanel()->page(), &page.translation());
  EXPECT_FALSE(isPageInteractive(shown.state()));

  // The switch turns every site on; the page follows at once.
  click(shown.button("translation.enable"));
  EXPECT_TRUE(shown.root->translationController().isGloballyEnabled());
  TALVO_WAIT_UNTIL(pageShows(page, "de:Good morning"));

  // Escape goes to the panel; reopened, it starts on its settings page.
  click(shown.button("translation.engine"));
  // The engine list is open at this point, and Escape closes the whole panel, not just the list.
  // The settings page seen after reopening is therefore a reset and not the page last shown.
  EXPECT_TRUE(activateShortcut(*shown.translationPanel(), "Escape"));
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::translation));
  shown.root->screens().translationPanels().showTranslation();
  ASSERT_NE(shown.translationPanel(), nullptr);
  EXPECT_EQ(shown.translationPanel()->panel(), TalvoTranslationView::Panel::settings);
  click(shown.button("translation.close"));
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::translation));
  EXPECT_TRUE(isPageInteractive(shown.state()));
}

TEST_F(TranslationCommandsTest, TheSiteTileOpensThePanelForTheSiteAndItsSwitchTranslatesAndRestores) {
  TranslationWindow shown("translation-commands-2");
  auto* opened = openArticle(shown);
  ASSERT_NE(opened, nullptr);
  auto& page = *opened;
  const auto url = *page.currentURL();
  auto& controller = shown.root->translationController();
  // Kept to check the restore by exact comparison: text that merely lacks the translation would
  // not be enough.
  const std::string original = bodyText(page);
  shown.root->updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::siteControls); });

  // The site controls were opened first so that this call can be seen to close them as it puts the
  // panel up for the site.
  shown.root->screens().translationPanels().showSiteTranslation(url, page);
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::siteControls));
  ASSERT_NE(shown.translationPanel(), nullptr);
  EXPECT_EQ(shown.translationPanel()->scope(), WebTranslationScope::domain(url));

  click(shown.button("translation.enable"));
  EXPECT_TRUE(controller.effectivePreferences(url).isEnabled);
  // The site's switch must leave the one for all sites alone, although the effective preferences
  // for this address now say enabled.
  EXPECT_FALSE(controller.isGloballyEnabled());
  // The text may change before the run has ended, so the wait also asks for an idle controller
  // before the switch is clicked again.
  TALVO_WAIT_UNTIL(pageShows(page, "de:Good morning") && !controller.isLoading());
  EXPECT_TRUE(namedWidget<Gtk::Widget>(*shown.translationPanel(), "translation.switch").has_css_class("talvo-tr-on"));
  click(shown.button("translation.enable"));
  TALVO_WAIT_UNTIL(bodyText(page) == original);
  EXPECT_FALSE(controller.effectivePreferences(url).isEnabled);
}

TEST_F(TranslationCommandsTest, ToolbarActionsTranslateThePageEachTheirOwnWay) {
  TranslationWindow shown("translation-commands-3");
  auto* opened = openArticle(shown);
  ASSERT_NE(opened, nullptr);
  auto& page = *opened;
  auto& controller = shown.root->translationController();
  auto& commands = shown.root->screens().translationPanels();
  const std::string original = bodyText(page);

  // Translate: the effective engine, although translation is off for the site.
  commands.translateCurrentPage(page);
  TALVO_WAIT_UNTIL(pageShows(page, "de:Good morning") && !controller.isLoading());
  // Back to the original between commands: with the translation still in place, the next wait
  // would succeed at once without its command having done anything.
  controller.restoreOriginal(page.translation());
  TALVO_WAIT_UNTIL(bodyText(page) == original);

  // In place: the web-translate service alone.
  fakes.server.handle(translationtest::translationMemoryPath, LoopbackResponse::withStatus(500));
  // Counted after the first command, whose run may have used this service, so a difference can
  // come only from the in-page command. The 500 stays in force for the paragraph run as well.
  const auto memoryRequests = fakes.translationMemoryRequests();
  commands.translateWithGoogleInPage(page);
  TALVO_WAIT_UNTIL(pageShows(page, "de:Good morning") && !controller.isLoading());
  EXPECT_EQ(fakes.translationMemoryRequests(), memoryRequests);
  controller.restoreOriginal(page.translation());
  TALVO_WAIT_UNTIL(bodyText(page) == original);

  // By paragraph: the translation goes under its paragraph.
  commands.translateByParagraph(page);
  // The article has one paragraph, so exactly one insertion is expected; 2 would mean that it was
  // translated twice.
  TALVO_WAIT_UNTIL(insertedTranslations(page) == 1 && !controller.isLoading());
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::translation));
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::paragraphTranslationLanguage));

  // The long presses: the panel for the page alone, and the paragraph panel.
  commands.showTranslationSettings(page);
  ASSERT_NE(shown.translationPanel(), nullptr);
  EXPECT_EQ(shown.translationPanel()->scope(), WebTranslationScope::page());
  // The switch is on because of the paragraph run still on the page: this test has enabled neither
  // the site nor all sites.
  EXPECT_TRUE(namedWidget<Gtk::Widget>(*shown.translationPanel(), "translation.switch").has_css_class("talvo-tr-on"));
  commands.closeTranslation();
  // Address input is opened so that the next command has something to close; the check after it
  // depends on this.
  shown.root->address().beginAddressInput();
  commands.showParagraphTranslationLanguage(page);
  EXPECT_FALSE(shown.root->address().isShowingAddressInput());
  ASSERT_NE(shown.paragraphPanel(), nullptr);
  EXPECT_EQ(shown.paragraphPanel()->page(), &page.translation());
}

TEST_F(TranslationCommandsTest, UnreachableServicesAreSaidInAToastWhileThePanelIsClosed) {
  const translationtest::RefusingAddress unreachable;
  // Replaces the addresses SetUp stored, and does so before the window is built, so that its first
  // run already meets the refusing address.
  runtime::UserDefaults::standard().setString(WebTranslationServices::webTranslateBaseKey, unreachable.base());
  runtime::UserDefaults::standard().setString(WebTranslationServices::translationMemoryBaseKey, unreachable.base());
  TranslationWindow shown("translation-commands-5");
  auto* opened = openArticle(shown);
  ASSERT_NE(opened, nullptr);
  auto& page = *opened;
  auto& controller = shown.root->translationController();
  std::vector<std::string> toasts;
  shown.root->notices().confirmationToastChanged.connect([&] {
    // A change that leaves no toast adds nothing, so the list holds the messages raised and not
    // their dismissals.
    if (const auto& toast = shown.root->notices().confirmationToast()) toasts.push_back(toast->messageKey);
  });

  shown.root->screens().translationPanels().translateCurrentPage(page);
  TALVO_WAIT_UNTIL(controller.errorKey().has_value());
  // Comparing the whole list also proves the count: one failed run raises one toast.
  EXPECT_EQ(toasts, std::vector<std::string>{WebTranslationErrorKeys::unreachable});

  // With the panel open, the panel says it: no toast over it.
  shown.root->screens().translationPanels().showTranslation();
  ASSERT_NE(shown.translationPanel(), nullptr);
  click(shown.button("translation.enable"));
  // A failed run does not leave the switch on, so the wait asks for both the end of the run and
  // the return to off.
  TALVO_WAIT_UNTIL(!controller.isLoading() && !controller.isGloballyEnabled());
  EXPECT_EQ(controller.errorKey(), WebTranslationErrorKeys::unreachable);
  EXPECT_TRUE(namedWidget<Gtk::Label>(*shown.translationPanel(), "translation.error").get_visible());
  // Still the toast from the first command; the second failure added none.
  EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(TranslationCommandsTest, TheDesktopParagraphToolOpensThePanelWhoseTranslateRunsAndCloses) {
  TranslationWindow shown("translation-commands-4");
  auto* opened = openArticle(shown);
  ASSERT_NE(opened, nullptr);
  auto& page = *opened;
  auto& controller = shown.root->translationController();
  // Names the key window directly, so the test does not depend on the desktop giving this window
  // the focus.
  DesktopCommandFocus::shared().setKeyWindow(shown.window.get());
  // The context has to exist and also report active web content, and both can lag behind the call
  // above. The pointer is therefore taken after the wait.
  TALVO_WAIT_UNTIL(DesktopCommandFocus::shared().keyContext() &&
                   DesktopCommandFocus::shared().keyContext()->isWebContentActive);
  const auto* context = DesktopCommandFocus::shared().keyContext();
  // The context lists the tools that cannot be used, so a count of 0 means this one is on offer.
  EXPECT_EQ(std::ranges::count(context->unavailablePageTools, DesktopPageTool::paragraphTranslation), 0);

  // The menu's page tool, as the menu bar calls it.
  activatePageTool(context->tabCommands.get(), DesktopPageTool::paragraphTranslation);
  ASSERT_TRUE(shown.state().isShowing(BrowserPanel::paragraphTranslationLanguage));
  ASSERT_NE(shown.paragraphPanel(), nullptr);
  EXPECT_FALSE(isPageInteractive(shown.state()));
  click(shown.button("paragraphTranslation.style"));
  click(shown.button("paragraphTranslation.style.bold"));
  click(shown.button("paragraphTranslation.translate"));
  // Checked straight after the click: the panel closes when the run starts and does not wait for
  // the translation.
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::paragraphTranslationLanguage));
  EXPECT_EQ(controller.paragraphStyle(), nembra::WebParagraphTranslationStyle::bold);
  TALVO_WAIT_UNTIL(pageShows(page, "de:Good morning") && !controller.isLoading());

  // Cancelling by Escape keeps what Translate stored.
  shown.root->performPageTool(DesktopPageTool::paragraphTranslation);
  ASSERT_NE(shown.paragraphPanel(), nullptr);
  click(shown.button("paragraphTranslation.style"));
  click(shown.button("paragraphTranslation.style.gray"));
  EXPECT_TRUE(activateShortcut(*shown.paragraphPanel(), "Escape"));
  EXPECT_FALSE(shown.state().isShowing(BrowserPanel::paragraphTranslationLanguage));
  // Gray was picked but Translate was not pressed. A choice in the panel is a draft until then, so
  // the controller still has bold from the first round.
  EXPECT_EQ(controller.paragraphStyle(), nembra::WebParagraphTranslationStyle::bold);
}

} // namespace

namespace {

// Translate by Paragraph from the menu's page tool, with no service that takes
// the connection: the window says so within seconds and long enough to be
// read, and the settings panel says it too.
TEST_F(TranslationCommandsTest, ParagraphTranslationWithNoReachableServiceSaysSo) {
  const translationtest::RefusingAddress unreachable;
  runtime::UserDefaults::standard().setString(WebTranslationServices::webTranslateBaseKey, unreachable.base());
  runtime::UserDefaults::standard().setString(WebTranslationServices::translationMemoryBaseKey, unreachable.base());
  TranslationWindow shown("translation-commands-6");
  auto* opened = openArticle(shown);
  ASSERT_NE(opened, nullptr);
  auto& controller = shown.root->translationController();
  std::vector<std::string> toasts;
  // Connected before the command runs, so that a toast raised early is not missed.
  shown.root->notices().confirmationToastChanged.connect([&] {
    if (const auto& toast = shown.root->notices().confirmationToast()) toasts.push_back(toast->messageKey);
  });

  shown.root->performPageTool(DesktopPageTool::paragraphTranslation);
  ASSERT_NE(shown.paragraphPanel(), nullptr);
  click(shown.button("paragraphTranslation.translate"));
  TALVO_WAIT_UNTIL(!toasts.empty());
  EXPECT_EQ(toasts, std::vector<std::string>{WebTranslationErrorKeys::unreachable});
  EXPECT_EQ(controller.errorKey(), WebTranslationErrorKeys::unreachable);
  // Still there a few seconds on: a person who looked away meanwhile reads it.
  testsupport::spinFor(3s);
  ASSERT_TRUE(shown.root->notices().confirmationToast());
  EXPECT_EQ(shown.root->notices().confirmationToast()->messageKey, WebTranslationErrorKeys::unreachable);
  // Looks for the prefix alone, so any translated text would be caught and not just the whole
  // sentence.
  EXPECT_FALSE(pageShows(*opened, "de:"));

  shown.root->screens().translationPanels().showTranslation();
  ASSERT_NE(shown.translationPanel(), nullptr);
  auto& error = namedWidget<Gtk::Label>(*shown.translationPanel(), "translation.error");
  EXPECT_TRUE(error.get_visible());
  // The label must carry the localized sentence, whereas the toast and the controller carry its
  // key.
  EXPECT_EQ(error.get_text().raw(), AppLanguage::localized(WebTranslationErrorKeys::unreachable));
}

} // namespace
