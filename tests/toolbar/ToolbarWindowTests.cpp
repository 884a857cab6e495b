/*
 * Runs the browser's root view in a GTK window and checks the toolbar by what it shows, which tab
 * gets selected and what is stored. Tests that need certain buttons store the action list before
 * building a ShownWindow, whose width decides between touch and desktop chrome; then they load
 * pages from a local server and press buttons, emit gesture signals or activate commands. Layout,
 * loading, painting and settling need the main loop, so their results are awaited, while state
 * that changes within a call is checked straight after it. Stored defaults are shared between
 * tests and are therefore cleared around each one.
 */
#include "window/BrowserRootView.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "app/Shortcuts.h"
#include "chrome-suggestions/PressReturn.h"
#include "chrome/addresstoolbar/AddressCapsule.h"
#include "chrome/addresstoolbar/TalvoToolbarConfigurationView.h"
#include "chrome/addresstoolbar/ToolbarSlotContent.h"
#include "chrome/commands/DesktopMenuCommand.h"
#include "chrome/suggestions/TalvoAddressInputView.h"
#include "panels/TalvoMoreMenuView.h"
#include "panels/fullscreen/TalvoFullscreenControls.h"
#include "reader-pages/DrawnPages.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/NightModeSetting.h"
#include "sitesettings/UserAgentSettings.h"
#include "sitesettings/WebFontSettings.h"
#include "sitesettings/touchpaging/TalvoTouchPagingView.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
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

// A window with a root view in it, both owned here. The queue and signal are declared first, so
// they are destroyed after the root view that was given them.
struct ShownWindow {
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<BrowserRootView> root;

  ShownWindow(const std::string& scene, int width) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, 700);
    // The scene name is attached before the root view is built and put into the window. The window
    // object owns the duplicated string and releases it with g_free.
    g_object_set_data_full(G_OBJECT(window->gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()),
                           g_free);
    root = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
    window->set_child(*root);
    window->present();
  }
  // The root view belongs to this struct and not to the window, so it is taken out of the window
  // before it is destroyed, and the window goes last.
  ~ShownWindow() {
    window->unset_child();
    root.reset();
    window.reset();
  }
  BrowserToolbar& toolbar() { return root->screens().configurableToolbar(); }
  Gtk::Widget& desktopChrome() { return *root->desktopToolbar().get_parent(); }
  // Mapped is stricter than visible: it also needs the parents to be shown and the window to be on
  // screen.
  bool touchShown() { return toolbar().touchChrome().get_mapped(); }
};

struct ToolbarWindowTest : ::testing::Test {
  LoopbackServer server;
  // Clears the defaults that would carry over from an earlier test, such as a saved session, a
  // button list or a switched-on mode, and registers the pages. A test that needs its own button
  // list sets it after this and before it builds a window.
  void SetUp() override {
    auto& defaults = runtime::UserDefaults::standard();
    for (const char* key : {SceneSnapshotKeeper::regularSessionKey, TalvoToolbarSetting::defaultsKey,
                            WebTouchPagingSettings::enabledKey, WebTouchPagingSettings::directionSwitchedKey,
                            NightModeSetting::defaultsKey, UserAgentSettings::modeKey})
      defaults.remove(key);
    // The sixty paragraphs give the reader mode an article to find; /plain has one short paragraph
    // and serves as the page without one.
    std::string article = "<title>Article</title><article>";
    for (int i = 0; i < 60; ++i) article += "<p>A paragraph of the article with enough words to read on and on.</p>";
    server.handle("/article", LoopbackResponse::html(article + "</article>"));
    server.handle("/plain", LoopbackResponse::html("<title>Plain</title><p>short</p>"));
    server.handle("/red", LoopbackResponse::html("<title>Red</title><body style='background:#ff0000'>"));
    server.handle("/blue", LoopbackResponse::html("<title>Blue</title><body style='background:#0000ff'>"));
  }
  // Running the setup again clears the same keys, so that a test's settings do not reach the next
  // one.
  void TearDown() override { SetUp(); }

  void open(ShownWindow& shown, const std::string& path, const std::string& title) {
    // The address is submitted once the scene has been restored, so that restoring cannot
    // interfere with the new load.
    [&] { TALVO_WAIT_UNTIL(shown.root->sceneSnapshots().hasRestoredScene()); }();
    shown.root->address().setAddressText(server.url(path));
    shown.root->address().submitAddress();
    // Not loading is also true before a load has begun, so the title has to match as well. For
    // that reason the title should differ from that of the page already shown, or the wait could
    // end at once.
    [&] {
      TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage() &&
                       shown.root->workspace().tabs().selectedPage()->title() == title &&
                       !shown.root->workspace().tabs().selectedPage()->isLoading());
    }();
  }
};

using Colour = std::array<int, 3>;
constexpr Colour red{255, 0, 0}, blue{0, 0, 255};

// Whether a frame painted after the call shows the colour at that point of the widget.
bool draws(Gtk::Widget& widget, int x, int y, Colour colour) {
  // Pixels from before the change could still show the old state, so a new frame is awaited first.
  // Failure is returned and not reported, which lets callers poll this inside a wait.
  if (!testsupport::waitForPaintedFrame(widget)) return false;
  const auto pixels = readertest::drawn(widget);
  if (!pixels || x < 0 || y < 0 || x >= pixels->width || y >= pixels->height) return false;
  const auto seen = pixels->rgb(x, y);
  // Each channel may be off by 40: (220, 30, 30) still counts as red, while blue misses it by 255
  // in two channels.
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (std::abs(seen[i] - colour[i]) > 40) return false;
  return true;
}

