#include <gtest/gtest.h>

#include <gtkmm.h>

#include "OverviewFixtures.h"
#include "app/Shortcuts.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "tabs/TabOverviewView.h"

using namespace overviewtest;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

class TabOverviewViewTest : public EnglishTest {
protected:
  // Tabs 1 (selected) and 2, a home-page tab 3, private tab 4 and reader window 7.
  WindowOverviewConfiguration configuration() {
    WindowOverviewConfiguration result = recording(calls);
    result.tabs = {tab(1, "First", "https://first.example/", 30), tab(2, "Second", "https://second.example/", 20),
                   tab(3, "", std::nullopt, 99), privateTab(4, "Secret", "https://secret.example/", 10)};
    result.selectedTabID = uuid(1);
    result.readerWindows = {book(7, "Book", 0, 5, 25)};
    return result;
  }
  std::function<void()> closePanel() {
    return [this] { calls.push_back("closePanel"); };
  }
  static std::vector<std::string> shownIDs(TabOverviewView& view) {
    std::vector<std::string> result;
    for (auto* row : view.rows()) result.push_back(row->item().id());
    return result;
  }
  static std::string browserID(int n) { return "browser-" + uuid(n).uuidString(); }
  static std::string readerID(int n) { return "reader-" + uuid(n).uuidString(); }

  std::vector<std::string> calls;
};

