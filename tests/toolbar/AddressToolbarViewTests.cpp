#include <gtest/gtest.h>

#include "app/Shortcuts.h"
#include "chrome/addresstoolbar/AddressToolbar.h"
#include "chrome/addresstoolbar/TalvoToolbarConfigurationView.h"
#include "language/AppLanguage.h"
#include "support/FindWidget.h"
#include "support/PaintedFrame.h"
#include "support/ShownWebPage.h"
#include "support/WindowCommandStandIn.h"
#include "support/XdotoolClick.h"

namespace {

using A = TalvoToolbarAction;
using std::chrono::milliseconds;

// Eighty paragraphs make the page taller than one screen, which the test that pages down from "1/"
// to "2/" depends on.
std::string article() {
  std::string body = "<title>Article</title><article>";
  for (int i = 0; i < 80; ++i)
    body += "<p>Paragraph " + std::to_string(i) + " of a long article that fills many screens of text.</p>";
  return body + "</article>";
}

// A toolbar in a window of its own over a page shown in another.
struct ToolbarTest : ::testing::Test {
  pagetest::LoopbackServer server;
  std::unique_ptr<pagetest::ShownPage> shown;
  std::unique_ptr<Gtk::Window> window;
  // The window owns the toolbar once it is set as its child, so this pointer is dangling after
  // window is reset.
  AddressToolbar* toolbar = nullptr;
  std::vector<std::string> calls;

  void SetUp() override {
    server.handle("/article", pagetest::LoopbackResponse::html(article()));
    auto slow = pagetest::LoopbackResponse::html("<p>slow</p>");
    // A held response is not sent until release is called, which keeps the load running while a
    // test looks at its progress.
    slow.held = true;
    server.handle("/slow", slow);
    shown = std::make_unique<pagetest::ShownPage>();
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(600, 80);
    toolbar = Gtk::make_managed<AddressToolbar>();
    window->set_child(*toolbar);
    window->present();
  }
  // The toolbar is first given no page and an empty host while it and the page both still exist.
  // Then the window goes, taking the toolbar with it, and the page last. Calling update after
  // window.reset() would use a destroyed widget.
  void TearDown() override {
    toolbar->update(nullptr, {}, {});
    window.reset();
    shown.reset();
  }

  // The closure keeps its own copy of the name but points back to the fixture, so it may run only
  // while the test object lives.
  std::function<void()> record(std::string name) {
    return [this, name] { calls.push_back(name); };
  }
  // The window's toolbar actions, each recording its name.
  AddressToolbarHost actions() {
    using C = AddressToolbarCommand;
    using W = BrowserWindowCommand;
    using T = SelectedTabCommand;
    AddressToolbarHost a;
    // The recorded names are the log's own and can differ from the command: showSettings is logged
    // as "showMore" and focusAddress as "beginAddressInput". No action for going home is supplied,
    // and a later test relies on that slot being off.
    a.commands.window = testsupport::windowCommandStandIn({
        {W::focusAddress, record("beginAddressInput")},
        {W::showDownloads, record("showDownloads")},
        {W::showTabs, record("showTabs")},
        {W::showSettings, record("showMore")},
        {W::showSiteControls, record("showSiteControls")},
    });
    a.commands.tab = testsupport::tabCommandStandIn(
        {
            {T::goBack, record("goBack")},
            {T::reload, record("reload")},
        },
        [this](DesktopPageTool tool) {
          // Other page tools leave no trace in calls, so an unexpected one would not fail a test
          // here.
          if (tool == DesktopPageTool::ai) calls.push_back("showPageAI");
        });
    a.commands.own = testsupport::commandStandIn<C>(
        {
            {C::showRecentHistory, record("showRecentHistory")},
            {C::togglePrivateBrowsing, record("togglePrivateBrowsing")},
            {C::toggleTouchPaging, record("toggleTouchPaging")},
            {C::showTouchPagingSettings, record("showTouchPagingSettings")},
        },
        addressToolbarCommands);
    return a;
  }
  // Defaults that tests change before calling update: three tabs and an https address, which is
  // what makes the padlock appear.
  AddressToolbarValues values(TalvoToolbarActionList list) {
    AddressToolbarValues v;
    v.actions = std::move(list);
    v.tabCount = 3;
    v.addressText = "https://example.com/";
    return v;
  }
};

} // namespace