// The capsule's own gesture, reporting a finger (or the mouse) as GTK does.
struct CapsuleFinger {
  AddressCapsule& capsule;
  void down() {
    g_signal_emit_by_name(capsule.dragGestureForTesting().gobj(), "drag-begin", capsule.get_width() / 2.0, 20.0);
  }
  // GTK gives drag offsets from the starting point, not from the last event: moveBy(-50) followed
  // by moveBy(-100) means 100 points to the left in total, not 150. The same goes for lift.
  void moveBy(double dx) { g_signal_emit_by_name(capsule.dragGestureForTesting().gobj(), "drag-update", dx, 0.0); }
  void lift(double dx) { g_signal_emit_by_name(capsule.dragGestureForTesting().gobj(), "drag-end", dx, 0.0); }
};

// The times are handed in, so neither helper waits: 100 ms is a tap, and the 700 ms in hold is a
// long press.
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
  // Staying on the desktop chrome is an absence of change, which cannot be awaited. The pause
  // gives a wrong switch time to happen before the checks.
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
  // The find bar is moved between the two chromes, so its parent tells where it is. It must still
  // be open after the switch.
  TALVO_WAIT_UNTIL(wide.root->findInPageBar() &&
                   wide.root->findInPageBar()->get_parent() == &wide.toolbar().touchFindBarPlace());
  EXPECT_FALSE(wide.toolbar().addressToolbar().get_visible()); // the bar takes its place
  wide.window->set_default_size(900, 700);
  TALVO_WAIT_UNTIL(wide.toolbar().layout() == BrowserChromeLayout::desktop);
  TALVO_WAIT_UNTIL(wide.root->findInPageBar()->get_parent() != &wide.toolbar().touchFindBarPlace());
}

TEST_F(ToolbarWindowTest, ANarrowDesktopWindowKeepsBackForwardAndReloadOneClickAway) {
  // A list the person made without them, one with Back where they put it, and the default.
  for (const std::string stored : {"address,downloads,tabs,more", "address,back,tabs", ""}) {
    SCOPED_TRACE(stored);
    // The list is stored before the window exists, so the toolbar starts with it.
    runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, stored);
    ShownWindow shown("toolbar-narrow", 640);
    TALVO_WAIT_UNTIL(shown.toolbar().layout() == BrowserChromeLayout::touch && shown.touchShown());
    open(shown, "/plain", "Plain");
    open(shown, "/red", "Red");
    auto& row = shown.toolbar().addressToolbar();
    const auto& slots = row.row().slots();
    // Besides the three navigation buttons there must be a fourth slot, because the right-to-left
    // check below reads slots[3].
    ASSERT_GE(slots.size(), 4u);
    EXPECT_EQ(slots[0]->action(), A::back);
    EXPECT_EQ(slots[1]->action(), A::forward);
    EXPECT_EQ(slots[2]->action(), A::refresh);
    // The list "address,back,tabs" already contains Back; it must move to the front and not appear
    // twice.
    EXPECT_EQ(std::ranges::count_if(slots, [](const auto& slot) { return slot->action() == A::back; }), 1);
    // Each lies in the window, drawn, without scrolling the row.
    EXPECT_FALSE(row.scrolls());
    for (int i = 0; i < 3; ++i) {
      TALVO_WAIT_UNTIL(slots[i]->get_mapped() && slots[i]->get_width() > 0);
      graphene_rect_t bounds;
      // The bounds are in window coordinates, so an x below 0 or a right edge beyond the window's
      // width would mean the button is cut off. The call fails when the two widgets do not share a
      // common ancestor, hence the assertion.
      ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(slots[i]->gobj()), GTK_WIDGET(shown.window->gobj()), &bounds));
      EXPECT_GE(bounds.origin.x, 0);
      EXPECT_LE(bounds.origin.x + bounds.size.width, shown.window->get_width());
    }
    // The site controls' icon keeps its size inside the capsule instead of standing over its edge.
    auto& capsule = testsupport::namedWidget<Gtk::Widget>(shown.toolbar().touchChrome(), "toolbar.capsule");
    auto& siteControls = namedButton(shown.toolbar().touchChrome(), "toolbar.siteControls");
    auto* icon = siteControls.get_child();
    ASSERT_TRUE(icon);
    graphene_rect_t iconBounds;
    // Measured against the capsule itself, a top above 0 and a bottom below its height mean that
    // the icon lies strictly inside.
    ASSERT_TRUE(gtk_widget_compute_bounds(icon->gobj(), capsule.gobj(), &iconBounds));
    EXPECT_EQ(iconBounds.size.height, AddressCapsule::siteControlsIconSize);
    EXPECT_GT(iconBounds.origin.y, 0);
    EXPECT_LT(iconBounds.origin.y + iconBounds.size.height, capsule.get_height());

    // One click goes back.
    auto* back = slots[0]->dualButton();
    ASSERT_TRUE(back);
    // Plain was opened before Red in the same tab, so one step back must show it again.
    tap(*back);
    TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->title() == "Plain" &&
                     !shown.root->workspace().tabs().selectedPage()->isLoading());

    // Right to left, Back stands at the right edge, Reload to its left.
    Gtk::Widget::set_default_direction(Gtk::TextDirection::RTL);
    // Gives a slot's left edge in the window, or -1 when it has no bounds, so that the comparison
    // below can be retried while the layout changes.
    const auto left = [&](std::size_t i) {
      graphene_rect_t bounds;
      return gtk_widget_compute_bounds(GTK_WIDGET(slots[i]->gobj()), GTK_WIDGET(shown.window->gobj()), &bounds)
                 ? bounds.origin.x
                 : -1.0f;
    };
    // Strictly falling positions from slot 0 to slot 3 mean that the row is mirrored as a whole.
    TALVO_WAIT_UNTIL(left(0) > left(1) && left(1) > left(2) && left(2) > left(3));
    // The default direction applies to the whole process, so it has to be put back before the next
    // list and the tests that follow.
    Gtk::Widget::set_default_direction(Gtk::TextDirection::LTR);
  }
}

