#include "window/BrowserRootView.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/Shortcuts.h"
#include "chrome-suggestions/PressReturn.h"
#include "chrome/addresstoolbar/TalvoToolbarConfigurationView.h"
#include "chrome/commands/DesktopMenuCommand.h"
#include "chrome/suggestions/TalvoAddressInputView.h"
#include "panels/fullscreen/TalvoFullscreenControls.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/touchpaging/TalvoTouchPagingView.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "web/WebPageView.h"
#include "web/find/TalvoFindInPageBar.h"
#include "web/touchpaging/WebTouchPagingSettings.h"
#include "window/BrowserScreens.h"
#include "window/SceneSnapshotKeeper.h"

namespace {

using A = TalvoToolbarAction;
using std::chrono::milliseconds;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::namedButton;

struct ShownWindow {
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  ShownWindow(const std::string& scene, int width) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, 700);
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window->set_child(*root);
    window->present();
  }
  ~ShownWindow() {
    window->unset_child();
    root.reset();
    window.reset();
  }
  BrowserToolbar& toolbar() { return root->screens().configurableToolbar(); }
  Gtk::Widget& desktopChrome() { return *root->desktopToolbar().get_parent(); }
  bool touchShown() { return toolbar().touchChrome().get_mapped(); }
};

struct ToolbarWindowTest : ::testing::Test {
  LoopbackServer server;
  void SetUp() override {
    auto& defaults = runtime::UserDefaults::standard();
    for (const char* key : {SceneSnapshotKeeper::regularSessionKey, TalvoToolbarSetting::defaultsKey,
                            WebTouchPagingSettings::enabledKey, WebTouchPagingSettings::directionSwitchedKey})
      defaults.remove(key);
    std::string article = "<title>Article</title><article>";
    for (int i = 0; i < 60; ++i) article += "<p>A paragraph of the article with enough words to read on and on.</p>";
    server.handle("/article", LoopbackResponse::html(article + "</article>"));
    server.handle("/plain", LoopbackResponse::html("<title>Plain</title><p>short</p>"));
  }
  void TearDown() override { SetUp(); }

  void open(ShownWindow& shown, const std::string& path, const std::string& title) {
    [&] { TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene()); }();
    shown.root->address().setAddressText(server.url(path));
    shown.root->address().submitAddress();
    [&] {
      TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage() &&
                       shown.root->workspace().tabs().selectedPage()->title() == title &&
                       !shown.root->workspace().tabs().selectedPage()->isLoading());
    }();
  }
};

void tap(TalvoToolbarDualActionButton& button) {
  button.pressBegan(milliseconds(0), 5, 5);
  button.pressEnded(milliseconds(100));
}

void hold(TalvoToolbarDualActionButton& button) {
  button.pressBegan(milliseconds(0), 5, 5);
  button.pressEnded(milliseconds(700));
}

} // namespace

TEST_F(ToolbarWindowTest, NarrowWindowsGetTheTouchToolbarAndWideOnesTheDesktopChrome) {
  ShownWindow narrow("toolbar-699", 699);
  ShownWindow wide("toolbar-700", 700);
  TALVO_WAIT_UNTIL(narrow.toolbar().layout() == BrowserChromeLayout::touch && narrow.touchShown());
  EXPECT_FALSE(narrow.desktopChrome().get_visible());
  testsupport::spinFor(milliseconds(200));
  EXPECT_EQ(wide.toolbar().layout(), BrowserChromeLayout::desktop);
  EXPECT_TRUE(wide.desktopChrome().get_visible());
  EXPECT_FALSE(wide.touchShown());
  // The default list: address, downloads, tabs, more; none of them adds a desktop button.
  EXPECT_TRUE(narrow.toolbar().addressToolbar().slot(A::address));
  EXPECT_FALSE(wide.toolbar().desktopSlot(A::downloads));

  // Resizing across the limit swaps the chrome, with the find bar open.
  open(wide, "/plain", "Plain");
  wide.root->commands().activate(SelectedTabCommand::findInPage);
  ASSERT_TRUE(wide.root->findInPageBar());
  wide.window->set_default_size(500, 700);
  TALVO_WAIT_UNTIL(wide.toolbar().layout() == BrowserChromeLayout::touch);
  TALVO_WAIT_UNTIL(wide.root->findInPageBar() &&
                   wide.root->findInPageBar()->get_parent() == &wide.toolbar().touchFindBarPlace());
  EXPECT_FALSE(wide.toolbar().addressToolbar().get_visible()); // the bar takes its place
  wide.window->set_default_size(900, 700);
  TALVO_WAIT_UNTIL(wide.toolbar().layout() == BrowserChromeLayout::desktop);
  TALVO_WAIT_UNTIL(wide.root->findInPageBar()->get_parent() != &wide.toolbar().touchFindBarPlace());
}

