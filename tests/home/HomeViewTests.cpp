// The home page through its real widgets: tiles open their address as
// stored, the add tile and the editor store a shortcut that a new page shows
// again, a tile's action panel deletes (also visited sites), edits and shares,
// the full list opens and returns, and lists that do not decode still leave
// the catalog and the add tile. The lists live in a defaults file of the test.
#include "home/AllShortcutsView.h"
#include "home/HomeShortcutCatalog.h"
#include "home/ShortcutContextMenu.h"
#include "home/ShortcutEditorView.h"
#include "home/TalvoHomeView.h"
#include "runtime/UserDefaults.h"
#include "support/DrawnPixels.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// Runs the home page in a real GTK window, with the fixture standing in as its owner: calls from
// the page land in opened, modal and shared, where tests read them. A test fills the stored lists
// and visits, calls show(), then presses widgets found by name and checks the tiles, the owner's
// record and the lists in the defaults. Calling show() again builds a new page on the same
// defaults, which proves what was really stored. Icon loading is stubbed out for all of them.
HomeShortcutIcon::Services quietIcons() {
  // The favicon completion is never called and the wait returns an empty handle without keeping
  // its callback, so no icon work runs during a test.
  return {.favicon = [](const foundation::URL&, HomeFaviconStore::IconCompletion) {},
          .wait = [](std::chrono::milliseconds, std::function<void()>) { return runtime::SourceHandle(); }};
}

// All visits fall on today's local day, so the total and the per-day count agree. An address that
// does not parse ends the test at value().
ostrel::BrowserHistoryEntry visited(const std::string& title, const std::string& address, int visits) {
  const auto now = foundation::Date::now();
  const auto day = ostrel::BrowserHistoryEntry::localDay(now, foundation::Calendar::current());
  return ostrel::BrowserHistoryEntry(foundation::UUID::random(), title, foundation::URL::parse(address).value(), visits,
                                     now, {{day, visits}});
}

// Emitting the signal runs the handlers even on a disabled button, so sensitivity is checked
// first, as a user's click would need it. A failed assertion leaves just this helper; the test
// goes on.
void press(Gtk::Widget& root, const char* name) {
  auto* control = testsupport::findWidget(root, name);
  ASSERT_NE(control, nullptr) << name;
  ASSERT_TRUE(control->get_sensitive()) << name;
  g_signal_emit_by_name(control->gobj(), "clicked");
}

// The page belongs to the view pointer, not to the window, so it is taken out of the window before
// it is replaced or destroyed.
struct HomeViewTest : ::testing::Test, TalvoHomeViewOwner {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults{folder.path() / "defaults.json"};
  std::vector<ostrel::BrowserHistoryEntry> visits;
  std::vector<std::string> opened;
  std::vector<bool> modal;
  std::string shared;
  std::function<void()> closeShare;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<TalvoHomeView> view;

  // The window is made once and reused. The old page lives until the new one is built and
  // assigned, so pointers to its tiles, editor or menu must not be used afterwards.
  void show(bool isPrivate = false) {
    if (window) window->unset_child();
    view = std::make_unique<TalvoHomeView>(
        *this, TalvoHomeViewInputs{.isPrivate = isPrivate, .defaults = &defaults, .iconServices = quietIcons()});
    if (!window) {
      window = std::make_unique<Gtk::Window>();
      window->set_default_size(900, 700);
    }
    window->set_child(*view);
    window->present();
    // Waits for the first layout, so that sizes and frames mean something.
    TALVO_WAIT_UNTIL(view->get_width() > 0);
  }
  const std::vector<ostrel::BrowserHistoryEntry>& history() override { return visits; }
  void openShortcut(const std::string& text) override { opened.push_back(text); }
  void modalPresentationChanged(bool shown) override { modal.push_back(shown); }
  // Keeps the callback instead of calling it: for the page, the share sheet stays open until the
  // test runs closeShare.
  void share(const std::string& text, std::function<void()> closed) override {
    shared = text;
    closeShare = std::move(closed);
  }
  std::string languageTag() override { return "en"; }