TEST_F(ToolbarWindowTest, TheEditorOpensFromTheToolbarAndTheMenuAndDoneStoresTheList) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "address,toolbarSettings,more");
  ShownWindow shown("toolbar-editor", 500);
  open(shown, "/plain", "Plain");
  TALVO_WAIT_UNTIL(shown.touchShown());
  auto* settings = shown.toolbar().addressToolbar().slot(A::toolbarSettings);
  ASSERT_TRUE(settings && settings->plainButtonForTesting());
  click(*settings->plainButtonForTesting());
  EXPECT_TRUE(shown.root->presentation().isShowing(BrowserPanel::toolbarConfiguration));
  auto* editor =
      dynamic_cast<TalvoToolbarConfigurationView*>(shown.root->panels().shownPanel(BrowserPanel::toolbarConfiguration));
  ASSERT_TRUE(editor);
  // The cover takes the whole window: no chrome beside it.
  EXPECT_FALSE(shown.toolbar().touchChrome().get_visible());
  // The new action goes into the middle: address, touch, toolbarSettings, more. Removing
  // toolbarSettings then leaves the "address,touch,more" expected below.
  editor->add(A::touch);
  editor->remove(A::toolbarSettings);
  click(editor->doneButton());
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::toolbarConfiguration));
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(TalvoToolbarSetting::defaultsKey), "address,touch,more");
  TALVO_WAIT_UNTIL(shown.toolbar().addressToolbar().slot(A::touch) != nullptr);
  EXPECT_FALSE(shown.toolbar().addressToolbar().slot(A::toolbarSettings));

  // The View menu's one item opens it as well; cancelling keeps the list.
  DesktopBrowserCommandContext context;
  // The menu command reaches the window through this action group, so no menu has to be opened.
  context.commands = shown.root->commands().windowGroup();
  context.isEnabled = true;
  ASSERT_TRUE(performDesktopMenuCommand(DesktopMenuCommand::toolbarConfiguration, &context, std::nullopt, {}, {}));
  editor =
      dynamic_cast<TalvoToolbarConfigurationView*>(shown.root->panels().shownPanel(BrowserPanel::toolbarConfiguration));
  ASSERT_TRUE(editor);
  // The added action lives in the editor until Done is clicked. Cancel, and Escape further down,
  // must drop it, which the unchanged stored text shows.
  editor->add(A::home);
  click(editor->cancelButton());
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::toolbarConfiguration));
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(TalvoToolbarSetting::defaultsKey), "address,touch,more");

  // Escape leaves it the same way.
  ASSERT_TRUE(performDesktopMenuCommand(DesktopMenuCommand::toolbarConfiguration, &context, std::nullopt, {}, {}));
  editor =
      dynamic_cast<TalvoToolbarConfigurationView*>(shown.root->panels().shownPanel(BrowserPanel::toolbarConfiguration));
  // The panel is looked up again after each opening, because the earlier pointer belongs to an
  // editor that has been closed.
  ASSERT_TRUE(editor);
  editor->add(A::home);
  EXPECT_TRUE(activateShortcut(*editor, "Escape"));
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::toolbarConfiguration));
  EXPECT_EQ(runtime::UserDefaults::standard().stringValue(TalvoToolbarSetting::defaultsKey), "address,touch,more");
}

