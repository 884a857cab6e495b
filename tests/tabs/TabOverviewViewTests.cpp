/*
 * Drives the tab overview through its widgets and checks which configuration closures run, in what
 * order, and which rows are on screen. The fixture supplies a mixed set of tabs and a reader
 * window, and its closures write to one shared list of calls that the tests compare and clear
 * between steps. Tests that look at rows put the view in a presented window and wait, because rows
 * are bound by the main loop after layout. Others use a view without a window, where buttons and
 * state suffice. Free helpers emit gesture and key signals straight on the controllers, so no real
 * pointer or keyboard is involved.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "OverviewFixtures.h"
#include "app/Shortcuts.h"
#include "palvik/Tooltip.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "tabs/TabOverviewView.h"

using namespace overviewtest;
using testsupport::findWidget;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// Each test gets a fresh fixture object, so `calls` starts empty. The closures made here reach it
// through the fixture, which outlives the views that a test body creates.
class TabOverviewViewTest : public EnglishTest {
protected:
  // Tabs 1 (selected) and 2, a home-page tab 3, private tab 4 and reader window 7.
  WindowOverviewConfiguration configuration() {
    WindowOverviewConfiguration result = recording(calls);
    // The access times set the expected order, latest first: tab 1 at 30, the reader at 25, tab 2
    // at 20. Tab 3 has the highest time, 99, but no address, so its absence from the list shows
    // that home pages are left out rather than sorted last.
    result.tabs = {tab(1, "First", "https://first.example/", 30), tab(2, "Second", "https://second.example/", 20),
                   tab(3, "", std::nullopt, 99), privateTab(4, "Secret", "https://secret.example/", 10)};
    result.selectedTabID = uuid(1);
    result.readerWindows = {book(7, "Book", 0, 5, 25)};
    return result;
  }
  std::function<void()> closePanel() {
    return [this] { calls.push_back("closePanel"); };
  }
  // The view in a shown window, as the window's panel host shows it; its rows are bound once it is laid out.
  struct Shown {
    Gtk::Window window;
    TabOverviewView* view;
    Shown(WindowOverviewConfiguration configuration, std::function<void()> closePanel) {
      window.set_default_size(1000, 800);
      view = Gtk::make_managed<TabOverviewView>(std::move(configuration), std::move(closePanel));
      window.set_child(*view);
      window.present();
      // An overview with no entries never shows a row, so waiting for one would run into the
      // timeout; the first half of the condition lets that case through. A timeout is recorded as
      // a failure, but the test goes on.
      EXPECT_TRUE(testsupport::spinUntil([this] { return view->entries().empty() || !shownIDs(*view).empty(); }))
          << "the rows in view are bound";
    }
    // Runs on scope exit, also when a failed ASSERT returns early from the test, so the window
    // does not stay open for the next test.
    ~Shown() { window.destroy(); }
  };
  // The rows shown, top to bottom.
  static std::vector<TabOverviewRow*> shownRows(TabOverviewView& view) {
    // The list's child order need not be the order on screen, and it may hold rows that are
    // unmapped or have no item. Those are filtered out, and the rest are sorted by vertical
    // position so that callers can compare the result with an expected sequence.
    std::vector<TabOverviewRow*> rows;
    auto& list = namedWidget<Gtk::Widget>(view, "tabs.list");
    for (auto* child = list.get_first_child(); child; child = child->get_next_sibling()) {
      auto* row = dynamic_cast<TabOverviewRow*>(child);
      if (row && row->get_mapped() && row->item()) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](TabOverviewRow* a, TabOverviewRow* b) {
      return a->get_allocation().get_y() < b->get_allocation().get_y();
    });
    return rows;
  }
  static std::vector<std::string> shownIDs(TabOverviewView& view) {
    std::vector<std::string> result;
    for (auto* row : shownRows(view)) result.push_back(row->item()->id());
    return result;
  }
  static TabOverviewRow& row(TabOverviewView& view, const std::string& id) {
    // Finds the row by its entry id, as in "tabs.desktop.browser-" followed by the UUID. A row
    // that exists but is scrolled out or kept spare is unmapped, which the expectation reports
    // together with the id.
    auto& found = namedWidget<TabOverviewRow>(view, "tabs.desktop." + id);
    EXPECT_TRUE(found.get_mapped()) << id;
    return found;
  }
  // The prefix keeps a tab and a reader with the same number apart. It is eight characters long,
  // which the many-tabs test counts on when it cuts the number out of an id.
  static std::string browserID(int n) { return "browser-" + uuid(n).uuidString(); }
  static std::string readerID(int n) { return "reader-" + uuid(n).uuidString(); }

  std::vector<std::string> calls;
};

TEST_F(TabOverviewViewTest, EntriesSelectThenCloseThePanelAndCloseButtonsKeepItOpen) {
  Shown shown(configuration(), closePanel());
  TabOverviewView& view = *shown.view;
  EXPECT_FALSE(view.showsPrivateTabs());
  // An ASSERT, because the rest of the test looks these rows up by id. The order follows the
  // access times 30, 25 and 20; the home-page tab and the private tab are missing from the regular
  // section.
  ASSERT_EQ(shownIDs(view), (std::vector<std::string>{browserID(1), readerID(7), browserID(2)}));
  EXPECT_EQ(view.panel().get_name(), "tabs.desktop.overview");
  EXPECT_EQ(namedWidget<Gtk::Label>(row(view, browserID(2)), "tabs.entryTitle").get_text(), "Second");
  EXPECT_EQ(namedWidget<Gtk::Label>(row(view, browserID(2)), "tabs.entrySubtitle").get_text(),
            "https://second.example/");
  EXPECT_TRUE(namedWidget<Gtk::Image>(row(view, browserID(1)), "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(row(view, browserID(2)), "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(row(view, readerID(7)), "tabs.selectionMark").get_visible());

  click(namedButton(row(view, browserID(2)), "tabs.select"));
  // Order matters here: the selection is reported before the panel closes, so the presenter still
  // has its panel when it switches tabs.
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 2", "closePanel"}));
  calls.clear();
  click(namedButton(row(view, readerID(7)), "tabs.select"));
  EXPECT_EQ(calls, (std::vector<std::string>{"selectReader 7", "closePanel"}));

  calls.clear();
  // The recording closures note the request and change nothing, so the rows stay in place and can
  // be used again after their close buttons were clicked. The expected list has no "closePanel",
  // which proves that closing an entry leaves the panel open.
  click(namedButton(row(view, browserID(2)), "tabs.closeEntry"));
  click(namedButton(row(view, readerID(7)), "tabs.closeEntry"));
  row(view, browserID(1)).activateMenuItem("close");
  EXPECT_EQ(calls, (std::vector<std::string>{"closeTab 2", "closeReader 7", "closeTab 1"}));
  calls.clear();
  row(view, browserID(1)).activateMenuItem("open");
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 1", "closePanel"}));
}

TEST_F(TabOverviewViewTest, AReaderInFrontIsMarkedAndSelectingItOnlyClosesThePanel) {
  WindowOverviewConfiguration withReader = configuration();
  // selectedTabID still names tab 1. The reader takes precedence, so the mark has to move to its
  // row and disappear from the tab's.
  withReader.selectedReaderBookID = uuid(7);
  Shown shown(withReader, closePanel());
  TabOverviewView& view = *shown.view;
  EXPECT_TRUE(namedWidget<Gtk::Image>(row(view, readerID(7)), "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(row(view, browserID(1)), "tabs.selectionMark").get_visible());
  row(view, readerID(7)).activateMenuItem("open");
  // No "selectReader 7" comes first: the book is already in front, so there is nothing to switch
  // to.
  EXPECT_EQ(calls, (std::vector<std::string>{"closePanel"}));
}

TEST_F(TabOverviewViewTest, PrivateSectionListsOnlyPrivateTabsAndOpensPrivateTabs) {
  Shown shown(configuration(), closePanel());
  TabOverviewView& view = *shown.view;
  namedWidget<Gtk::ToggleButton>(view, "tabs.private").set_active(true);
  EXPECT_TRUE(view.showsPrivateTabs());
  // The section flag changes at once, but the rows are rebound by the main loop, hence a wait here
  // and a plain check above.
  TALVO_WAIT_UNTIL(shownIDs(view) == std::vector<std::string>{browserID(4)});
  EXPECT_EQ(namedButton(view, "tabs.new").get_label(), "New Private Tab");
  click(namedButton(view, "tabs.new"));

  // Going back checks that the button's label and its action both follow the section, not just the
  // first change.
  namedWidget<Gtk::ToggleButton>(view, "tabs.regular").set_active(true);
  EXPECT_FALSE(view.showsPrivateTabs());
  EXPECT_EQ(namedButton(view, "tabs.new").get_label(), "New Tab");
  click(namedButton(view, "tabs.new"));
  // New tabs leave closing the panel to the presenter.
  EXPECT_EQ(calls, (std::vector<std::string>{"newPrivateTab", "newTab"}));
}

TEST_F(TabOverviewViewTest, OpensInTheSectionOfTheSelectedTab) {
  WindowOverviewConfiguration privateSelected = configuration();
  // Tab 4 is the private one, so the view has to derive its starting section from the selection;
  // nothing in this test switches it.
  privateSelected.selectedTabID = uuid(4);
  Shown shown(privateSelected, closePanel());
  TabOverviewView& view = *shown.view;
  EXPECT_TRUE(view.showsPrivateTabs());
  EXPECT_TRUE(namedWidget<Gtk::ToggleButton>(view, "tabs.private").get_active());
  EXPECT_TRUE(namedWidget<Gtk::Image>(row(view, browserID(4)), "tabs.selectionMark").get_visible());
}

TEST_F(TabOverviewViewTest, EmptySectionsAndTheCloseAllSwitch) {
  struct Case {
    const char* name;
    std::vector<ostrel::BrowserTab> tabs;
    bool closeAllEnabled;
  };
  // The cases separate what is listed from what can be closed. In the third, the regular section
  // is empty while the private one holds a page, and the button must be enabled even though the
  // section on display has no entries.
  const std::vector<Case> cases = {
      {"home page only", {tab(1, "", std::nullopt, 0)}, false},
      {"private tab on the home page", {tab(1, "", std::nullopt, 0), privateTab(2, "", std::nullopt, 0)}, false},
      {"private tab with a page", {tab(1, "", std::nullopt, 0), privateTab(2, "", "https://p.example/", 0)}, true},
  };
  for (const auto& test : cases) {
    WindowOverviewConfiguration empty = recording(calls);
    empty.tabs = test.tabs;
    // Tab 1 is a regular tab, so each case starts in the regular section, whose list is empty
    // because that tab has no page.
    empty.selectedTabID = uuid(1);
    Shown shown(empty, closePanel());
    TabOverviewView& view = *shown.view;
    EXPECT_TRUE(view.entries().empty()) << test.name;
    EXPECT_TRUE(shownIDs(view).empty()) << test.name;
    // An empty regular section is an empty list, with no placeholder.
    EXPECT_FALSE(view.isShowingPrivateEmptyState()) << test.name;
    EXPECT_EQ(namedButton(view, "tabs.closeAll").get_sensitive(), test.closeAllEnabled) << test.name;

    view.setShowsPrivateTabs(true);
    // The expectation is taken from the entries themselves: the first two cases list no private
    // tab and show the empty state, the third lists tab 2 and does not.
    const bool privateListed = !view.entries().empty();
    EXPECT_EQ(view.isShowingPrivateEmptyState(), !privateListed) << test.name;
    view.setShowsPrivateTabs(false);
    EXPECT_FALSE(view.isShowingPrivateEmptyState()) << test.name;
  }
  calls.clear();
  WindowOverviewConfiguration homeOnly = recording(calls);
  homeOnly.tabs = {tab(1, "", std::nullopt, 0)};
  // This view is never put in a window; the new-tab button has to work with no entries and no
  // selected tab.
  TabOverviewView view(homeOnly, closePanel());
  click(namedButton(view, "tabs.new"));
  EXPECT_EQ(calls, (std::vector<std::string>{"newTab"}));
}

TEST_F(TabOverviewViewTest, CloseAllAsksFirstAndOnlyConfirmingClosesEverything) {
  // The closure below is part of the configuration the view is built from, so it cannot name the
  // view yet. It captures this pointer by reference, and the pointer is set right after
  // construction, before any click can run the closure.
  TabOverviewView* shown = nullptr;
  WindowOverviewConfiguration watched = configuration();
  watched.closeAllWindows = [&] {
    // The confirmation is down before the windows close.
    calls.push_back(shown->isShowingCloseAllConfirmation() ? "closeAll while asking" : "closeAllWindows");
  };
  TabOverviewView view(watched, closePanel());
  shown = &view;

  click(namedButton(view, "tabs.closeAll"));
  EXPECT_TRUE(view.isShowingCloseAllConfirmation());
  // While the question is open the panel behind it takes no input, so a second request cannot
  // start from there. Each way out of the question has to make it sensitive again.
  EXPECT_FALSE(view.panel().get_sensitive());
  click(namedButton(view, "tabs.closeAll.cancel"));
  EXPECT_FALSE(view.isShowingCloseAllConfirmation());
  EXPECT_TRUE(view.panel().get_sensitive());
  EXPECT_TRUE(calls.empty());

  // Escape answers the confirmation, not the panel.
  click(namedButton(view, "tabs.closeAll"));
  // The same key closes the panel when no question is open. The empty call list afterwards shows
  // that this press was used up by the confirmation and did not reach closePanel.
  EXPECT_TRUE(activateShortcut(view, "Escape"));
  EXPECT_FALSE(view.isShowingCloseAllConfirmation());
  EXPECT_TRUE(calls.empty());

  click(namedButton(view, "tabs.closeAll"));
  click(namedButton(view, "tabs.closeAll.confirm"));
  // A single entry: confirming does not also ask for the panel to close. The other text, "closeAll
  // while asking", would appear if the closure ran with the confirmation still up.
  EXPECT_EQ(calls, (std::vector<std::string>{"closeAllWindows"}));
  EXPECT_TRUE(view.panel().get_sensitive());
}

// What a click on the layer at (x, y) starts.
void pressLayer(PanelLayer& layer, double x, double y) {
  // The returned model is owned by the caller, as is each item read from it, so both are released
  // below.
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(layer.gobj()));
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    // The signal is emitted by name through variable arguments, which are not converted to the
    // handler's types: the press count must be an int and the coordinates doubles, as the
    // parameters here are.
    if (GTK_IS_GESTURE_CLICK(controller)) g_signal_emit_by_name(controller, "pressed", 1, x, y);
    g_object_unref(controller);
  }
  g_object_unref(controllers);
}

TEST_F(TabOverviewViewTest, EscapeTheCloseButtonAndTheBackdropClosePanel) {
  Gtk::Window window;
  window.set_default_size(1000, 800);
  auto* view = Gtk::make_managed<TabOverviewView>(configuration(), closePanel());
  window.set_child(*view);
  window.present();
  // The press points below are computed from the layer's size, which is zero until the window has
  // laid it out.
  TALVO_WAIT_UNTIL(view->layer().get_width() > 0);

  EXPECT_TRUE(activateShortcut(*view, "Escape"));
  click(namedButton(*view, "tabs.close"));
  EXPECT_EQ(calls, (std::vector<std::string>{"closePanel", "closePanel"}));

  calls.clear();
  const int width = view->layer().get_width(), height = view->layer().get_height();
  // With the layer at 1000 by 800 this is (500, 400), inside the centred panel. It is sent first,
  // so that a wrong close from it would add to the call list checked after the second press.
  pressLayer(view->layer(), width / 2.0, height / 2.0); // on the panel
  pressLayer(view->layer(), 2, 2);                      // on the dimmed area
  TALVO_WAIT_UNTIL(!calls.empty());
  // One entry for two presses: the one on the panel added nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"closePanel"}));
  window.destroy();
}

TEST_F(TabOverviewViewTest, UpdateShowsTheNewStateInPlaceAndKeepsTheSection) {
  TabOverviewView* view = nullptr;
  // Like the window: closing a tab hands the panel the new state at once.
  WindowOverviewConfiguration current = configuration();
  // The closure works on the local `current`, while the view holds its own copy of the
  // configuration. Changes to `current` therefore reach the view through update(), here called
  // while the close button's click is still being handled.
  current.closeTab = [&](const foundation::UUID& id) {
    std::erase_if(current.tabs, [&](const ostrel::BrowserTab& t) { return t.id == id; });
    view->update(current);
  };
  Shown shown(current, closePanel());
  view = shown.view;

  click(namedButton(row(*view, browserID(2)), "tabs.closeEntry"));
  TALVO_WAIT_UNTIL(shownIDs(*view) == (std::vector<std::string>{browserID(1), readerID(7)}));
  EXPECT_EQ(findWidget(*view, "tabs.desktop." + browserID(2)), nullptr);

  // A listed entry shows its new state in its new place.
  current.tabs[0].title = "First, renamed";
  // Tab 2 is gone but index 0 is still tab 1. Its access time drops from 30 to 1, below the
  // reader's 25, so the two entries must swap places.
  current.tabs[0].lastAccessedAt = foundation::Date(1);
  // This id belongs to the tab just closed, so no listed entry matches it and the mark on tab 1
  // has to go.
  current.selectedTabID = uuid(2);
  view->update(current);
  TALVO_WAIT_UNTIL(shownIDs(*view) == (std::vector<std::string>{readerID(7), browserID(1)}));
  auto& first = row(*view, browserID(1));
  EXPECT_EQ(namedWidget<Gtk::Label>(first, "tabs.entryTitle").get_text(), "First, renamed");
  EXPECT_FALSE(namedWidget<Gtk::Image>(first, "tabs.selectionMark").get_visible());
  // The menu must act on the updated entry. Tab 1 is no longer the selected one, so opening it
  // reports a selection and then closes the panel; the last two calls are checked in that order.
  first.activateMenuItem("open");
  EXPECT_EQ(calls.back(), "closePanel");
  EXPECT_EQ(calls.at(calls.size() - 2), "selectTab 1");

  view->setShowsPrivateTabs(true);
  // Access time 50 puts the new tab ahead of private tab 4 at 10. The selection does not name a
  // private tab, so staying in this section shows that update() keeps the user's choice instead of
  // deriving it again.
  current.tabs.push_back(privateTab(5, "Later", "https://later.example/", 50));
  view->update(current);
  EXPECT_TRUE(view->showsPrivateTabs());
  TALVO_WAIT_UNTIL(shownIDs(*view) == (std::vector<std::string>{browserID(5), browserID(4)}));
}

// What the list's key controller does with a key pressed while one of its rows has the keys.
bool pressKey(Gtk::Widget& list, guint key, Gdk::ModifierType state = Gdk::ModifierType(0)) {
  // Receives the signal's return value. Once a controller has handled the key, later ones are
  // skipped but still released, and the result tells the caller whether the list used the key or
  // let it pass.
  gboolean handled = FALSE;
  GListModel* controllers = gtk_widget_observe_controllers(list.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_EVENT_CONTROLLER_KEY(controller) && !handled)
      g_signal_emit_by_name(controller, "key-pressed", key, 0u, static_cast<GdkModifierType>(state), &handled);
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return handled;
}

// A window of hundreds of tabs: a screenful of rows exists, the list is as tall as every entry, scrolling
// and the keys bring any entry's row into view in its place, and each row selects its own tab.
TEST_F(TabOverviewViewTest, ManyTabsAreAllListedInOrderAndSelectTheirOwnTab) {
  constexpr int count = 200;
  WindowOverviewConfiguration many = recording(calls);
  std::vector<std::string> expected;
  for (int n = 1; n <= count; ++n) {
    // The access time falls as the number rises, from 199 for tab 1 to 0 for tab 200, so
    // latest-first order equals numeric order and `expected` can be filled in the same loop.
    many.tabs.push_back(tab(n, "Tab " + std::to_string(n), "https://tab" + std::to_string(n) + ".example/", count - n));
    expected.push_back(browserID(n));
  }
  many.selectedTabID = uuid(1);
  Shown shown(many, closePanel());
  TabOverviewView& view = *shown.view;
  EXPECT_EQ(view.entries().size(), static_cast<std::size_t>(count));
  auto& list = namedWidget<Gtk::Widget>(view, "tabs.list");
  // The vertical adjustment belongs to the scrolled window around the list; its upper bound is the
  // height of the whole content and its page size the height in view.
  auto scroll = dynamic_cast<Gtk::ScrolledWindow*>(list.get_ancestor(GTK_TYPE_SCROLLED_WINDOW))->get_vadjustment();
  TALVO_WAIT_UNTIL(scroll->get_page_size() > 0 && scroll->get_upper() > scroll->get_page_size());
  // Rows exist for what is in view, not for every tab.
  const auto firstScreen = shownIDs(view);
  ASSERT_FALSE(firstScreen.empty());
  // Fewer than 50 rows for 200 tabs. A list that built a row for every entry would fail here.
  EXPECT_LT(firstScreen.size(), static_cast<std::size_t>(count) / 4);
  EXPECT_EQ(firstScreen, std::vector<std::string>(expected.begin(), expected.begin() + firstScreen.size()));
  const double rowHeight = row(view, browserID(1)).get_height();
  // The scroll range must cover entries that have no row yet. This works because the rows share
  // one height, which also lets the test turn an entry's index into a scroll position.
  EXPECT_DOUBLE_EQ(scroll->get_upper(), rowHeight * count);

  // Scrolled as the wheel scrolls it: row 150 shows tab 150, in its place, and selects it.
  scroll->set_value(rowHeight * 149);
  // Rows are rebound after the scroll, so the row for tab 150 may not exist at first. The offset
  // of 149 row heights leaves tabs 1 to 149 above the view and puts tab 150 at its top.
  TALVO_WAIT_UNTIL(findWidget(view, "tabs.desktop." + browserID(150)) &&
                   findWidget(view, "tabs.desktop." + browserID(150))->get_mapped());
  const auto scrolled = shownIDs(view);
  ASSERT_FALSE(scrolled.empty());
  EXPECT_EQ(scrolled.front(), browserID(150));
  // `expected` counts from zero, so index 149 is tab 150 and the rows after it must follow without
  // gaps.
  for (std::size_t i = 0; i < scrolled.size(); ++i) EXPECT_EQ(scrolled[i], expected[149 + i]);
  // Scrolling must reuse rows rather than add to them; one extra is allowed for a row partly in
  // view.
  EXPECT_LE(scrolled.size(), firstScreen.size() + 1);
  click(namedButton(row(view, browserID(150)), "tabs.select"));
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 150", "closePanel"}));

  // The keys walk the whole list, scrolling each entry they reach into view.
  calls.clear();
  scroll->set_value(0);
  TALVO_WAIT_UNTIL(shownIDs(view).front() == browserID(1));
  // The key handling starts from the entry that has the focus, so a button in the first row takes
  // it before any key is sent.
  row(view, browserID(1)).selectButton().grab_focus();
  const auto focusedRow = [&]() -> std::string {
    // A row has a focus child when the focus is on something inside it. The result is empty if the
    // focused entry is not among the mapped rows, so waiting on it also waits for the entry to be
    // scrolled into view.
    for (auto* shownRow : shownRows(view))
      if (gtk_widget_get_focus_child(GTK_WIDGET(shownRow->gobj()))) return shownRow->item()->id();
    return {};
  };
  ASSERT_EQ(focusedRow(), browserID(1));
  EXPECT_TRUE(pressKey(list, GDK_KEY_End));
  TALVO_WAIT_UNTIL(focusedRow() == browserID(count));
  EXPECT_EQ(shownIDs(view).back(), browserID(count));
  EXPECT_TRUE(pressKey(list, GDK_KEY_Up));
  // Up goes from tab 200 to the select button of tab 199, and Tab then moves within that row to
  // its close button. The next Tab crosses to the select button of tab 200.
  EXPECT_TRUE(pressKey(list, GDK_KEY_Tab));
  TALVO_WAIT_UNTIL(focusedRow() == browserID(count - 1));
  EXPECT_TRUE(row(view, browserID(count - 1)).closeButton().has_focus());
  EXPECT_TRUE(pressKey(list, GDK_KEY_Tab));
  EXPECT_TRUE(row(view, browserID(count)).selectButton().has_focus());
  // Past the last entry the keys leave the list.
  EXPECT_TRUE(pressKey(list, GDK_KEY_Tab));
  // The first Tab reaches the last close button and is handled. For this one nothing is left, and
  // the unhandled result lets the focus move on out of the list.
  EXPECT_FALSE(pressKey(list, GDK_KEY_Tab));
  EXPECT_TRUE(pressKey(list, GDK_KEY_Home));
  TALVO_WAIT_UNTIL(focusedRow() == browserID(1) && shownIDs(view).front() == browserID(1));
  // The focus was on a close button before Home and is on one after it: jumping between entries
  // keeps the column.
  EXPECT_TRUE(row(view, browserID(1)).closeButton().has_focus());
  EXPECT_TRUE(pressKey(list, GDK_KEY_Page_Down));
  // How far Page Down goes depends on the height in view, so the test accepts any entry but the
  // first and reads below which one it was.
  TALVO_WAIT_UNTIL(focusedRow() != browserID(1) && !focusedRow().empty());
  // Shift with Tab arrives as this key value. It steps back from the close button to the select
  // button of the same row, which the click below relies on.
  EXPECT_TRUE(pressKey(list, GDK_KEY_ISO_Left_Tab, Gdk::ModifierType::SHIFT_MASK));
  const auto reached = focusedRow();
  // Clicks whatever has the focus instead of looking a button up, so the call recorded shows that
  // focus and row belong to the same entry.
  click(*dynamic_cast<Gtk::Button*>(shown.window.get_focus()));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"selectTab " + std::to_string(std::stoi(reached.substr(24 + 8))), "closePanel"}));

  // The selection moves: the mark on the new one, in the new order.
  many.selectedTabID = uuid(count);
  // 201 is above tab 1's 199, so the last tab becomes the first entry, and the mark and the order
  // change in one update.
  many.tabs.back().lastAccessedAt = foundation::Date(count + 1);
  view.update(many);
  // The list is still scrolled to where the keys left it, so it goes back to the top, where both
  // rows checked below are in view.
  scroll->set_value(0);
  TALVO_WAIT_UNTIL(!shownIDs(view).empty() && shownIDs(view).front() == browserID(count));
  EXPECT_TRUE(namedWidget<Gtk::Image>(row(view, browserID(count)), "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(row(view, browserID(1)), "tabs.selectionMark").get_visible());
  EXPECT_EQ(view.entries().size(), static_cast<std::size_t>(count));
}

// What a press of `button` on the widget at (x, y) starts.
void pressGesture(Gtk::Widget& widget, guint button, double x, double y) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    // Unlike pressLayer, this picks the gesture set to exactly this button, so a secondary press
    // does not also start what a primary click would. A gesture that accepts any button reports 0
    // and is not matched.
    if (GTK_IS_GESTURE_CLICK(controller) && gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)) == button)
      g_signal_emit_by_name(controller, "pressed", 1, x, y);
    g_object_unref(controller);
  }
  g_object_unref(controllers);
}

Gtk::Popover* popoverOf(Gtk::Widget& widget) {
  // A popover is a direct child of the widget it is attached to, so there is no need to search
  // deeper. Null means that none is attached yet, which the caller polls for.
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (auto* popover = dynamic_cast<Gtk::Popover*>(child)) return popover;
  return nullptr;
}

TEST_F(TabOverviewViewTest, ThePresenterMayDropThePanelFromItsOwnActions) {
  Gtk::Window window;
  window.set_default_size(1000, 800);
  window.present();
  TabOverviewView* view = nullptr;
  // Stands for a presenter that destroys the panel as soon as it is asked to close. The view is
  // taken out of the window before it is deleted, and the pointer is cleared so that the test can
  // tell that this ran.
  auto drop = [&] {
    window.unset_child();
    delete view;
    view = nullptr;
    calls.push_back("dropped");
  };
  for (const std::string trigger : {"select", "select after the menu", "escape"}) {
    // Created with plain new instead of make_managed, because the closure above deletes it. The
    // window stays and gets a new view for each trigger.
    view = new TabOverviewView(configuration(), drop);
    window.set_child(*view);
    // Escape needs no row, so that case does not wait for the list and also covers a view dropped
    // soon after it was attached.
    if (trigger != "escape") {
      TALVO_WAIT_UNTIL(findWidget(*view, "tabs.desktop." + browserID(2)) &&
                       findWidget(*view, "tabs.desktop." + browserID(2))->get_mapped());
      auto& chosen = row(*view, browserID(2));
      if (trigger == "select after the menu") {
        // A secondary click shows the row's menu, which a click elsewhere dismisses.
        pressGesture(chosen, GDK_BUTTON_SECONDARY, 20, 20);
        Gtk::Popover* menu = nullptr;
        // The assignment is part of the condition, so the lookup is repeated until the popover
        // exists and is mapped; `menu` then points to it for the lines below.
        TALVO_WAIT_UNTIL((menu = popoverOf(chosen)) && menu->get_mapped());
        menu->popdown();
        // The menu has to be down before the click, so that the view is deleted after a menu was
        // used but not while one is open.
        TALVO_WAIT_UNTIL(!menu->get_mapped());
      }
      click(namedButton(chosen, "tabs.select"));
    } else {
      EXPECT_TRUE(activateShortcut(*view, "Escape"));
    }
    // Checked with no wait: the view is deleted inside the click or key handling itself, which is
    // the case that its code has to survive.
    EXPECT_EQ(view, nullptr) << trigger;
    // Work the view left queued comes due after it is gone, so it is run here, within the same
    // round, where a failure names its trigger.
    EXPECT_TRUE(testsupport::runQueuedWork()) << trigger;
  }
  // Both select rounds report the tab before the drop; Escape selects nothing and leaves a single
  // "dropped".
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 2", "dropped", "selectTab 2", "dropped", "dropped"}));
  EXPECT_TRUE(testsupport::runQueuedWork());
  window.destroy();
}

TEST_F(TabOverviewViewTest, AChangedAppLanguageRetitlesThePanelAndItsEntries) {
  Shown shown(configuration(), closePanel());
  TabOverviewView& view = *shown.view;
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "tabs.heading").get_text(), "Windows");
  // Nothing calls update() here: the view has to notice the changed setting itself. The heading
  // and the button are checked at once.
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "tabs.heading").get_text(), "窗口");
  EXPECT_EQ(namedButton(view, "tabs.new").get_label(), "新建标签页");
  // The rows may follow later than the heading, so their text is waited for. The row is looked up
  // anew on each try, as it could be replaced while the list refreshes.
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Label>(row(view, readerID(7)), "tabs.entrySubtitle").get_text() ==
                   "阅读器窗口 · Book");
  EXPECT_EQ(palvik::tooltipText(namedButton(row(view, readerID(7)), "tabs.closeEntry")), "关闭");
  // Switching back shows that the view goes on following the setting after the first change.
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "en");
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Label>(row(view, readerID(7)), "tabs.entrySubtitle").get_text() ==
                   "Reader window · Book");
}

} // namespace