TEST_F(ToolbarTest, PageChangesRedrawSlotsInPlace) {
  TalvoToolbarActionList everything;
  for (const auto action : allTalvoToolbarActions())
    if (action != A::savePage) everything.push_back(action);
  // All slots are built once here. The count is checked again at the end, so everything between
  // has to redraw existing slots, and slot pointers taken on the way stay usable.
  toolbar->update(shown->page.get(), values(everything), actions());
  ASSERT_EQ(toolbar->slotBuilds(), 1);
  // The row either overflows the window or has not been laid out yet, in which case its width is
  // still 0.
  EXPECT_TRUE(toolbar->scrolls() || toolbar->row().rowWidth() == 0);

  // A slow load shows the line and the stop icon; its end hides the line.
  const int before = shown->loads->finished;
  // The count of finished loads was read before this call, so waitForNextLoad can tell this load's
  // end from earlier ones.
  shown->page->load(pagetest::url(server.url("/slow")));
  TALVO_WAIT_UNTIL(toolbar->showsProgress());
  EXPECT_GE(toolbar->progressFraction(), 0.04);
  EXPECT_LE(toolbar->progressFraction(), 0.99);
  EXPECT_EQ(toolbar->slot(A::refresh)->dualButton()->iconAsset(), TalvoIconAsset::stop);
  // The request has to reach the server before release, so that there is a held answer to let go.
  TALVO_WAIT_UNTIL(server.requestCount("/slow") > 0);
  server.release("/slow");
  ASSERT_TRUE(shown->waitForNextLoad(before));
  EXPECT_FALSE(toolbar->showsProgress());
  EXPECT_EQ(toolbar->slot(A::refresh)->dualButton()->iconAsset(), TalvoIconAsset::refresh);

  // The page reports where the viewport stands; paging down moves it on.
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  auto* info = toolbar->slot(A::pageInfo)->pageInfoLabelForTesting();
  // Only the part before the slash is checked, since the total depends on how the text is laid
  // out.
  TALVO_WAIT_UNTIL(info->get_text().raw().starts_with("1/"));
  auto* pageDown = toolbar->slot(A::pageDown)->dualButton();
  ASSERT_TRUE(pageDown->get_sensitive());
  // A press of 100 ms counts as a tap. The times are arguments, so the test does not wait for
  // them.
  pageDown->pressBegan(milliseconds(1000), 10, 10);
  pageDown->pressEnded(milliseconds(1100));
  TALVO_WAIT_UNTIL(info->get_text().raw().starts_with("2/"));
  EXPECT_EQ(toolbar->slotBuilds(), 1);
}