TEST_F(TabOverviewViewTest, EntriesSelectThenCloseThePanelAndCloseButtonsKeepItOpen) {
  TabOverviewView view(configuration(), closePanel());
  EXPECT_FALSE(view.showsPrivateTabs());
  ASSERT_EQ(shownIDs(view), (std::vector<std::string>{browserID(1), readerID(7), browserID(2)}));
  EXPECT_EQ(view.panel().get_name(), "tabs.desktop.overview");
  EXPECT_EQ(std::string(view.row(browserID(2))->get_name()), "tabs.desktop." + browserID(2));
  EXPECT_EQ(view.row(browserID(2))->titleLabel().get_text(), "Second");
  EXPECT_EQ(namedWidget<Gtk::Label>(*view.row(browserID(2)), "tabs.entrySubtitle").get_text(),
            "https://second.example/");
  EXPECT_TRUE(namedWidget<Gtk::Image>(*view.row(browserID(1)), "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(*view.row(browserID(2)), "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(*view.row(readerID(7)), "tabs.selectionMark").get_visible());

  click(namedButton(*view.row(browserID(2)), "tabs.select"));
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 2", "closePanel"}));
  calls.clear();
  click(namedButton(*view.row(readerID(7)), "tabs.select"));
  EXPECT_EQ(calls, (std::vector<std::string>{"selectReader 7", "closePanel"}));

  calls.clear();
  click(namedButton(*view.row(browserID(2)), "tabs.closeEntry"));
  click(namedButton(*view.row(readerID(7)), "tabs.closeEntry"));
  view.row(browserID(1))->activateMenuItem("close");
  EXPECT_EQ(calls, (std::vector<std::string>{"closeTab 2", "closeReader 7", "closeTab 1"}));
  calls.clear();
  view.row(browserID(1))->activateMenuItem("open");
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 1", "closePanel"}));
}

TEST_F(TabOverviewViewTest, AReaderInFrontIsMarkedAndSelectingItOnlyClosesThePanel) {
  WindowOverviewConfiguration withReader = configuration();
  withReader.selectedReaderBookID = uuid(7);
  TabOverviewView view(withReader, closePanel());
  EXPECT_TRUE(namedWidget<Gtk::Image>(*view.row(readerID(7)), "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(*view.row(browserID(1)), "tabs.selectionMark").get_visible());
  view.row(readerID(7))->activateMenuItem("open");
  EXPECT_EQ(calls, (std::vector<std::string>{"closePanel"}));
}

TEST_F(TabOverviewViewTest, PrivateSectionListsOnlyPrivateTabsAndOpensPrivateTabs) {
  TabOverviewView view(configuration(), closePanel());
  namedWidget<Gtk::ToggleButton>(view, "tabs.private").set_active(true);
  EXPECT_TRUE(view.showsPrivateTabs());
  EXPECT_EQ(shownIDs(view), (std::vector<std::string>{browserID(4)}));
  EXPECT_EQ(namedButton(view, "tabs.new").get_label(), "New Private Tab");
  click(namedButton(view, "tabs.new"));

  namedWidget<Gtk::ToggleButton>(view, "tabs.regular").set_active(true);
  EXPECT_FALSE(view.showsPrivateTabs());
  EXPECT_EQ(namedButton(view, "tabs.new").get_label(), "New Tab");
  click(namedButton(view, "tabs.new"));
  // New tabs leave closing the panel to the presenter.
  EXPECT_EQ(calls, (std::vector<std::string>{"newPrivateTab", "newTab"}));
}

TEST_F(TabOverviewViewTest, OpensInTheSectionOfTheSelectedTab) {
  WindowOverviewConfiguration privateSelected = configuration();
  privateSelected.selectedTabID = uuid(4);
  TabOverviewView view(privateSelected, closePanel());
  EXPECT_TRUE(view.showsPrivateTabs());
  EXPECT_TRUE(namedWidget<Gtk::ToggleButton>(view, "tabs.private").get_active());
  EXPECT_TRUE(namedWidget<Gtk::Image>(*view.row(browserID(4)), "tabs.selectionMark").get_visible());
}

TEST_F(TabOverviewViewTest, EmptySectionsAndTheCloseAllSwitch) {
  struct Case {
    const char* name;
    std::vector<ostrel::BrowserTab> tabs;
    bool closeAllEnabled;
  };
  const std::vector<Case> cases = {
      {"home page only", {tab(1, "", std::nullopt, 0)}, false},
      {"private tab on the home page", {tab(1, "", std::nullopt, 0), privateTab(2, "", std::nullopt, 0)}, false},
      {"private tab with a page", {tab(1, "", std::nullopt, 0), privateTab(2, "", "https://p.example/", 0)}, true},
  };
  for (const auto& test : cases) {
    WindowOverviewConfiguration empty = recording(calls);
    empty.tabs = test.tabs;
    empty.selectedTabID = uuid(1);
    TabOverviewView view(empty, closePanel());
    EXPECT_TRUE(view.rows().empty()) << test.name;
    // An empty regular section is an empty list, with no placeholder.
    EXPECT_FALSE(view.isShowingPrivateEmptyState()) << test.name;
    EXPECT_EQ(namedButton(view, "tabs.closeAll").get_sensitive(), test.closeAllEnabled) << test.name;

    view.setShowsPrivateTabs(true);
    const bool privateListed = !view.rows().empty();
    EXPECT_EQ(view.isShowingPrivateEmptyState(), !privateListed) << test.name;
    view.setShowsPrivateTabs(false);
    EXPECT_FALSE(view.isShowingPrivateEmptyState()) << test.name;
  }
  calls.clear();
  WindowOverviewConfiguration homeOnly = recording(calls);
  homeOnly.tabs = {tab(1, "", std::nullopt, 0)};
  TabOverviewView view(homeOnly, closePanel());
  click(namedButton(view, "tabs.new"));
  EXPECT_EQ(calls, (std::vector<std::string>{"newTab"}));
}

TEST_F(TabOverviewViewTest, CloseAllAsksFirstAndOnlyConfirmingClosesEverything) {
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
  EXPECT_FALSE(view.panel().get_sensitive());
  click(namedButton(view, "tabs.closeAll.cancel"));
  EXPECT_FALSE(view.isShowingCloseAllConfirmation());
  EXPECT_TRUE(view.panel().get_sensitive());
  EXPECT_TRUE(calls.empty());

  // Escape answers the confirmation, not the panel.
  click(namedButton(view, "tabs.closeAll"));
  EXPECT_TRUE(activateShortcut(view, "Escape"));
  EXPECT_FALSE(view.isShowingCloseAllConfirmation());
  EXPECT_TRUE(calls.empty());

  click(namedButton(view, "tabs.closeAll"));
  click(namedButton(view, "tabs.closeAll.confirm"));
  EXPECT_EQ(calls, (std::vector<std::string>{"closeAllWindows"}));
  EXPECT_TRUE(view.panel().get_sensitive());
}

// What a click on the layer at (x, y) starts.
void pressLayer(PanelLayer& layer, double x, double y) {
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(layer.gobj()));
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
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
  TALVO_WAIT_UNTIL(view->layer().get_width() > 0);

  EXPECT_TRUE(activateShortcut(*view, "Escape"));
  click(namedButton(*view, "tabs.close"));
  EXPECT_EQ(calls, (std::vector<std::string>{"closePanel", "closePanel"}));

  calls.clear();
  const int width = view->layer().get_width(), height = view->layer().get_height();
  pressLayer(view->layer(), width / 2.0, height / 2.0); // on the panel
  pressLayer(view->layer(), 2, 2);                      // on the dimmed area
  TALVO_WAIT_UNTIL(!calls.empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"closePanel"}));
  window.destroy();
}