TEST_F(ToolbarWindowTest, TheEditorOpensFromTheToolbarAndTheMenuAndDoneStoresTheList) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "address,toolbarSettings,more");
  ShownWindow shown("toolbar-editor", 500);
  open(shown, "/plain", "Plain");
  TALVO_WAIT_UNTIL(shown.touchShown());
  auto* settings = shown.toolbar().addressToolbar().slot(A::toolbarSettings);
  ASSERT_TRUE(settings && settings->plainButton());
  click(*settings->plainButton());
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::toolbarConfiguration));
  auto* editor =
      dynamic_cast<TalvoToolbarConfigurationView*>(shown.root->panels().shownPanel(BrowserPanel::toolbarConfiguration));
  ASSERT_TRUE(editor);
  // The cover takes the whole window: no chrome beside it.
  EXPECT_FALSE(shown.toolbar().touchChrome().get_visible());
  editor->add(A::touch);
  editor->remove(A::toolbarSettings);
  click(editor->doneButton());
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::toolbarConfiguration));
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(TalvoToolbarSetting::defaultsKey), "address,touch,more");
  TALVO_WAIT_UNTIL(shown.toolbar().addressToolbar().slot(A::touch) != nullptr);
  EXPECT_FALSE(shown.toolbar().addressToolbar().slot(A::toolbarSettings));

  // The View menu's one item opens it as well; cancelling keeps the list.
  DesktopBrowserCommandContext context;
  context.commands = shown.root->commands().windowGroup();
  context.isEnabled = true;
  ASSERT_TRUE(performDesktopMenuCommand(DesktopMenuCommand::toolbarConfiguration, &context, std::nullopt, {}, {}));
  editor =
      dynamic_cast<TalvoToolbarConfigurationView*>(shown.root->panels().shownPanel(BrowserPanel::toolbarConfiguration));
  ASSERT_TRUE(editor);
  editor->add(A::home);
  click(editor->cancelButton());
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::toolbarConfiguration));
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(TalvoToolbarSetting::defaultsKey), "address,touch,more");
}

TEST_F(ToolbarWindowTest, TheTouchPagingButtonSwitchesPagingAndItsHeldPressOpensThePanel) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "touch,pageInfo,more");
  ShownWindow shown("toolbar-touch", 900);
  open(shown, "/article", "Article");
  // On the desktop toolbar the configured actions are extra buttons before Settings.
  ToolbarActionSlot* slot = nullptr;
  TALVO_WAIT_UNTIL((slot = shown.toolbar().desktopSlot(A::touch)) && slot->isEnabled());
  EXPECT_TRUE(shown.toolbar().desktopSlot(A::pageInfo));
  EXPECT_FALSE(shown.toolbar().desktopSlot(A::more));
  tap(*slot->dualButton());
  EXPECT_TRUE(WebTouchPagingSettings::isEnabled());
  TALVO_WAIT_UNTIL(shown.root->screens().touchPaging().bridge() != nullptr);
  EXPECT_EQ(slot->dualButton()->iconAsset(), TalvoIconAsset::touchEnabled);
  hold(*slot->dualButton());
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::touchPagingSettings));
  EXPECT_TRUE(dynamic_cast<TalvoTouchPagingView*>(shown.root->panels().shownPanel(BrowserPanel::touchPagingSettings)));
}

// The toolbar's fullscreen action: the page fills the window without toolbars, the floating
// ball's menu leads out again; F11's command does the same both ways.
TEST_F(ToolbarWindowTest, TheFullscreenActionShowsTheBallWhoseMenuLeadsOut) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "fullscreen,more");
  ShownWindow shown("toolbar-fullscreen", 900);
  open(shown, "/article", "Article");
  ToolbarActionSlot* slot = nullptr;
  TALVO_WAIT_UNTIL((slot = shown.toolbar().desktopSlot(A::fullscreen)) && slot->isEnabled());
  ASSERT_TRUE(slot->plainButton());
  click(*slot->plainButton());
  EXPECT_TRUE(shown.root->presentation().isFullscreen);
  EXPECT_FALSE(shown.root->desktopToolbar().get_parent()->get_visible()) << "no toolbar in full screen";
  auto* controls = shown.root->fullscreen().controls();
  ASSERT_NE(controls, nullptr);
  auto* ball = testsupport::findWidget(*shown.root, "fullscreen.touchBall");
  ASSERT_NE(ball, nullptr);
  TALVO_WAIT_UNTIL(ball->is_drawable());
  click(namedButton(*controls, "fullscreen.touchBall"));
  click(controls->entry(FullscreenMenuEntry::exit));
  EXPECT_FALSE(shown.root->presentation().isFullscreen);
  TALVO_WAIT_UNTIL(testsupport::findWidget(*shown.root, "fullscreen.touchBall") == nullptr);
  EXPECT_TRUE(shown.root->desktopToolbar().get_parent()->get_visible());

  DesktopBrowserCommandContext context;
  context.commands = shown.root->commands().windowGroup();
  context.isEnabled = true;
  ASSERT_TRUE(performDesktopMenuCommand(DesktopMenuCommand::fullscreen, &context, std::nullopt, {}, {}));
  EXPECT_TRUE(shown.root->presentation().isFullscreen);
  ASSERT_TRUE(performDesktopMenuCommand(DesktopMenuCommand::fullscreen, &context, std::nullopt, {}, {}));
  EXPECT_FALSE(shown.root->presentation().isFullscreen);

  // Typing an address needs the toolbar: Ctrl+L leaves full screen.
  shown.root->toggleFullscreen();
  ASSERT_TRUE(shown.root->presentation().isFullscreen);
  shown.root->commands().activate(BrowserWindowCommand::focusAddress);
  EXPECT_FALSE(shown.root->presentation().isFullscreen);
  EXPECT_TRUE(shown.root->presentation().isShowingAddressInput);
}