TEST_F(ToolbarTest, SlotsFollowTheValuesAndLeaveEmptyClosuresDisabled) {
  auto list = TalvoToolbarActionList{A::address, A::downloads, A::tabs, A::touch, A::home, A::more};
  auto v = values(list);
  v.hasDownloadChanges = true;
  v.isInternalHomePage = true;
  v.tabCount = 150;
  toolbar->update(nullptr, v, actions());
  EXPECT_TRUE(toolbar->slot(A::downloads)->showsBadge());
  EXPECT_TRUE(toolbar->slot(A::downloads)->isEnabled());
  // Counts above 99 are shown as 99 with the flag set, so 150 gives "99" and true. Further down,
  // -3 is raised to "0" with the flag clear.
  EXPECT_EQ(toolbar->slot(A::tabs)->dualButton()->tabCountIcon().text(), (ToolbarTabCountText{"99", true}));
  EXPECT_FALSE(toolbar->slot(A::touch)->isEnabled()); // the home page
  EXPECT_FALSE(toolbar->slot(A::home)->isEnabled());  // no goHome closure given
  EXPECT_TRUE(toolbar->slot(A::more)->isEnabled());

  v.hasDownloadChanges = false;
  v.tabCount = -3;
  toolbar->update(nullptr, v, actions());
  EXPECT_FALSE(toolbar->slot(A::downloads)->showsBadge());
  EXPECT_EQ(toolbar->slot(A::tabs)->dualButton()->tabCountIcon().text(), (ToolbarTabCountText{"0", false}));
  // The second update has the same list of actions, so the slots were kept and only their contents
  // changed.
  EXPECT_EQ(toolbar->slotBuilds(), 1);

  // Tap versus a held press on the tabs button; a disabled button ignores both.
  auto* tabs = toolbar->slot(A::tabs)->dualButton();
  // 300 ms is a tap and shows the tabs; the 600 ms press that follows is a hold and runs the other
  // action.
  tabs->pressBegan(milliseconds(0), 5, 5);
  tabs->pressEnded(milliseconds(300));
  tabs->pressBegan(milliseconds(1000), 5, 5);
  tabs->pressEnded(milliseconds(1600));
  EXPECT_EQ(calls, (std::vector<std::string>{"showTabs", "togglePrivateBrowsing"}));
  calls.clear();
  auto* touch = toolbar->slot(A::touch)->dualButton();
  // At 700 ms this would be a hold, but the slot is disabled on the home page and neither action
  // runs.
  touch->pressBegan(milliseconds(0), 5, 5);
  touch->pressEnded(milliseconds(700));
  EXPECT_TRUE(calls.empty());

  // Off the home page with an address the touch slot works and shows its state.
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  v.isInternalHomePage = false;
  v.isTouchPagingEnabled = true;
  // The list is unchanged, so the touch pointer taken before this update still refers to the
  // slot's button.
  toolbar->update(shown->page.get(), v, actions());
  ASSERT_TRUE(toolbar->slot(A::touch)->isEnabled());
  EXPECT_EQ(touch->iconAsset(), TalvoIconAsset::touchEnabled);
  touch->pressBegan(milliseconds(0), 5, 5);
  touch->pressEnded(milliseconds(100));
  touch->pressBegan(milliseconds(1000), 5, 5);
  // Held for 550 ms, which opens the settings instead of toggling.
  touch->pressEnded(milliseconds(1550));
  EXPECT_EQ(calls, (std::vector<std::string>{"toggleTouchPaging", "showTouchPagingSettings"}));
}

// Back looks enabled only with somewhere to go back to: the page's history, or
// the bookshelf or book it leaves.
TEST_F(ToolbarTest, BackIsEnabledOnlyWithSomewhereToGoBack) {
  server.handle("/first", pagetest::LoopbackResponse::html("<title>First</title>"));
  auto v = values({A::back, A::forward, A::more});
  toolbar->update(shown->page.get(), v, actions());
  EXPECT_FALSE(toolbar->slot(A::back)->isEnabled()) << "a page that has been nowhere yet";
  ASSERT_TRUE(shown->loadAndWait(server.url("/first")));
  EXPECT_FALSE(toolbar->slot(A::back)->isEnabled()) << "the page's first address";
  ASSERT_TRUE(shown->loadAndWait(server.url("/article")));
  // No update call follows the second load: the slot picks up the page's history by itself, a
  // little later, hence the wait.
  TALVO_WAIT_UNTIL(toolbar->slot(A::back)->isEnabled());

  // The page still has history to go back to, yet the home page lying over it turns Back off.
  v.isInternalHomePage = true;
  toolbar->update(shown->page.get(), v, actions());
  EXPECT_FALSE(toolbar->slot(A::back)->isEnabled()) << "the home page shown over the tab";
  v.canLeaveWithBack = true;
  // canLeaveWithBack is enough on its own: there is no page, and isInternalHomePage is still true.
  toolbar->update(nullptr, v, actions());
  EXPECT_TRUE(toolbar->slot(A::back)->isEnabled()) << "Back leaves the bookshelf";
}