TEST_F(TabOverviewViewTest, UpdateKeepsTheRowsOfListedEntriesAndKeepsTheSection) {
  std::unique_ptr<TabOverviewView> view;
  // Like the window: closing a tab hands the panel the new state at once.
  WindowOverviewConfiguration current = configuration();
  current.closeTab = [&](const foundation::UUID& id) {
    std::erase_if(current.tabs, [&](const ostrel::BrowserTab& t) { return t.id == id; });
    view->update(current);
  };
  view = std::make_unique<TabOverviewView>(current, closePanel());

  TabOverviewRow* first = view->row(browserID(1));
  TabOverviewRow* reader = view->row(readerID(7));
  int finalized = 0;
  g_object_weak_ref(
      G_OBJECT(view->row(browserID(2))->gobj()), [](gpointer count, GObject*) { ++*static_cast<int*>(count); },
      &finalized);
  click(namedButton(*view->row(browserID(2)), "tabs.closeEntry"));
  EXPECT_EQ(shownIDs(*view), (std::vector<std::string>{browserID(1), readerID(7)}));
  // The closed tab's row is gone; the others are the same widgets.
  EXPECT_EQ(finalized, 1);
  EXPECT_EQ(view->row(browserID(1)), first);
  EXPECT_EQ(view->row(readerID(7)), reader);

  // A kept row shows its entry's new state and moves to its entry's new place.
  current.tabs[0].title = "First, renamed";
  current.tabs[0].lastAccessedAt = foundation::Date(1);
  current.selectedTabID = uuid(2);
  view->update(current);
  EXPECT_EQ(shownIDs(*view), (std::vector<std::string>{readerID(7), browserID(1)}));
  EXPECT_EQ(view->row(browserID(1)), first);
  EXPECT_EQ(first->titleLabel().get_text(), "First, renamed");
  EXPECT_FALSE(namedWidget<Gtk::Image>(*first, "tabs.selectionMark").get_visible());
  first->activateMenuItem("open");
  EXPECT_EQ(calls.back(), "closePanel");
  EXPECT_EQ(calls.at(calls.size() - 2), "selectTab 1");

  view->setShowsPrivateTabs(true);
  current.tabs.push_back(privateTab(5, "Later", "https://later.example/", 50));
  view->update(current);
  EXPECT_TRUE(view->showsPrivateTabs());
  EXPECT_EQ(shownIDs(*view), (std::vector<std::string>{browserID(5), browserID(4)}));
}

// A window of hundreds of tabs: the first screenful of rows is there at once, the rest follow over idle turns,
// every row in its place, and each one selects its own tab.
TEST_F(TabOverviewViewTest, ManyTabsAreAllListedInOrderAndSelectTheirOwnTab) {
  constexpr int count = 200;
  WindowOverviewConfiguration many = recording(calls);
  std::vector<std::string> expected;
  for (int n = 1; n <= count; ++n) {
    many.tabs.push_back(tab(n, "Tab " + std::to_string(n), "https://tab" + std::to_string(n) + ".example/", count - n));
    expected.push_back(browserID(n));
  }
  many.selectedTabID = uuid(1);
  Gtk::Window window;
  TabOverviewView view(many, closePanel());
  window.set_child(view);
  window.present();
  EXPECT_FALSE(view.rows().empty());
  TALVO_WAIT_UNTIL(view.rows().size() == count);
  EXPECT_EQ(shownIDs(view), expected);

  // The selection moves: the same rows, the mark on the new one, in the new order.
  TabOverviewRow* last = view.row(browserID(count));
  many.selectedTabID = uuid(count);
  many.tabs.back().lastAccessedAt = foundation::Date(count + 1);
  view.update(many);
  EXPECT_EQ(view.rows().front(), last);
  EXPECT_TRUE(namedWidget<Gtk::Image>(*last, "tabs.selectionMark").get_visible());
  EXPECT_FALSE(namedWidget<Gtk::Image>(*view.row(browserID(1)), "tabs.selectionMark").get_visible());
  EXPECT_EQ(view.rows().size(), static_cast<std::size_t>(count));

  click(namedButton(*view.row(browserID(150)), "tabs.select"));
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 150", "closePanel"}));
  window.unset_child();
}

TEST_F(TabOverviewViewTest, ThePresenterMayDropThePanelFromItsOwnActions) {
  Gtk::Window window;
  TabOverviewView* view = nullptr;
  auto drop = [&] {
    window.unset_child();
    delete view;
    view = nullptr;
    calls.push_back("dropped");
  };
  for (const std::string trigger : {"select", "escape"}) {
    view = new TabOverviewView(configuration(), drop);
    window.set_child(*view);
    if (trigger == "select") {
      click(namedButton(*view->row(browserID(2)), "tabs.select"));
    } else {
      EXPECT_TRUE(activateShortcut(*view, "Escape"));
    }
    EXPECT_EQ(view, nullptr) << trigger;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"selectTab 2", "dropped", "dropped"}));
}

TEST_F(TabOverviewViewTest, AChangedAppLanguageRetitlesThePanelAndItsEntries) {
  TabOverviewView view(configuration(), closePanel());
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "tabs.heading").get_text(), "Windows");
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  EXPECT_EQ(namedWidget<Gtk::Label>(view, "tabs.heading").get_text(), "窗口");
  EXPECT_EQ(namedButton(view, "tabs.new").get_label(), "新建标签页");
  EXPECT_EQ(namedWidget<Gtk::Label>(*view.row(readerID(7)), "tabs.entrySubtitle").get_text(), "阅读器窗口 · Book");
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "en");
  EXPECT_EQ(namedWidget<Gtk::Label>(*view.row(readerID(7)), "tabs.entrySubtitle").get_text(), "Reader window · Book");
}

} // namespace
