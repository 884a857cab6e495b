/*
 * Drives the whole search settings screen: the list of engines, the add form and the card that
 * confirms a deletion. Each test builds a Screen, whose callbacks write what the view asks for
 * into one ordered log, then clicks widgets found by name or fires shortcuts and compares the log
 * and the widget state. The view reports choices and requests to its caller; a new engine list or
 * selection is handed in through update(). One test puts the view in a real window, because sizes
 * exist only after layout.
 */
#include <gtest/gtest.h>

#include "../app/Shortcuts.h"
#include "SearchSettingsFixtures.h"
#include "language/AppLanguage.h"
#include "search/settings/TalvoSearchSettingsView.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

namespace {

Gtk::Button& button(Gtk::Widget& root, std::string_view name) {
  return testsupport::namedWidget<Gtk::Button>(root, name);
}

// What the screen asked of its caller, in order.
struct Calls {
  std::vector<std::string> log;
  bool addAnswer = true;
};

// The callbacks capture this, so a Screen must stay where it was built. The engines and calls must
// be declared before view, whose initialiser copies the engines and whose callbacks write to
// calls.
struct Screen {
  Calls calls;
  SearchEngineProfile google = offlineBuiltIn("google");
  SearchEngineProfile bing = offlineBuiltIn("bing");
  SearchEngineProfile wiki = offlineCustom("Wiki search", "https://wiki.example/?q=%s");
  TalvoSearchSettingsView view;

  explicit Screen(std::string selectedID = "google")
      : view(
            {google, bing, wiki}, std::move(selectedID),
            [this](const SearchEngineProfile& e) { calls.log.push_back("select " + e.id); },
            [this](const std::string& name, const std::string& templateText) {
              calls.log.push_back("add " + name + " " + templateText);
              return calls.addAnswer;
            },
            [this](const SearchEngineProfile& e) { calls.log.push_back("delete " + e.id); },
            [this] { calls.log.push_back("dismiss"); }, SearchEngineIconLoader::offline()) {}

  // Tries both kinds of row for each engine and reads the visibility of its check label, not the
  // stored selection. It walks view.engines(), so a row left over from a removed engine would go
  // unnoticed here.
  std::vector<std::string> checkedIDs() {
    std::vector<std::string> ids;
    for (const auto& engine : view.engines()) {
      if (auto* row = view.builtInRow(engine.id);
          row && testsupport::namedWidget<Gtk::Label>(*row, "searchSettings.check").get_visible())
        ids.push_back(engine.id);
      if (auto* row = view.customRow(engine.id);
          row && testsupport::namedWidget<Gtk::Label>(*row, "searchSettings.check").get_visible())
        ids.push_back(engine.id);
    }
    return ids;
  }
};

// Widgets below a root whose name starts with a prefix.
std::vector<std::string> namedBelow(Gtk::Widget& root, const std::string& prefix) {
  std::vector<std::string> names;
  // Depth first, with a parent ahead of its descendants, so the names come out in widget order.
  // The root's own name is not tested.
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (child->get_name().raw().starts_with(prefix)) names.push_back(child->get_name());
    auto below = namedBelow(*child, prefix);
    names.insert(names.end(), below.begin(), below.end());
  }
  return names;
}

using Names = std::vector<std::string>;
using testsupport::namedButton;
using testsupport::namedWidget;