TEST_F(ToolbarWindowTest, ReaderModeWithoutAnArticleSaysSoOnce) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "address,readerMode,more");
  ShownWindow shown("toolbar-reader", 500);
  open(shown, "/plain", "Plain");
  ToolbarActionSlot* slot = nullptr;
  TALVO_WAIT_UNTIL((slot = shown.toolbar().addressToolbar().slot(A::readerMode)) && slot->isEnabled());
  int toasts = 0;
  auto counting = shown.root->notices().confirmationToastChanged.connect([&] {
    if (shown.root->notices().confirmationToast() &&
        shown.root->notices().confirmationToast()->messageKey == "readerMode.unavailable")
      ++toasts;
  });
  click(*slot->plainButton());
  TALVO_WAIT_UNTIL(toasts == 1);
  testsupport::spinFor(milliseconds(300));
  EXPECT_EQ(toasts, 1);
  EXPECT_FALSE(shown.root->workspace().tabs().selectedPage()->isReaderModeEnabled());
  counting.disconnect();

  // On an article it switches on, and a navigation switches it off again.
  open(shown, "/article", "Article");
  click(*slot->plainButton());
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->isReaderModeEnabled());
  open(shown, "/plain", "Plain");
  EXPECT_FALSE(shown.root->workspace().tabs().selectedPage()->isReaderModeEnabled());
}

TEST_F(ToolbarWindowTest, TheCapsuleOpensTheAddressSheetAndSwipesBetweenTabs) {
  ShownWindow shown("toolbar-capsule", 500);
  open(shown, "/plain", "Plain");
  TALVO_WAIT_UNTIL(shown.touchShown());
  auto* capsule = shown.toolbar().addressToolbar().slot(A::address)->capsule();
  ASSERT_TRUE(capsule);
  // One tab: no swipe begins.
  EXPECT_FALSE(shown.toolbar().beginAddressSwipe(true));
  // A custom engine has no suggestion service: the sheet asks nothing outside the machine.
  const auto engine = shown.root->workspace().search().addCustomEngine("Loopback", server.url("/search?q=%s"));
  ASSERT_TRUE(engine);
  shown.root->workspace().search().selectEngine(*engine);

  click(capsule->addressButton());
  ASSERT_TRUE(shown.toolbar().addressInput());
  click(shown.toolbar().addressInput()->cancelButton());
  TALVO_WAIT_UNTIL(!shown.toolbar().addressInput());
  EXPECT_FALSE(shown.root->address().isShowingAddressInput());

  click(capsule->addressButton());
  ASSERT_TRUE(shown.toolbar().addressInput());
  shown.toolbar().addressInput()->field().set_text(server.url("/article"));
  suggestiontest::pressReturn(GTK_WIDGET(shown.toolbar().addressInput()->field().gobj()));
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->title() == "Article");
  EXPECT_FALSE(shown.toolbar().addressInput());

  // A second tab: the capsule's swipe goes there and back.
  shown.root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/plain")).value());
  const auto second = shown.root->workspace().tabs().session().selectedTabID();
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->title() == "Plain");
  const auto preview = shown.toolbar().tabPreview(true);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->addressText, server.url("/article"));
  TALVO_WAIT_UNTIL(capsule->get_width() > 0);
  capsule->dragBegan();
  capsule->dragChanged(-100, 0);
  EXPECT_TRUE(shown.toolbar().addressSwipeTarget());
  // A resize across the limit mid-swipe drops it.
  shown.window->set_default_size(900, 700);
  TALVO_WAIT_UNTIL(shown.toolbar().layout() == BrowserChromeLayout::desktop);
  EXPECT_FALSE(shown.toolbar().addressSwipeTarget());
  capsule->dragEnded();
  testsupport::spinFor(milliseconds(300));
  shown.window->set_default_size(500, 700);
  TALVO_WAIT_UNTIL(shown.toolbar().layout() == BrowserChromeLayout::touch);
  TALVO_WAIT_UNTIL(!capsule->swipe().suppressesTap());
  capsule->dragBegan();
  capsule->dragChanged(-100, 0);
  capsule->dragEnded();
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().session().selectedTabID() != second);
  EXPECT_EQ(shown.root->address().addressText(), server.url("/article"));
}