TEST_F(ToolbarWindowTest, TheTouchPagingButtonSwitchesPagingAndItsHeldPressOpensThePanel) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "touch,pageInfo,more");
  ShownWindow shown("toolbar-touch", 900);
  open(shown, "/article", "Article");
  // On the desktop toolbar the configured actions are extra buttons before Settings.
  ToolbarActionSlot* slot = nullptr;
  // The lookup sits inside the condition, so the slot is fetched anew on every try until it exists
  // and the loaded page has enabled it.
  TALVO_WAIT_UNTIL((slot = shown.toolbar().desktopSlot(A::touch)) && slot->isEnabled());
  EXPECT_TRUE(shown.toolbar().desktopSlot(A::pageInfo));
  EXPECT_FALSE(shown.toolbar().desktopSlot(A::more));
  tap(*slot->dualButton());
  // The setting changes within the tap itself, while the bridge to the page appears later and has
  // to be awaited.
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
  ASSERT_TRUE(slot->plainButtonForTesting());
  click(*slot->plainButtonForTesting());
  EXPECT_TRUE(shown.root->presentation().isFullscreen);
  EXPECT_FALSE(shown.root->desktopToolbar().get_parent()->get_visible()) << "no toolbar in full screen";
  auto* controls = shown.root->fullscreen().controls();
  ASSERT_NE(controls, nullptr);
  auto* ball = testsupport::findWidget(*shown.root, "fullscreen.touchBall");
  ASSERT_NE(ball, nullptr);
  // The ball can be found as soon as the controls exist, but it is clicked only once it is mapped
  // and can be drawn.
  TALVO_WAIT_UNTIL(ball->is_drawable());
  click(namedButton(*controls, "fullscreen.touchBall"));
  click(controls->entry(FullscreenMenuEntry::exit));
  EXPECT_FALSE(shown.root->presentation().isFullscreen);
  // The state flips at once, but the ball leaves the widget tree later.
  TALVO_WAIT_UNTIL(testsupport::findWidget(*shown.root, "fullscreen.touchBall") == nullptr);
  EXPECT_TRUE(shown.root->desktopToolbar().get_parent()->get_visible());

  DesktopBrowserCommandContext context;
  context.commands = shown.root->commands().windowGroup();
  context.isEnabled = true;
  ASSERT_TRUE(performDesktopMenuCommand(DesktopMenuCommand::fullscreen, &context, std::nullopt, {}, {}));
  EXPECT_TRUE(shown.root->presentation().isFullscreen);
  // The same command a second time must lead out again, since it is a toggle and not a one-way
  // entry.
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
  // The signal may also fire when no toast is set, so the handler checks for one and counts just
  // the message about the missing article.
  auto counting = shown.root->notices().confirmationToastChanged.connect([&] {
    if (shown.root->notices().confirmationToast() &&
        shown.root->notices().confirmationToast()->messageKey == "readerMode.unavailable")
      ++toasts;
  });
  click(*slot->plainButtonForTesting());
  TALVO_WAIT_UNTIL(toasts == 1);
  // A second toast would come after the first, so the test keeps the loop running for a while
  // before it counts again.
  testsupport::spinFor(milliseconds(300));
  EXPECT_EQ(toasts, 1);
  EXPECT_FALSE(shown.root->workspace().tabs().selectedPage()->readingModes().isReaderModeEnabled());
  // The handler refers to the local counter, so it is disconnected once counting is over and does
  // not react to the pages opened below.
  counting.disconnect();

  // On an article it switches on, and a navigation switches it off again.
  open(shown, "/article", "Article");
  click(*slot->plainButtonForTesting());
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->readingModes().isReaderModeEnabled());
  // The mode was on for the article; loading another page in the same tab must end it without a
  // press of the button.
  open(shown, "/plain", "Plain");
  EXPECT_FALSE(shown.root->workspace().tabs().selectedPage()->readingModes().isReaderModeEnabled());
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
  // The engine is selected before the sheet is first opened, so that typing in it cannot reach a
  // default engine's service.
  shown.root->workspace().search().selectEngine(*engine);

  click(capsule->addressButtonForTesting());
  ASSERT_TRUE(shown.toolbar().addressInput());
  click(shown.toolbar().addressInput()->cancelButton());
  TALVO_WAIT_UNTIL(!shown.toolbar().addressInput());
  EXPECT_FALSE(shown.root->address().isShowingAddressInput());

  click(capsule->addressButtonForTesting());
  ASSERT_TRUE(shown.toolbar().addressInput());
  shown.toolbar().addressInput()->field().set_text(server.url("/article"));
  // Return goes to the field as a key press, so the address takes the same path as typed input,
  // and the sheet must close by itself.
  suggestiontest::pressReturn(GTK_WIDGET(shown.toolbar().addressInput()->field().gobj()));
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->title() == "Article");
  EXPECT_FALSE(shown.toolbar().addressInput());

  // A second tab: the capsule's swipe goes there and back.
  shown.root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/plain")).value());
  // Remembered so that the final swipe can be recognised by the selection moving away from this
  // tab.
  const auto second = shown.root->workspace().tabs().session().selectedTabID();
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().selectedPage()->title() == "Plain");
  // With two tabs the next one after the last is the first again, so the preview must show the
  // article.
  const auto preview = shown.toolbar().tabPreview(true);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->addressText, server.url("/article"));
  TALVO_WAIT_UNTIL(capsule->get_width() > 0);
  capsule->dragBegan();
  // 100 points is beyond the commit distance of 72, so letting go would normally change tabs.
  // After the resize below, dragEnded must find no swipe left to commit.
  capsule->dragChanged(-100, 0);
  EXPECT_TRUE(shown.toolbar().addressSwipeTarget());
  // A resize across the limit mid-swipe drops it.
  shown.window->set_default_size(900, 700);
  TALVO_WAIT_UNTIL(shown.toolbar().layout() == BrowserChromeLayout::desktop);
  EXPECT_FALSE(shown.toolbar().addressSwipeTarget());
  capsule->dragEnded();
  // Longer than the 140 or 160 ms a swipe takes to settle, so anything still running has time to
  // finish.
  testsupport::spinFor(milliseconds(300));
  shown.window->set_default_size(500, 700);
  TALVO_WAIT_UNTIL(shown.toolbar().layout() == BrowserChromeLayout::touch);
  // Taps stay suppressed until the earlier drag is completely over; the new one waits for that to
  // start from a clean state.
  TALVO_WAIT_UNTIL(!capsule->swipe().suppressesTap());
  capsule->dragBegan();
  capsule->dragChanged(-100, 0);
  capsule->dragEnded();
  TALVO_WAIT_UNTIL(shown.root->workspace().tabs().session().selectedTabID() != second);
  EXPECT_EQ(shown.root->address().addressText(), server.url("/article"));
}