  // Same order as in show(): out of the window first, then the page, then the window.
  void TearDown() override {
    if (window) window->unset_child();
    view.reset();
    window.reset();
  }
  // Called before show(), so that the page finds the list when it is built.
  void storeCustom(const std::vector<HomeShortcut>& custom) {
    defaults.setString(HomeShortcutStorage::customShortcutsKey, HomeShortcutStorage::encodeShortcuts(custom).value());
  }
  // Gives the first match or null. Tests look a tile up again after an action, because the action
  // may have removed it.
  HomeShortcutButton* tileTitled(const std::string& title) {
    for (auto* tile : view->tiles())
      if (tile->item().shortcut.title == title) return tile;
    return nullptr;
  }
  std::vector<std::string> tileTitles() {
    std::vector<std::string> titles;
    for (auto* tile : view->tiles()) titles.push_back(tile->item().shortcut.title);
    return titles;
  }
  // Goes through the widget action of the tile rather than calling the page, so the link between
  // the two is tested as well. The menu must exist as soon as the action returns.
  void askActions(HomeShortcutButton& tile) {
    ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(tile.gobj()), "tile.actions", nullptr));
    ASSERT_NE(view->contextMenu(), nullptr);
  }
};

TEST_F(HomeViewTest, TileOpensItsAddressAsStoredAndABlankAddressIsDisabled) {
  storeCustom({{"Mine", "https://mine.test/a", HomeShortcut::addedColorHex, true}});
  show();
  ASSERT_FALSE(view->tiles().empty());
  // Custom shortcuts come before the catalog, so the stored one is the front tile.
  auto* tile = view->tiles().front();
  EXPECT_EQ(tile->item().shortcut.title, "Mine");
  g_signal_emit_by_name(tile->gobj(), "clicked");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://mine.test/a"}));

  // Only the emptiness test trims: the address goes on as stored.
  HomeShortcutButton spaced(HomeShortcutButton::Inputs{
      .item = {{"Spaced", " https://spaced.test/a ", 0, true}, false},
      .open = [this](const std::string& text) { opened.push_back(text); },
      .iconServices = quietIcons(),
  });
  // The button stands alone without page or window; its action still reaches the open callback.
  ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(spaced.gobj()), "tile.open", nullptr));
  EXPECT_EQ(opened.back(), " https://spaced.test/a ");

  HomeShortcutButton blank(HomeShortcutButton::Inputs{
      .item = {{"Blank", "  ", 0, true}, false},
      .open = [this](const std::string& text) { opened.push_back(text); },
      .iconServices = quietIcons(),
  });
  EXPECT_FALSE(blank.get_sensitive());
  // Both the direct call and the action get past the disabled state, so the button itself must
  // refuse a blank address. The count stays at 2: the clicked tile and the spaced one.
  blank.openShortcut();
  gtk_widget_activate_action(GTK_WIDGET(blank.gobj()), "tile.open", nullptr);
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(HomeViewTest, AddedShortcutIsStoredAndShownByTheNextPage) {
  show();
  // Building the page reports its modal state once, before anything is opened.
  EXPECT_EQ(modal, (std::vector<bool>{false}));
  g_signal_emit_by_name(namedButton(*view, "home.addShortcut").gobj(), "clicked");
  auto* editor = view->editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(modal.back(), true);
  EXPECT_FALSE(view->get_first_child()->get_first_child()->get_sensitive()); // the page under the editor is inert

  EXPECT_FALSE(namedButton(*editor, "home.shortcutEditor.confirm").get_sensitive());
  namedWidget<Gtk::Entry>(*editor, "home.shortcutEditor.name").set_text("My Site");
  // The address is not blank, so confirm is enabled; the scheme is judged on confirm. The editor
  // then stays open with its error and nothing is written.
  editor->addressField().set_text("ftp://mysite.test");
  press(*editor, "home.shortcutEditor.confirm");
  EXPECT_TRUE(editor->isShowingError());
  EXPECT_EQ(view->editor(), editor);
  EXPECT_FALSE(defaults.contains(HomeShortcutStorage::customShortcutsKey));

  editor->addressField().set_text("  mysite.test  ");
  EXPECT_TRUE(editor->isShowingError()); // stays until the editor closes
  press(*editor, "home.shortcutEditor.confirm");
  EXPECT_EQ(view->editor(), nullptr);
  EXPECT_EQ(modal.back(), false);
  const auto stored = view->storedLists().custom;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().title, "My Site");
  EXPECT_EQ(stored.front().input, "https://mysite.test");

  show();
  EXPECT_EQ(tileTitles().front(), "My Site");
}