// A slot runs the window's action by name and is off while the action is.
TEST_F(ToolbarTest, SlotsFollowTheEnabledStateOfTheWindowsActions) {
  auto v = values({A::address, A::downloads, A::more});
  auto a = actions();
  toolbar->update(nullptr, v, a);
  auto* downloads = toolbar->slot(A::downloads)->plainButtonForTesting();
  ASSERT_TRUE(toolbar->slot(A::downloads)->isEnabled());
  click(*downloads);
  EXPECT_EQ(calls, std::vector<std::string>{"showDownloads"});
  calls.clear();

  // The action is switched off in the same host that is passed again below, so the values are
  // identical and only the action's state differs.
  testsupport::setStandInEnabled(a.commands.window, browserWindowCommands.name(BrowserWindowCommand::showDownloads),
                                 false);
  toolbar->update(nullptr, v, a);
  EXPECT_FALSE(toolbar->slot(A::downloads)->isEnabled());
  EXPECT_FALSE(downloads->get_sensitive());
  click(*downloads);
  EXPECT_TRUE(calls.empty());
}

namespace {

// Records what the capsule's swipe reports; the offsets on the way are left out.
class SwipeLog : public AddressToolbarOwner {
public:
  std::vector<std::string> swipes;
  void downloadAnchorChanged(double) override {}
  bool beginAddressSwipe(bool next) override {
    swipes.push_back(next ? "begin:next" : "begin:previous");
    return true;
  }
  void updateAddressSwipe(double) override {}
  // The end reports whether the swipe was committed or fell back; the change of tab is reported
  // separately afterwards.
  void endAddressSwipe(bool committed) override { swipes.push_back(committed ? "end:committed" : "end:back"); }
  void finishAddressSwipe(bool next) override { swipes.push_back(next ? "showNext" : "showPrevious"); }
};

} // namespace

TEST_F(ToolbarTest, CapsuleSwipesTapsAndShowsThePadlockOnlyForHttps) {
  // This local hides the fixture's Gtk::Window member of the same name for the rest of the test.
  SwipeLog window;
  auto& swipes = window.swipes;
  auto a = actions();
  a.owner = &window;
  auto v = values({A::address, A::more});
  // Only a next tab is described, so the drag below goes left, towards it.
  v.canSwipeTabs = true;
  v.nextTabPreview = AddressToolbarTabPreview{"http://second.example/", false, true};
  toolbar->update(nullptr, v, a);
  auto* capsule = toolbar->slot(A::address)->capsule();
  ASSERT_TRUE(capsule);
  // The capsule has no size until the window is laid out, so the drag waits for that.
  TALVO_WAIT_UNTIL(capsule->get_width() > 0);
  // The label shows only the host, without scheme or trailing slash.
  EXPECT_EQ(capsule->addressLabelForTesting().get_text().raw(), "example.com");
  EXPECT_TRUE(capsule->showsSecureIcon());

  click(capsule->addressButtonForTesting());
  EXPECT_EQ(calls, std::vector<std::string>{"beginAddressInput"});
  calls.clear();

  capsule->dragBegan();
  // The first value is the total distance since the drag began, not a step: after -40 and -90 the
  // offset is -90, not -130.
  capsule->dragChanged(-40, 2);
  capsule->dragChanged(-90, 2);
  EXPECT_EQ(capsule->capsuleOffset(), -90);
  capsule->dragEnded();
  // A click right after the drag does not open the address input.
  click(capsule->addressButtonForTesting());
  // "showNext" arrives only after the drag has ended, so the test waits for the third entry before
  // comparing.
  TALVO_WAIT_UNTIL(swipes.size() == 3);
  EXPECT_EQ(swipes, (std::vector<std::string>{"begin:next", "end:committed", "showNext"}));
  EXPECT_EQ(capsule->capsuleOffset(), 0);
  EXPECT_TRUE(calls.empty());
  // The drag blocks taps only for a while, and the block lifts without another event.
  TALVO_WAIT_UNTIL(!capsule->swipe().suppressesTap());

  v.addressText = "http://plain.example/";
  toolbar->update(nullptr, v, a);
  EXPECT_FALSE(capsule->showsSecureIcon());
  // The home page's address is never shown as text; the search hint stands in for it.
  v.addressText = "about:talvo-home";
  toolbar->update(nullptr, v, a);
  EXPECT_EQ(capsule->addressLabelForTesting().get_text().raw(), AppLanguage::localized("toolbar.searchHint"));
}