TEST_F(ToolbarWindowTest, SwipingTheCapsuleSlidesThePageAreaAndBringsTheNeighbourIn) {
  ShownWindow shown("toolbar-swipe-page", 500);
  auto& tabs = shown.root->workspace().tabs();
  auto& area = shown.root->pageArea().widget();
  const auto& stage = shown.root->pageArea().swipeStage();
  open(shown, "/red", "Red");
  const auto redTab = tabs.session().selectedTabID();
  // The page area takes a tab's picture when it draws at rest. Red has to be on screen before
  // another tab covers it, because the swipe must later show red for this tab.
  TALVO_WAIT_UNTIL(shown.touchShown() && draws(area, 100, 100, red));
  shown.root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/blue")).value());
  TALVO_WAIT_UNTIL(tabs.selectedPage() && tabs.selectedPage()->title() == "Blue");
  const auto blueTab = tabs.session().selectedTabID();
  TALVO_WAIT_UNTIL(draws(area, 100, 100, blue));
  auto* capsule = shown.toolbar().addressToolbar().slot(A::address)->capsule();
  ASSERT_TRUE(capsule);
  TALVO_WAIT_UNTIL(capsule->get_width() > 0);
  CapsuleFinger finger{*capsule};
  const int width = area.get_width(), middle = area.get_height() / 2;

  // Leftward the next tab comes in from the right, rightward the previous one from the left
  // (with two tabs both are the red one); let go short of the commit distance, all springs back.
  struct Way {
    double dx;
    int neighbourX, pageX;
  };
  // Shows where each colour must appear. In an area 500 wide, dx = -100 moves the page to
  // -100..400 and leaves 400..500 to the neighbour: x = 450 is red and x = 50 still blue. With dx
  // = 100 the two points change places.
  for (const auto& [dx, neighbourX, pageX] : {Way{-100, width - 50, 50}, Way{100, 50, width - 50}}) {
    SCOPED_TRACE(dx);
    finger.down();
    finger.moveBy(dx / 2);
    finger.moveBy(dx);
    EXPECT_EQ(shown.toolbar().addressSwipeTarget(), redTab);
    // The page follows the whole offset, not the sum of both moves, which would be 150 points.
    EXPECT_EQ(stage.offset(), dx);
    TALVO_WAIT_UNTIL(draws(area, neighbourX, middle, red));
    EXPECT_TRUE(draws(area, pageX, middle, blue));
    finger.moveBy(dx / 2);
    // Fifty points at the moment of lifting decide, although the finger had been 100 points away:
    // that is short of 72, so the swipe is given up.
    finger.lift(dx / 2);
    // The target disappears and taps are allowed again when the spring back is over; the stage is
    // checked after that.
    TALVO_WAIT_UNTIL(!shown.toolbar().addressSwipeTarget() && !capsule->swipe().suppressesTap());
    EXPECT_EQ(stage.offset(), 0);
    EXPECT_FALSE(stage.neighbour());
    EXPECT_EQ(tabs.session().selectedTabID(), blueTab);
    TALVO_WAIT_UNTIL(draws(area, neighbourX, middle, blue));
  }

  // Let go beyond it, the swipe selects the neighbour.
  finger.down();
  finger.moveBy(-100);
  finger.lift(-100);
  // Waiting for taps to be allowed again, and not just for the new selection, makes sure the swipe
  // has settled before the stage is checked.
  TALVO_WAIT_UNTIL(tabs.session().selectedTabID() == redTab && !capsule->swipe().suppressesTap());
  EXPECT_EQ(stage.offset(), 0);
  EXPECT_FALSE(stage.neighbour());
  TALVO_WAIT_UNTIL(draws(area, width - 50, middle, red) && draws(area, 50, middle, red));

  // Two fingers on a touchpad swipe the same way, and lifting them ends the swipe.
  auto* touchpad = capsule->touchpadScrollForTesting().gobj();
  gboolean handled = FALSE;
  // Ten steps of 10 add up, with the sign turned round: scrolling by +100 gives an offset of -100,
  // the way to the next tab.
  for (int step = 0; step < 10; ++step) g_signal_emit_by_name(touchpad, "scroll", 10.0, 0.0, &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(shown.toolbar().addressSwipeTarget(), blueTab);
  EXPECT_EQ(stage.offset(), -100);
  EXPECT_EQ(stage.neighbour()->isNext, true);
  // The end of the scrolling stands for lifting the finger, and 100 points are enough to commit.
  g_signal_emit_by_name(touchpad, "scroll-end");
  TALVO_WAIT_UNTIL(tabs.session().selectedTabID() == blueTab);
  TALVO_WAIT_UNTIL(draws(area, 50, middle, blue));
}

TEST_F(ToolbarWindowTest, TheSwipeOutlivesRushedCancelsAndNeighboursStillLoadingOrJustClosed) {
  LoopbackResponse slow;
  // Past what the engine reads before it shows anything.
  slow.chunks = {"<title>Slow</title><body style='background:#0000ff'><!--" + std::string(4096, '.') + "-->"};
  // The response stays open, so this page keeps loading for the whole test, as the isLoading
  // checks rely on.
  slow.neverFinish = true;
  server.handle("/slow", slow);
  ShownWindow shown("toolbar-swipe-rush", 500);
  auto& tabs = shown.root->workspace().tabs();
  const auto& stage = shown.root->pageArea().swipeStage();
  open(shown, "/red", "Red");
  const auto redTab = tabs.session().selectedTabID();
  // The helper open cannot be used here, because it waits for loading to end. The title is enough
  // to know that the first part has arrived.
  shown.root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/slow")).value());
  const auto slowTab = tabs.session().selectedTabID();
  TALVO_WAIT_UNTIL(tabs.selectedPage() && tabs.selectedPage()->title() == "Slow");
  EXPECT_TRUE(tabs.selectedPage()->isLoading());
  shown.root->tabs().selectTab(redTab);
  TALVO_WAIT_UNTIL(shown.touchShown());
  auto* capsule = shown.toolbar().addressToolbar().slot(A::address)->capsule();
  ASSERT_TRUE(capsule);
  TALVO_WAIT_UNTIL(capsule->get_width() > 0);
  CapsuleFinger finger{*capsule};

  // A hundred swipes started and let go as fast as the events come.
  for (int swipe = 0; swipe < 100; ++swipe) {
    // The finger goes past the commit distance and comes back to 20 points before lifting, so none
    // of the hundred swipes may change the tab.
    finger.down();
    finger.moveBy(-100);
    finger.moveBy(-20);
    finger.lift(-20);
    // Runs just the work already queued, without waiting for the spring back, so a new finger can
    // come down while the last swipe is still settling.
    testsupport::runQueuedWork();
  }
  TALVO_WAIT_UNTIL(!shown.toolbar().addressSwipeTarget() && !capsule->swipe().suppressesTap());
  EXPECT_EQ(tabs.session().selectedTabID(), redTab);
  EXPECT_EQ(stage.offset(), 0);
  EXPECT_FALSE(stage.neighbour());

  // Into the tab whose page is still loading.
  finger.down();
  finger.moveBy(-100);
  EXPECT_EQ(shown.toolbar().addressSwipeTarget(), slowTab);
  EXPECT_TRUE(stage.neighbour());
  finger.lift(-100);
  // The selection must not wait for the page: the tab is chosen while its load is still open.
  TALVO_WAIT_UNTIL(tabs.session().selectedTabID() == slowTab && !capsule->swipe().suppressesTap());
  EXPECT_TRUE(tabs.selectedPage()->isLoading());

  // The neighbour closed while the finger is on its way: the swipe ends where it is.
  finger.down();
  finger.moveBy(-100);
  ASSERT_EQ(shown.toolbar().addressSwipeTarget(), redTab);
  // Closing the tab removes the swipe's target in the middle of the drag. The finger still travels
  // to -140, far enough to commit, yet there is nothing to select, so the current tab has to stay.
  shown.root->tabs().closeTab(redTab);
  finger.moveBy(-140);
  finger.lift(-140);
  TALVO_WAIT_UNTIL(!shown.toolbar().addressSwipeTarget() && !capsule->swipe().suppressesTap());
  EXPECT_EQ(tabs.session().selectedTabID(), slowTab);
  EXPECT_EQ(stage.offset(), 0);
  EXPECT_FALSE(stage.neighbour());
  // The closed tab's picture is gone; the shown tab's is taken the next time the area draws at rest.
  TALVO_WAIT_UNTIL(shown.root->pageArea().picturedTabs() == std::vector<foundation::UUID>{slowTab});
}

// One body per verb: a toolbar button or a more-menu entry that does what a window command does
// runs that "win" or "tab" action. The rows of their own groups are the verbs no window command
// covers, listed here; a new row that repeats a window command has to be added here knowingly.
TEST_F(ToolbarWindowTest, EveryToolbarAndMoreMenuRowNamesAnActionOfTheWindow) {
  using C = AddressToolbarCommand;
  // Compared with the toolbar's own group in both directions below, so neither a missing nor a
  // surplus entry goes unnoticed.
  const std::set<C> toolbarOnly{
      C::showRecentHistory,   C::showHomeSettings,        C::togglePrivateBrowsing,
      C::toggleTouchPaging,   C::showTouchPagingSettings, C::toggleTouchPagingDirection,
      C::copyCurrentPageLink, C::toggleReaderMode,        C::toggleVerticalReaderMode,
      C::rotateScreen,        C::duplicateCurrentTab,     C::toggleAudioOnlyMode,
  };
  using M = MoreMenuCommand;
  const std::set<M> moreMenuOnly{
      M::setFlashNativeEnabled, M::showLanguage, M::showSearchSettings, M::showSchemeHelp,
      M::showFeedback,          M::showPrivacy,  M::showTerms,          M::dismiss,
  };
  ShownWindow shown("toolbar-verbs", 900);
  open(shown, "/article", "Article");
  auto* window = shown.root->commands().windowGroup().get();
  auto* tab = shown.root->commands().tabGroup().get();
  // Present in the window's group, whether or not it is enabled just now.
  const auto isWindowAction = [&](const auto& command) {
    // The command's type decides where to look: window and screen commands in the window's group,
    // commands for the selected tab in the tab's group. Page tools share the single pageTool
    // action, so that name is looked up for all of them. A command of any other type counts as not
    // found.
    return std::visit(
        [&](auto which) {
          using Which = decltype(which);
          if constexpr (std::is_same_v<Which, BrowserWindowCommand>)
            return bool(g_action_group_has_action(window, std::string(browserWindowCommands.name(which)).c_str()));
          else if constexpr (std::is_same_v<Which, BrowserScreenCommand>)
            return bool(g_action_group_has_action(window, std::string(browserScreenCommands.name(which)).c_str()));
          else if constexpr (std::is_same_v<Which, SelectedTabCommand>)
            return bool(g_action_group_has_action(tab, std::string(selectedTabCommands.name(which)).c_str()));
          else if constexpr (std::is_same_v<Which, DesktopPageTool>)
            return bool(g_action_group_has_action(
                tab, std::string(selectedTabCommands.name(SelectedTabCommand::pageTool)).c_str()));
          else
            return false;
        },
        command);
  };

  // Every button, with what it names on a web page and on the home page.
  auto& toolbar = shown.toolbar();
  auto* page = shown.root->workspace().tabs().selectedPage();
  const auto actions = toolbar.toolbarActions();
  std::set<C> namedByButtons;
  // A button may name other commands on the home page than on a web page, so both states are
  // built. The values are a copy, which leaves the shown toolbar untouched.
  for (const bool home : {false, true}) {
    auto values = toolbar.toolbarValues();
    values.isInternalHomePage = home;
    for (const auto action : allTalvoToolbarActions()) {
      const auto content = toolbarSlotContent(action, values, addressToolbarPageState(page), actions, page);
      for (const auto& command : content.namedCommands) {
        if (const auto* own = std::get_if<C>(&command)) {
          EXPECT_TRUE(toolbarOnly.contains(*own)) << WindowCommandGroups<C>::detailedName(command);
          // Collected to prove the reverse below: a row in the toolbar's group that no button
          // names would be dead.
          namedByButtons.insert(*own);
        } else {
          EXPECT_TRUE(isWindowAction(command)) << WindowCommandGroups<C>::detailedName(command);
        }
      }
    }
  }
  // The toolbar's own group holds those rows and nothing else.
  for (const auto& row : addressToolbarCommands) {
    EXPECT_TRUE(toolbarOnly.contains(row.command)) << row.name;
    EXPECT_TRUE(namedByButtons.contains(row.command)) << row.name << " is run by no button";
  }
  // The loop showed that the rows are all in the set; equal sizes then leave no room for a listed
  // verb without a row.
  EXPECT_EQ(toolbarOnly.size(), std::size(addressToolbarCommands.rows));

  // Every entry of the more menu.
  for (int raw = 0; raw <= static_cast<int>(MoreMenuEntry::close); ++raw) {
    const auto command = moreMenuEntryCommand(static_cast<MoreMenuEntry>(raw));
    if (const auto* own = std::get_if<M>(&command))
      EXPECT_TRUE(moreMenuOnly.contains(*own)) << WindowCommandGroups<M>::detailedName(command);
    else
      EXPECT_TRUE(isWindowAction(command)) << WindowCommandGroups<M>::detailedName(command);
  }
  for (const auto& row : moreMenuCommands) EXPECT_TRUE(moreMenuOnly.contains(row.command)) << row.name;

  // A name says one verb: no row of the views' own groups is named as an action of the window.
  const auto named = [&](std::string_view name) {
    // A string_view need not end in a null character, but the GLib call needs a C string, hence
    // the copy.
    const std::string key(name);
    return g_action_group_has_action(window, key.c_str()) || g_action_group_has_action(tab, key.c_str());
  };
  for (const auto& row : addressToolbarCommands) EXPECT_FALSE(named(row.name)) << row.name;
  for (const auto& row : moreMenuCommands) EXPECT_FALSE(named(row.name)) << row.name;
}

// The toolbar's text-size buttons take the window's step, as Ctrl++ and the more menu do.
TEST_F(ToolbarWindowTest, TextSizeButtonsStepAsTheWindowsCommand) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "increaseFont,decreaseFont,more");
  ShownWindow shown("toolbar-text-size", 900);
  open(shown, "/article", "Article");
  auto& fonts = shown.root->workspace().siteSettings();
  // The font settings are not among the defaults cleared in SetUp, so the test sets a known scale
  // here and restores it at the end.
  fonts.setGlobalWebFont(WebFontSettings::defaultScale, fonts.font().family);
  ToolbarActionSlot* larger = nullptr;
  ToolbarActionSlot* smaller = nullptr;
  TALVO_WAIT_UNTIL((larger = shown.toolbar().desktopSlot(A::increaseFont)) && larger->isEnabled());
  TALVO_WAIT_UNTIL((smaller = shown.toolbar().desktopSlot(A::decreaseFont)) && smaller->isEnabled());
  ASSERT_TRUE(larger->plainButtonForTesting());
  click(*larger->plainButtonForTesting());
  EXPECT_EQ(fonts.font().scale, WebFontSettings::defaultScale + WebFontSettings::scaleStep);
  // Starts from the scale the button left, so the result is two steps up, which holds only if both
  // use the same step and the same setting.
  ASSERT_TRUE(shown.root->commands().activate(SelectedTabCommand::textLarger));
  EXPECT_EQ(fonts.font().scale, WebFontSettings::defaultScale + 2 * WebFontSettings::scaleStep);
  TALVO_WAIT_UNTIL((smaller = shown.toolbar().desktopSlot(A::decreaseFont)) && smaller->isEnabled());
  click(*smaller->plainButtonForTesting());
  EXPECT_EQ(fonts.font().scale, WebFontSettings::defaultScale + WebFontSettings::scaleStep);
  fonts.setGlobalWebFont(WebFontSettings::defaultScale, fonts.font().family);
}