TEST_F(HomeViewTest, EditorCancelsAndCutsLongNames) {
  show();
  view->presentEditor(std::nullopt);
  auto* editor = view->editor();
  std::string forty(40, 'n');
  namedWidget<Gtk::Entry>(*editor, "home.shortcutEditor.name").set_text(forty);
  // Names are cut to 32 characters, also when the text is set by code: 40 go in, 32 stay.
  EXPECT_EQ(namedWidget<Gtk::Entry>(*editor, "home.shortcutEditor.name").get_text().raw(), std::string(32, 'n'));
  editor->addressField().set_text("   ");
  // A name alone is not enough; an address of nothing but spaces counts as empty.
  EXPECT_FALSE(namedButton(*editor, "home.shortcutEditor.confirm").get_sensitive());
  // Called past the disabled button: submit() checks for itself and leaves the editor open.
  editor->submit();
  EXPECT_NE(view->editor(), nullptr);
  press(*editor, "home.shortcutEditor.cancel");
  EXPECT_EQ(view->editor(), nullptr);
  EXPECT_FALSE(defaults.contains(HomeShortcutStorage::customShortcutsKey));
}

TEST_F(HomeViewTest, DeletingAVisitedSiteHidesItUntilItIsAddedAgain) {
  visits.push_back(visited("Often", "https://often.test/", 3));
  show();
  auto* tile = tileTitled("Often");
  ASSERT_NE(tile, nullptr);
  askActions(*tile);
  auto* menu = view->contextMenu();
  EXPECT_EQ(modal.back(), true);
  for (const char* row : {"home.shortcutAction.edit", "home.shortcutAction.share", "home.shortcutAction.cancel"})
    EXPECT_NE(testsupport::findWidget(*menu, row), nullptr) << row;
  press(*menu, "home.shortcutAction.delete");
  EXPECT_EQ(view->contextMenu(), nullptr);
  EXPECT_EQ(modal.back(), false);
  EXPECT_EQ(tileTitled("Often"), nullptr);
  // The visit is still in the owner's history, so the site stays away because its address key is
  // in the hidden list. The full catalog leaves it out too.
  EXPECT_TRUE(view->storedLists().hidden.contains(*HomeShortcutCatalog::addressKey("https://often.test/")));
  for (const auto& shortcut : view->catalogShortcuts()) EXPECT_NE(shortcut.title, "Often");

  view->presentEditor(std::nullopt);
  namedWidget<Gtk::Entry>(*view->editor(), "home.shortcutEditor.name").set_text("Often again");
  view->editor()->addressField().set_text("https://often.test/");
  press(*view->editor(), "home.shortcutEditor.confirm");
  EXPECT_NE(tileTitled("Often again"), nullptr);
  // Adding the address again takes its key off the hidden list; otherwise the new shortcut and the
  // hiding would contradict each other.
  EXPECT_TRUE(view->storedLists().hidden.empty());
}