TEST(SearchSettingsScreen, PanelKeepsItsMarginAndLimits) {
  struct Case {
    int width, height;
    PanelSize expected;
  };
  // The panel leaves 32 in each direction and stops at 640 by 680. For 500 x 400 that gives 468 x
  // 368; for 1280 x 1024 both limits apply. A window narrower than the margin gives 0, never a
  // negative size: 20 - 32 becomes 0.
  const Case cases[] = {{1280, 1024, {640, 680}}, {500, 400, {468, 368}}, {20, 900, {0, 680}}, {32, 31, {0, 0}}};
  for (const auto& c : cases) {
    EXPECT_EQ(searchSettingsPanelSize(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
  // The card leaves 64 and stops at 500: 300 - 64 = 236, 1000 - 64 = 936 is cut to 500, and 40 -
  // 64 becomes 0.
  EXPECT_EQ(searchDeleteCardWidth(1000), 500);
  EXPECT_EQ(searchDeleteCardWidth(300), 236);
  EXPECT_EQ(searchDeleteCardWidth(40), 0);
  // Doubling the argument takes the row from 54 to 85, not to 108, so the height must not be
  // scaled in proportion.
  EXPECT_EQ(searchSettingsRowHeight(searchSettingsRowFontSize(1.0)), 54);
  EXPECT_EQ(searchSettingsRowHeight(searchSettingsRowFontSize(2.0)), 85);
}

TEST(SearchSettingsScreen, RowsFollowTheEnginesAndMarkOnlyTheSelectedOne) {
  Screen screen;
  // The final dot in the prefix matters: without it the labels searchSettings.engineName and
  // searchSettings.engineTemplate would be collected as well.
  EXPECT_EQ(
      namedBelow(screen.view, "searchSettings.engine."),
      (Names{"searchSettings.engine.google", "searchSettings.engine.bing", "searchSettings.engine." + screen.wiki.id}));
  EXPECT_EQ(namedWidget<Gtk::Label>(*screen.view.builtInRow("bing"), "searchSettings.engineName").get_text().raw(),
            "Bing");
  EXPECT_EQ(
      namedWidget<Gtk::Label>(*screen.view.customRow(screen.wiki.id), "searchSettings.engineName").get_text().raw(),
      "Wiki search");
  EXPECT_EQ(
      namedWidget<Gtk::Label>(*screen.view.customRow(screen.wiki.id), "searchSettings.engineTemplate").get_text().raw(),
      "https://wiki.example/?q=%s");
  EXPECT_EQ(screen.checkedIDs(), Names{"google"});

  screen.view.update(screen.view.engines(), screen.wiki.id);
  EXPECT_EQ(screen.checkedIDs(), Names{screen.wiki.id});
  // An ID that matches no engine leaves every row unmarked; the view does not pick a substitute.
  screen.view.update(screen.view.engines(), "nothing-matches");
  EXPECT_TRUE(screen.checkedIDs().empty());
}

TEST(SearchSettingsScreen, ChoosingAnyRowSelectsThatEngineEvenWhenAlreadySelected) {
  Screen screen;
  click(*screen.view.builtInRow("bing"));
  click(*screen.view.builtInRow("google"));
  // A custom row is not itself the button to click. It holds one button for choosing and another
  // for deleting, each named after the engine's ID.
  click(namedButton(*screen.view.customRow(screen.wiki.id), "searchSettings.engine." + screen.wiki.id));
  EXPECT_EQ(screen.calls.log, (Names{"select bing", "select google", "select " + screen.wiki.id}));
}

TEST(SearchSettingsScreen, OnlyCustomEnginesCanBeDeletedAndOnlyAfterConfirming) {
  Screen screen;
  EXPECT_EQ(namedBelow(screen.view, "searchSettings.delete."), Names{"searchSettings.delete." + screen.wiki.id});

  // The context-menu command asks once and selects nothing.
  auto* row = screen.view.customRow(screen.wiki.id);
  // Runs the row's action by name, so no menu has to be opened. The call returns false if the
  // action cannot be found, and the checks below would then mean nothing.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(row->gobj()), "row.delete", nullptr));
  EXPECT_TRUE(screen.calls.log.empty());
  ASSERT_TRUE(screen.view.deleteCandidate());
  EXPECT_EQ(screen.view.deleteCandidate()->id, screen.wiki.id);
  EXPECT_EQ(namedWidget<Gtk::Label>(screen.view, "searchSettings.deleteName").get_text().raw(), "Wiki search");
  EXPECT_TRUE(screen.view.confirmationLayer().get_visible());
  // While the card is open the panel behind it is insensitive, so the list cannot be used until
  // the question is answered.
  EXPECT_FALSE(namedWidget<Gtk::Box>(screen.view, "searchSettings.panel").get_sensitive());

  // Escape cancels the card, not the screen.
  EXPECT_TRUE(activateShortcut(screen.view, "Escape"));
  EXPECT_FALSE(screen.view.deleteCandidate());
  EXPECT_TRUE(namedWidget<Gtk::Box>(screen.view, "searchSettings.panel").get_sensitive());
  click(namedButton(*screen.view.customRow(screen.wiki.id), "searchSettings.delete." + screen.wiki.id));
  click(button(screen.view, "searchSettings.deleteCancel"));
  EXPECT_TRUE(screen.calls.log.empty());

  click(namedButton(*screen.view.customRow(screen.wiki.id), "searchSettings.delete." + screen.wiki.id));
  click(button(screen.view, "searchSettings.deleteConfirm"));
  // Exactly one entry: cancelling twice reported nothing, and confirming does not dismiss the
  // screen as well.
  EXPECT_EQ(screen.calls.log, Names{"delete " + screen.wiki.id});
  EXPECT_FALSE(screen.view.deleteCandidate());
  EXPECT_FALSE(screen.view.confirmationLayer().get_visible());
}

TEST(SearchSettingsScreen, UpdateKeepsRowsOfUnchangedEnginesAndDropsRemovedOnes) {
  Screen screen;
  auto* google = screen.view.builtInRow("google");
  screen.view.update({screen.google, screen.bing}, "bing");
  // Compares pointers, so the row must be the same widget and not an equal rebuilt one. Its check
  // mark therefore has to be changed in place.
  EXPECT_EQ(screen.view.builtInRow("google"), google);
  EXPECT_EQ(screen.view.customRow(screen.wiki.id), nullptr);
  EXPECT_EQ(screen.checkedIDs(), Names{"bing"});
  EXPECT_EQ(namedBelow(screen.view, "searchSettings.delete."), Names{});
}

TEST(SearchSettingsScreen, CloseAndEscapeDismissFromTheListAndFromTheForm) {
  Screen screen;
  EXPECT_EQ(screen.view.titleLabelForTesting().get_text().raw(), AppLanguage::localized("searchSettings.defaultTitle"));
  click(namedButton(screen.view, "searchSettings.close"));
  // The close button only calls back, so the same view goes on to accept Escape and then open the
  // form.
  EXPECT_TRUE(activateShortcut(screen.view, "Escape"));

  click(button(screen.view, "searchSettings.addEngine"));
  ASSERT_TRUE(screen.view.isAdding());
  EXPECT_EQ(screen.view.titleLabelForTesting().get_text().raw(), AppLanguage::localized("searchSettings.addEngine"));
  click(namedButton(screen.view, "searchSettings.close"));
  EXPECT_TRUE(activateShortcut(screen.view, "Escape"));
  // Closing leaves the removal to the caller; the form does not fall back to the list.
  EXPECT_TRUE(screen.view.isAdding());
  EXPECT_EQ(screen.calls.log, (Names{"dismiss", "dismiss", "dismiss", "dismiss"}));
}

TEST(SearchSettingsScreen, SavingAddsAndClosesOnlyWhenTheCallerAccepts) {
  Screen screen;
  screen.calls.addAnswer = false;
  click(button(screen.view, "searchSettings.addEngine"));
  auto* form = screen.view.addEngineForm();
  ASSERT_NE(form, nullptr);
  namedWidget<Gtk::Entry>(*form, "searchSettings.customName").set_text("Loop");
  namedWidget<Gtk::TextView>(*form, "searchSettings.customTemplate")
      .get_buffer()
      ->set_text(" https://loop.example/?q=%s ");
  click(namedButton(*form, "searchSettings.saveCustomEngine"));
  // Rejected: the form stays with the texts as typed and no extra message.
  EXPECT_EQ(screen.calls.log, Names{"add Loop  https://loop.example/?q=%s "});
  // The same form object must survive the refusal.
  ASSERT_EQ(screen.view.addEngineForm(), form);
  EXPECT_EQ(form->name(), "Loop");
  EXPECT_FALSE(namedWidget<Gtk::Label>(*form, "searchSettings.templateError").get_visible());

  screen.calls.addAnswer = true;
  click(namedButton(*form, "searchSettings.saveCustomEngine"));
  EXPECT_EQ(screen.calls.log.back(), "dismiss");
  // Three entries in all: the refused add, the accepted add and one dismiss. The refusal therefore
  // dismissed nothing.
  EXPECT_EQ(screen.calls.log.size(), 3u);
}

TEST(SearchSettingsScreen, BackReturnsToTheListAndTheFormOpensAfreshEachTime) {
  Screen screen;
  click(button(screen.view, "searchSettings.addEngine"));
  namedWidget<Gtk::Entry>(*screen.view.addEngineForm(), "searchSettings.customName").set_text("Half typed");
  click(namedButton(*screen.view.addEngineForm(), "searchSettings.back"));
  EXPECT_FALSE(screen.view.isAdding());
  EXPECT_EQ(screen.view.titleLabelForTesting().get_text().raw(), AppLanguage::localized("searchSettings.defaultTitle"));
  click(button(screen.view, "searchSettings.addEngine"));
  // Back discards what was typed, and as the empty log below shows, it is not reported as a
  // dismissal.
  EXPECT_EQ(screen.view.addEngineForm()->name(), "");
  EXPECT_TRUE(screen.calls.log.empty());
}

TEST(SearchSettingsScreen, InAWindowThePanelAndTheCardTakeTheirSizes) {
  Screen screen;
  Gtk::Window window;
  window.set_default_size(1000, 800);
  window.set_child(screen.view);
  window.present();
  // The size stays zero until the main loop has run a layout pass, so reading it straight after
  // present() would be too early.
  TALVO_WAIT_UNTIL(screen.view.layer().panelSize().width > 0);
  EXPECT_EQ(screen.view.layer().panelSize(), (PanelSize{640, 680}));
  EXPECT_GE(screen.view.builtInRow("google")->get_allocation().get_height(), 54);
  EXPECT_EQ(screen.view.customRow(screen.wiki.id)->get_allocation().get_height(), 58);

  screen.view.requestDelete(screen.wiki);
  TALVO_WAIT_UNTIL(screen.view.confirmationLayer().panelSize().width > 0);
  // 1000 - 64 = 936, cut to the limit of 500. The height is only required to be positive.
  EXPECT_EQ(screen.view.confirmationLayer().panelSize().width, 500);
  EXPECT_GT(screen.view.confirmationLayer().panelSize().height, 0);
  // The view belongs to Screen, so it is taken out of the window before the window goes away.
  window.unset_child();
  window.close();
}

} // namespace