namespace {

// A widget's accessible text property is the given text.
bool hasAccessibleText(Gtk::Widget& widget, GtkAccessibleProperty property, const std::string& text) {
  // GTK returns null when the property matches and otherwise a newly allocated text with the
  // actual value, which must be freed. Freeing null does nothing.
  char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), property, text.c_str());
  g_free(mismatch);
  return mismatch == nullptr;
}

} // namespace

// A switch's button shows its action's state: the action turned on by name (as a menu or a key
// would) lights the button, and pressing the button turns the action and its setting back.
TEST_F(ToolbarWindowTest, SwitchButtonsShowTheirActionsStateAndTurnIt) {
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, "invertColor,desktop,boldFont,more");
  ShownWindow shown("toolbar-switches", 900);
  open(shown, "/article", "Article");
  auto& commands = shown.root->commands();
  auto& fonts = shown.root->workspace().siteSettings();
  // One switch seen from several sides: isOn reads the state of the command, setting reads the
  // stored preference behind it, and onIcon is the picture for the on state. Without an onIcon
  // just the accessible text is compared.
  struct Case {
    A action;
    const char* name; // the action as a menu item names it
    std::function<bool()> isOn;
    std::function<bool()> setting;
    std::optional<TalvoIconAsset> onIcon;
  };
  const Case cases[] = {
      {A::invertColor, "win.toggle-night-mode",
       [&] { return commands.isToggled(BrowserWindowCommand::toggleNightMode); },
       [] { return NightModeSetting::isEnabled(); }, std::nullopt},
      {A::desktop, "win.toggle-desktop-mode",
       [&] { return commands.isToggled(BrowserWindowCommand::toggleDesktopMode); },
       [] { return UserAgentSettings::storedMode(runtime::UserDefaults::standard()) == UserAgentMode::desktop; },
       TalvoIconAsset::desktopToolbarActive},
      {A::boldFont, "tab.toggle-bold", [&] { return commands.isToggled(SelectedTabCommand::toggleBold); },
       [&] { return fonts.font().boldEnabled; }, TalvoIconAsset::boldFontActive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolbarActionSlot* slot = nullptr;
    TALVO_WAIT_UNTIL((slot = shown.toolbar().desktopSlot(c.action)) && slot->isEnabled());
    auto* dual = slot->dualButton();
    // Some switches are buttons with a second, held action and others are plain. Both are handled
    // as a widget here, but they are pressed differently and expose their state in different
    // accessible properties.
    Gtk::Widget& button = dual ? static_cast<Gtk::Widget&>(*dual) : *slot->plainButtonForTesting();
    const auto looksOn = [&](bool on) {
      const auto text = AppLanguage::localized(on ? "common.on" : "common.off");
      const bool textShows = hasAccessibleText(
          button, dual ? GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT : GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text);
      if (!c.onIcon) return textShows;
      const auto icon = dual ? dual->iconAsset() : slot->plainIcon();
      // The icon must match when the switch should be on and must differ when it should be off, so
      // one comparison covers both.
      return textShows && (icon == *c.onIcon) == on;
    };
    // The starting state is read and not assumed, since the bold setting is not among the defaults
    // cleared in SetUp.
    const bool before = c.isOn();
    EXPECT_EQ(before, c.setting());
    EXPECT_TRUE(looksOn(before));

    // The prefix in the name picks the action group, which is looked up from the root view, just
    // as a menu item would find it.
    ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(shown.root->gobj()), c.name, nullptr));
    EXPECT_EQ(c.isOn(), !before);
    EXPECT_EQ(c.setting(), !before);
    // Command and setting have changed already, but the button follows through the main loop and
    // is awaited.
    TALVO_WAIT_UNTIL(looksOn(!before));

    if (dual)
      tap(*dual);
    else
      click(*slot->plainButtonForTesting());
    TALVO_WAIT_UNTIL(c.isOn() == before);
    EXPECT_EQ(c.setting(), before);
    TALVO_WAIT_UNTIL(looksOn(before));
  }
}