TEST_F(HomeViewTest, EditingMovesTheShortcutAndHidesTheOldAddress) {
  storeCustom({{"Old", "https://old.test/", 0x123456, true}});
  // The visit shares the custom shortcut's address, so it could come up under its own title once
  // that shortcut moves away.
  visits.push_back(visited("Old visit", "https://old.test/", 3));
  show();
  askActions(*tileTitled("Old"));
  press(*view->contextMenu(), "home.shortcutAction.edit");
  auto* editor = view->editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(namedWidget<Gtk::Entry>(*editor, "home.shortcutEditor.name").get_text().raw(), "Old");
  EXPECT_EQ(editor->addressField().get_text().raw(), "https://old.test/");
  editor->addressField().set_text("HTTPS://New.test/");
  press(*editor, "home.shortcutEditor.confirm");
  const auto lists = view->storedLists();
  ASSERT_EQ(lists.custom.size(), 1u);
  // Title and colour are carried over from the old entry. The address stays as typed: the
  // upper-case scheme is recognised, so no second one is put in front.
  EXPECT_EQ(lists.custom.front(), (HomeShortcut{"Old", "HTTPS://New.test/", 0x123456, true}));
  // Hiding the old address is what keeps "Old visit" from taking the place of the moved shortcut.
  EXPECT_TRUE(lists.hidden.contains(*HomeShortcutCatalog::addressKey("https://old.test/")));
  EXPECT_EQ(tileTitled("Old visit"), nullptr);
}

TEST_F(HomeViewTest, ShareHandsOnTitleAndAddressAndStaysModalUntilTheSheetCloses) {
  storeCustom({{"Site", "https://site.test/", 0, true}});
  show();
  askActions(*tileTitled("Site"));
  press(*view->contextMenu(), "home.shortcutAction.share");
  // Title and address go to the owner as one text, split by a line break.
  EXPECT_EQ(shared, "Site\nhttps://site.test/");
  EXPECT_EQ(view->contextMenu(), nullptr);
  // The menu is gone, but the page stays modal until the owner reports the sheet closed.
  EXPECT_TRUE(view->isModalPresented());
  EXPECT_EQ(modal.back(), true);
  closeShare();
  EXPECT_FALSE(view->isModalPresented());
  EXPECT_EQ(modal.back(), false);
}

TEST_F(HomeViewTest, ContextActionsNeedAPanelAndCancelOnlyCloses) {
  storeCustom({{"Site", "https://site.test/", 0, true}});
  show();
  // No panel is open, so there is no entry to act on, and the hidden list is not even created.
  view->performContextAction(ShortcutContextAction::del);
  EXPECT_FALSE(defaults.contains(HomeShortcutStorage::hiddenShortcutsKey));
  askActions(*tileTitled("Site"));
  press(*view->contextMenu(), "home.shortcutAction.cancel");
  EXPECT_EQ(view->contextMenu(), nullptr);
  EXPECT_NE(tileTitled("Site"), nullptr);

  // A sponsored entry is not edited, even when asked.
  view->presentActions({{"Ad", "https://ad.test/", 0, false}, true}, {});
  // The second value of the entry marks it as sponsored, and the panel then has no edit row.
  EXPECT_EQ(testsupport::findWidget(*view->contextMenu(), "home.shortcutAction.edit"), nullptr);
  // Asked for directly, edit closes the panel but opens no editor.
  view->performContextAction(ShortcutContextAction::edit);
  EXPECT_EQ(view->contextMenu(), nullptr);
  EXPECT_EQ(view->editor(), nullptr);
}

TEST_F(HomeViewTest, ActionPanelOpensBesideTheTile) {
  storeCustom({{"Site", "https://site.test/", 0, true}});
  show();
  auto* tile = tileTitled("Site");
  // The tile needs its frame before the panel opens, since the panel is placed from the frame
  // handed over at that moment.
  TALVO_WAIT_UNTIL(tile->frame().width > 0);
  askActions(*tile);
  const auto anchor = view->contextPresentation()->anchorFrame;
  EXPECT_EQ(anchor, tile->frame());
  // The panel is new and has no size until the next layout.
  TALVO_WAIT_UNTIL(view->contextMenu()->panelFrame().width > 0);
  const auto panel = view->contextMenu()->panelFrame();
  // It starts one gap to the right of the tile's right edge.
  EXPECT_DOUBLE_EQ(panel.x, anchor.maxX() + ShortcutContextMenuLayout::gap);
  EXPECT_DOUBLE_EQ(panel.height, 250);
}