TEST_F(ToolbarTest, PageInformationAnswersOnlyAHeldPress) {
  toolbar->update(nullptr, values({A::pageInfo, A::more}), actions());
  auto* slot = toolbar->slot(A::pageInfo);
  // Three presses: 200 ms is too short, 600 ms is long enough but moves 25 units sideways and is
  // dropped, and exactly 500 ms without movement counts as held.
  slot->pageInfoPressBegan(milliseconds(0), 5, 5);
  slot->pageInfoPressEnded(milliseconds(200));
  slot->pageInfoPressBegan(milliseconds(1000), 5, 5);
  slot->pageInfoPressMoved(30, 5);
  slot->pageInfoPressEnded(milliseconds(1600));
  EXPECT_TRUE(calls.empty());
  slot->pageInfoPressBegan(milliseconds(2000), 5, 5);
  slot->pageInfoPressEnded(milliseconds(2500));
  EXPECT_EQ(calls, std::vector<std::string>{"showPageAI"});
}

namespace {

struct Editor {
  // Empty until the view saves, which lets a test tell "never saved" from "saved an empty list".
  std::optional<TalvoToolbarActionList> saved;
  int dismissed = 0;
  std::unique_ptr<Gtk::Window> window = std::make_unique<Gtk::Window>();
  TalvoToolbarConfigurationView* view = nullptr;

  // Both callbacks capture this, so an Editor must stay where it was built; a moved one would
  // still write to the old object. The window owns the view, which therefore lives as long as the
  // Editor.
  Editor(TalvoToolbarActionList actions, int width) {
    // The display is the suite's own: the pointer rests off the window unless a test moves it, so no
    // crossing the test did not make reaches the grid.
    EXPECT_TRUE(testsupport::xdotool({"mousemove", "1279", "1023"}));
    view = Gtk::make_managed<TalvoToolbarConfigurationView>(
        std::move(actions), [this](const TalvoToolbarActionList& list) { saved = list; }, [this] { ++dismissed; });
    window->set_default_size(width, 700);
    window->set_child(*view);
    window->present();
  }
};

} // namespace

TEST(ToolbarEditor, AddRemoveDragAndDone) {
  // 699 is one below the width at which the wide form starts.
  Editor editor({A::address, A::downloads, A::tabs, A::more}, 699);
  auto& view = *editor.view;
  TALVO_WAIT_UNTIL(view.get_width() == 699);
  // The form can change shortly after the width does, so a wrong switch gets time to show before
  // the check.
  testsupport::spinFor(milliseconds(100));
  EXPECT_FALSE(view.isWideForm());

  // The grid offers what is not yet in the toolbar. Tabs is missing because it is already there,
  // while savePage is not in the toolbar and still not offered.
  ASSERT_TRUE(view.tile(A::home));
  EXPECT_FALSE(view.tile(A::savePage));
  EXPECT_FALSE(view.tile(A::tabs));
  // Wherever the display's pointer rests, these clicks come from elsewhere: the grid is remade at once.
  view.pointerOverGrid(false);
  click(*view.tile(A::home));
  // The new action is placed among the others rather than at the end: home lands between downloads
  // and tabs.
  EXPECT_EQ(view.actions(), (TalvoToolbarActionList{A::address, A::downloads, A::home, A::tabs, A::more}));
  EXPECT_FALSE(view.tile(A::home));
  EXPECT_EQ(view.highlightedAction(), A::home);
  // Removed again within the second, its tile comes back dimmed.
  click(*view.previewCell(A::home));
  ASSERT_TRUE(view.tile(A::home));
  EXPECT_NEAR(view.tile(A::home)->get_opacity(), TalvoToolbarConfigurationView::highlightOpacity, 0.01);
  // The highlight runs out by itself, and the tile then returns to full opacity.
  TALVO_WAIT_UNTIL(!view.highlightedAction());
  EXPECT_EQ(view.tile(A::home)->get_opacity(), 1.0);

  EXPECT_FALSE(view.previewCell(A::more)->get_sensitive());
  // Calling remove directly bypasses the insensitive cell, and the view still keeps the action in
  // last place.
  view.remove(A::more);
  EXPECT_EQ(view.actions().back(), A::more);

  // The dragged action takes the target's position and the rest close up: address moves from first
  // to third, just after tabs.
  view.dragBegan(A::address);
  view.dragEntered(A::tabs);
  EXPECT_TRUE(view.dropPerformed(A::tabs));
  EXPECT_FALSE(view.draggedAction());
  EXPECT_EQ(view.actions(), (TalvoToolbarActionList{A::downloads, A::tabs, A::address, A::more}));

  // The dismiss callback only counts here, so the view survives Cancel and Done can be tried on
  // the same one. Cancel dismisses without saving; Done does both.
  click(view.cancelButton());
  EXPECT_EQ(editor.dismissed, 1);
  EXPECT_FALSE(editor.saved);
  click(view.doneButton());
  EXPECT_EQ(editor.saved, (TalvoToolbarActionList{A::downloads, A::tabs, A::address, A::more}));
  EXPECT_EQ(editor.dismissed, 2);
}