// The more menu's night entry shows the window's switch and turns it.
TEST_F(ToolbarWindowTest, TheMoreMenusNightEntryShowsAndTurnsTheWindowsSwitch) {
  ShownWindow shown("toolbar-night-entry", 900);
  open(shown, "/article", "Article");
  auto& commands = shown.root->commands();
  TalvoMoreMenuView* menu = nullptr;
  // Used twice, because turning the entry closes the menu. It sets menu anew each time, so the old
  // pointer is not used after closing.
  const auto openMenu = [&] {
    ASSERT_TRUE(commands.activate(BrowserWindowCommand::showSettings));
    TALVO_WAIT_UNTIL((menu = shown.root->panels().shown<TalvoMoreMenuView>(BrowserPanel::moreMenu)) != nullptr);
  };
  const auto entryLooksOn = [&](bool on) {
    auto* entry = menu->entry(MoreMenuEntry::night);
    // The entry exposes its switch as the accessible selected state; a null result means that the
    // state matches.
    char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(entry->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, on);
    g_free(mismatch);
    return mismatch == nullptr;
  };
  openMenu();
  ASSERT_FALSE(commands.isToggled(BrowserWindowCommand::toggleNightMode));
  EXPECT_TRUE(entryLooksOn(false));
  // Turned on elsewhere (the toolbar, a key), the open menu follows.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(shown.root->gobj()), "win.toggle-night-mode", nullptr));
  EXPECT_TRUE(NightModeSetting::isEnabled());
  // The menu stays open during the change, so the entry that is already shown must update itself.
  TALVO_WAIT_UNTIL(entryLooksOn(true));
  // The entry turns it off, closing the menu.
  click(*menu->entry(MoreMenuEntry::night));
  TALVO_WAIT_UNTIL(!commands.isToggled(BrowserWindowCommand::toggleNightMode));
  EXPECT_FALSE(NightModeSetting::isEnabled());
  TALVO_WAIT_UNTIL(!shown.root->presentation().isShowing(BrowserPanel::moreMenu));
  // A reopened menu must read the current state and not keep the look it had when it was closed.
  openMenu();
  EXPECT_TRUE(entryLooksOn(false));
}