TEST_F(HomeViewTest, FullListOpensReturnsAndLeavesWhenATileOpens) {
  storeCustom({{"Site", "https://site.test/", 0, true}});
  show();
  press(*view, "home.showAll");
  ASSERT_NE(view->allShortcuts(), nullptr);
  EXPECT_TRUE(view->isShowingAllShortcuts());
  // The full list shows one tile for each catalog entry, custom ones included.
  EXPECT_EQ(view->allShortcuts()->tiles().size(), view->catalogShortcuts().size());
  press(*view->allShortcuts(), "home.allShortcuts.back");
  EXPECT_FALSE(view->isShowingAllShortcuts());

  // Opened a second time, because going back closed it.
  press(*view, "home.showAll");
  auto tiles = view->allShortcuts()->tiles();
  ASSERT_FALSE(tiles.empty());
  EXPECT_EQ(tiles.front()->item().shortcut.title, "Site");
  g_signal_emit_by_name(tiles.front()->gobj(), "clicked");
  // Opening a tile also leaves the full list, so the page is back at its start when the user
  // returns.
  EXPECT_FALSE(view->isShowingAllShortcuts());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://site.test/"}));
}

TEST_F(HomeViewTest, UnreadableListsLeaveTheCatalogAndTheAddTile) {
  // Both texts break off in the middle. Each list then counts as empty, and the page is still
  // built.
  defaults.setString(HomeShortcutStorage::customShortcutsKey, "{not json");
  defaults.setString(HomeShortcutStorage::hiddenShortcutsKey, "[1, 2");
  show();
  // With no custom entries, visits or sponsored store, the seven tiles come from the catalog; a
  // change to what the page shows by default changes this number.
  EXPECT_EQ(view->tiles().size(), 7u);
  EXPECT_TRUE(namedButton(*view, "home.addShortcut").get_visible());
}

TEST_F(HomeViewTest, PrivatePageShowsTheBadgeAndNoHistory) {
  visits.push_back(visited("Often", "https://often.test/", 3));
  show(true);
  // The label sits in a container, and it is the container that is shown or hidden.
  EXPECT_TRUE(namedWidget<Gtk::Label>(*view, "home.privateBadge").get_parent()->get_visible());
  EXPECT_TRUE(view->has_css_class("talvo-home-private"));
  EXPECT_EQ(tileTitled("Often"), nullptr);
  // Switches the same page out of private mode: the visits, withheld until now, come in without a
  // new page.
  view->update(false);
  EXPECT_NE(tileTitled("Often"), nullptr);
  EXPECT_FALSE(namedWidget<Gtk::Label>(*view, "home.privateBadge").get_parent()->get_visible());
}

TEST_F(HomeViewTest, TheLightPageBrightensTowardsItsTopWithNoDarkerBand) {
  show();
  std::optional<testsupport::DrawnPixels> pixels;
  // There may be no picture until the page has been drawn, so the drawing is tried until it gives
  // one.
  TALVO_WAIT_UNTIL((pixels = testsupport::drawnByCairo(*view)).has_value());
  // A column left of the tiles: the page's own colours only.
  const int x = 4;
  // Three quarters down lies below the checked half and gives the plain page colour to compare
  // with.
  const int canvas = pixels->luminance(x, pixels->height * 3 / 4);
  EXPECT_GT(pixels->luminance(x, 0), canvas) << "the top is lighter than the page";
  // Every row of the upper half is checked, as a dark band may be a single row high. One step of
  // luminance is allowed: with a page at 240, 239 passes and 238 fails.
  for (int y = 0; y < pixels->height / 2; ++y)
    ASSERT_GE(pixels->luminance(x, y), canvas - 1) << "a band darker than the page at y " << y;
}

} // namespace