// Quick clicks on the grid: each lands on the tile that was under the pointer,
// for the grid keeps its places until the pointer leaves it. The pointer is the
// display's own, moved and clicked through the X server as a hand would.
TEST(ToolbarEditor, TheGridKeepsItsPlacesUnderThePointer) {
  Editor editor({A::address, A::more}, 699);
  auto& view = *editor.view;
  TALVO_WAIT_UNTIL(view.get_width() == 699);
  // The pointer is aimed at places on the display, so the window has to be painted before tiles
  // are measured and clicked.
  testsupport::waitForPaintedFrame(*editor.window);
  auto* grid = testsupport::findWidget(view, "toolbar.availableGrid");
  ASSERT_NE(grid, nullptr);
  auto* home = view.tile(A::home);
  auto* forward = view.tile(A::forward);
  ASSERT_TRUE(home && forward);
  graphene_rect_t forwardBefore;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(forward->gobj()), GTK_WIDGET(grid->gobj()), &forwardBefore));

  ASSERT_TRUE(testsupport::clickOn(*home));
  TALVO_WAIT_UNTIL(view.actions().size() == 3);
  // Comparing pointers shows that the tile is the same widget, not a new one in the same place. It
  // is only made insensitive, which also keeps a second click from adding it twice.
  EXPECT_EQ(view.tile(A::home), home) << "the added tile stays in its place";
  EXPECT_FALSE(home->get_sensitive());
  EXPECT_EQ(view.tile(A::forward), forward);
  testsupport::waitForPaintedFrame(*editor.window);
  graphene_rect_t forwardAfter;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(forward->gobj()), GTK_WIDGET(grid->gobj()), &forwardAfter));
  // Measured relative to the grid, so any shift of the tiles would show here, whatever the rest of
  // the view does.
  EXPECT_EQ(forwardAfter.origin.x, forwardBefore.origin.x);
  EXPECT_EQ(forwardAfter.origin.y, forwardBefore.origin.y);
  ASSERT_TRUE(testsupport::clickOn(*forward));
  TALVO_WAIT_UNTIL(view.actions().size() == 4);
  // Forward comes before home although home was clicked first, so the order of clicks does not set
  // the position.
  EXPECT_EQ(view.actions(), (TalvoToolbarActionList{A::address, A::forward, A::home, A::more}));

  // Once the pointer has left, the grid shows only what can still be added.
  auto* preview = testsupport::findWidget(view, "toolbar.preview");
  ASSERT_NE(preview, nullptr);
  // Moving onto the preview takes the pointer off the grid, which then drops the added tiles. The
  // home and forward pointers are not used beyond this point.
  ASSERT_TRUE(testsupport::movePointerOnto(*preview));
  TALVO_WAIT_UNTIL(!view.tile(A::home));
  EXPECT_FALSE(view.tile(A::forward));
  ASSERT_TRUE(view.tile(A::back));
}

// 700 is the first width that gets the wide form; the 699 case is checked above. The form is
// awaited separately because it may follow the width with a delay.
TEST(ToolbarEditor, WideFormFromSevenHundred) {
  Editor editor({A::more}, 700);
  TALVO_WAIT_UNTIL(editor.view->get_width() == 700);
  TALVO_WAIT_UNTIL(editor.view->isWideForm());
}
