// The library sheet through its widgets: rows swiped through their drag
// gesture's signals, the tile's icon wait and decoding, the bookmark editor's
// picker and prompt, and the sheet's sections, folders, search, limit and
// clearing, in a shown window.
#include <gtest/gtest.h>

#include <map>

#include "language/AppLanguage.h"
#include "library/BrowserCollectionView.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"
#include "support/TestImages.h"

namespace {

using foundation::Date;
using foundation::UUID;
using testsupport::findWidget;
using testsupport::namedButton;

// A press as the button's own click gesture ends it (activate() waits for its animation).
void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
// The ASSERT returns only from this helper, so after a missing button the calling test goes on
// with the failure recorded.
void click(Gtk::Widget* button) {
  ASSERT_NE(button, nullptr);
  click(*button);
}

foundation::URL url(const std::string& text) { return foundation::URL::parse(text).value(); }

ostrel::BrowserBookmark bookmark(std::string title, std::optional<UUID> parent, std::int64_t order) {
  return ostrel::BrowserBookmark(UUID(), title, url("https://example.com/" + std::to_string(order)), "", parent, order,
                                 Date(1), Date(1));
}

// The id is left to the constructor here; the test that needs a folder with a known id builds it
// directly.
ostrel::BrowserBookmarkFolder folder(std::string title, std::optional<UUID> parent, std::int64_t order) {
  return ostrel::BrowserBookmarkFolder(UUID(), title, parent, order, Date(1), Date(1));
}

ostrel::BrowserHistoryEntry entry(std::string title, std::string address, double at) {
  return ostrel::BrowserHistoryEntry(UUID(), std::move(title), url(address), 1, Date(at), {});
}

// Waits the test releases itself; favicons the test answers.
struct ManualIcons {
  // Callbacks are held here until releaseWaits, so no test has to sit through the real delay.
  std::vector<std::function<void()>> waits;
  // An answered request stays in the list, so a test can call its completion again later, as an
  // answer that comes too late.
  std::vector<std::pair<foundation::URL, HomeFaviconStore::IconCompletion>> asked;

  // Both lambdas hold a pointer to this struct, so it must outlive the tiles and rows that use the
  // services. The tests declare it before them for that reason.
  CollectionFavicon::Services services() {
    return {
        .favicon = [this](const foundation::URL& page,
                          HomeFaviconStore::IconCompletion done) { asked.emplace_back(page, std::move(done)); },
        .wait =
            [this](std::chrono::milliseconds, std::function<void()> callback) {
              // The requested delay is ignored. The callback stays queued whatever the tile does
              // with the empty handle it gets back, so it still runs on release even if the tile
              // has moved on.
              waits.push_back(std::move(callback));
              return runtime::SourceHandle();
            },
    };
  }
  // The queue is moved aside before it runs, so a callback that starts another wait adds to the
  // new queue instead of growing the vector being looped over. That new wait is left for the next
  // release.
  void releaseWaits() {
    auto due = std::move(waits);
    waits.clear();
    for (auto& wait : due) wait();
  }
};

struct Shown {
  Gtk::Window window;
  explicit Shown(Gtk::Widget& child, int width = 600, int height = 700) {
    window.set_default_size(width, height);
    window.set_child(child);
    window.present();
    // Presenting a window doesn't lay it out at once. The main loop has to turn until the child is
    // mapped and has a width, or sizes and coordinates read later would be meaningless.
    testsupport::spinUntil([&] { return child.get_mapped() && child.get_width() > 0; });
    testsupport::spinFor(std::chrono::milliseconds(50));
  }
  // The child is a local of the test, declared before this struct and so destroyed after it.
  // Detaching it first keeps the window from being torn down with the child still inside.
  ~Shown() { window.unset_child(); }
};

// Plays a whole drag by emitting the gesture's signals, with no pointer events. Width and height
// are offsets from the start point, and the halfway update makes the row follow more than one
// step.
void drag(TalvoLibrarySwipeRow& row, double width, double height) {
  auto* gesture = row.swipeGestureForTesting().gobj();
  // These arguments pass through a C variadic call, which doesn't convert them to the signal's
  // types, so they must be doubles; an int such as 100 would be read wrongly.
  g_signal_emit_by_name(gesture, "drag-begin", 100.0, 20.0);
  g_signal_emit_by_name(gesture, "drag-update", width / 2, height / 2);
  g_signal_emit_by_name(gesture, "drag-update", width, height);
  g_signal_emit_by_name(gesture, "drag-end", width, height);
}

TEST(LibrarySwipeRow, DragsOpenAndCloseTheRowAndTheDeleteButtonDeletesOnce) {
  int deleted = 0, opened = 0;
  ManualIcons icons;
  TalvoLibrarySwipeRow row({"Page", "https://example.com/", url("https://example.com/"), TalvoLibraryRowStyle::history},
                           {.open = [&] { ++opened; }, .remove = [&] { ++deleted; }}, 0, icons.services());
  Shown shown(row, 500, 100);

  // More vertical than horizontal: stays closed.
  drag(row, -40, 40);
  EXPECT_EQ(row.settledOffset(), 0);
  // An offset of -31 is horizontal but just short of the distance that opens a row, so it springs
  // back to 0.
  drag(row, -31, 0);
  EXPECT_EQ(row.settledOffset(), 0);

  // The signals are sent one by one here, not through drag(), to look at the row between the last
  // update and the end.
  auto* gesture = row.swipeGestureForTesting().gobj();
  g_signal_emit_by_name(gesture, "drag-begin", 100.0, 20.0);
  g_signal_emit_by_name(gesture, "drag-update", -200.0, 5.0);
  EXPECT_EQ(row.currentOffset(), -70); // stops at -70 during the drag
  EXPECT_TRUE(row.isDeleteButtonShown());
  g_signal_emit_by_name(gesture, "drag-end", -200.0, 5.0);
  EXPECT_EQ(row.settledOffset(), -70);
  EXPECT_FALSE(row.openButton().get_parent()->get_can_target()); // an open row's front takes no presses

  // From -70 this ends at -32, still far enough left to stay open.
  drag(row, 38, 0);
  EXPECT_EQ(row.settledOffset(), -70);
  // The button reaches its size once the row has laid out the open state.
  EXPECT_TRUE(testsupport::spinUntil([&] {
    return namedButton(row, "collection.row.deleteButton").get_allocation().get_width() == 56 &&
           namedButton(row, "collection.row.deleteButton").get_allocation().get_height() == 56;
  })) << namedButton(row, "collection.row.deleteButton").get_allocation().get_width()
      << " × " << namedButton(row, "collection.row.deleteButton").get_allocation().get_height();
  // Deleting also closes the row and doesn't count as opening the page.
  click(namedButton(row, "collection.row.deleteButton"));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(row.settledOffset(), 0);
  EXPECT_EQ(opened, 0);
  // The signal goes straight to the button, so this checks that a press reaches the open callback
  // exactly once.
  click(row.openButton());
  EXPECT_EQ(opened, 1);

  // Without a delete action nothing moves.
  TalvoLibrarySwipeRow fixed({"Folder", std::nullopt, std::nullopt, TalvoLibraryRowStyle::folder}, {.open = [] {}}, 0,
                             icons.services());
  // The same drag of -60 would settle open on a row with a delete action.
  drag(fixed, -60, 0);
  EXPECT_EQ(fixed.settledOffset(), 0);
  EXPECT_FALSE(fixed.isDeleteButtonShown());
}

TEST(LibrarySwipeRow, ContextMenuOffersEditAndDeleteOnlyWithEdit) {
  int edited = 0, deleted = 0;
  ManualIcons icons;
  TalvoLibrarySwipeRow row(
      {"Page", "https://example.com/", url("https://example.com/"), TalvoLibraryRowStyle::bookmark},
      {.open = [] {}, .iconOpen = [] {}, .edit = [&] { ++edited; }, .remove = [&] { ++deleted; }}, 0, icons.services());
  Shown shown(row, 500, 100);
  // The point is in the coordinates of the row's front, the open button's parent, not in those of
  // the row.
  pressAt(*row.openButton().get_parent(), 40, 30);
  ASSERT_TRUE(findWidget(row, "collection.row.menu"));
  EXPECT_TRUE(findWidget(row, "collection.row.menu")->get_visible());
  // It points at where the pointer pressed.
  Gdk::Rectangle pointed;
  ASSERT_TRUE(dynamic_cast<Gtk::Popover&>(*findWidget(row, "collection.row.menu")).get_pointing_to(pointed));
  double pressedX = 0, pressedY = 0;
  // The popover's rectangle is in the row's coordinates, so the pressed point is moved from the
  // front's into the row's before comparing, then cut to whole pixels as the rectangle holds ints.
  row.openButton().get_parent()->translate_coordinates(row, 40, 30, pressedX, pressedY);
  EXPECT_EQ(pointed.get_x(), static_cast<int>(pressedX));
  EXPECT_EQ(pointed.get_y(), static_cast<int>(pressedY));
  // Searched for inside the menu, because the row has a delete button of its own behind the front.
  auto* remove =
      dynamic_cast<Gtk::Button*>(findWidget(*findWidget(row, "collection.row.menu"), "collection.row.menuDelete"));
  ASSERT_TRUE(remove);
  click(*remove);
  // The row calls back on a later turn: wait for it rather than for a time.
  TALVO_WAIT_UNTIL(deleted == 1);
  EXPECT_EQ(row.settledOffset(), 0);
  // Opens the menu without a press. Choosing delete has closed it by now, and edit needs it again.
  row.showContextMenu();
  click(findWidget(*findWidget(row, "collection.row.menu"), "collection.row.edit"));
  TALVO_WAIT_UNTIL(edited == 1);
  EXPECT_EQ(namedButton(row, "collection.row.deleteButton").get_width(), 0); // not shown while closed
  // The tile is a button of its own only where an iconOpen action is given; the history row below
  // has none and hides it.
  EXPECT_TRUE(namedButton(row, "collection.row.tile").get_visible());

  TalvoLibrarySwipeRow history(
      {"Page", "https://example.com/", url("https://example.com/"), TalvoLibraryRowStyle::history},
      {.open = [] {}, .remove = [] {}}, 0, icons.services());
  // Even a direct request builds no menu for a row without an edit action.
  history.showContextMenu();
  EXPECT_FALSE(findWidget(history, "collection.row.menu"));
  EXPECT_FALSE(namedButton(history, "collection.row.tile").get_visible());
}

TEST(CollectionFavicon, AsksAfterTheWaitAndKeepsTheMonogramForBytesThatAreNoImage) {
  ManualIcons icons;
  CollectionFavicon tile({"reddit", "https://example.com/", url("https://example.com/a")}, icons.services());
  // The title alone is enough for the special monogram; the address is an ordinary site.
  EXPECT_EQ(tile.monogram(), "r");
  Shown shown(tile, 100, 100);
  // Being shown starts one wait, and the store isn't asked until that wait is released.
  ASSERT_EQ(icons.waits.size(), 1u);
  EXPECT_TRUE(icons.asked.empty());
  icons.releaseWaits();
  ASSERT_EQ(icons.asked.size(), 1u);
  icons.asked[0].second(std::string("not an image"));
  // Nothing is expected to happen, so there is no condition to wait for; the loop runs for a fixed
  // time to give a wrong icon the chance to appear.
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(tile.isShowingFavicon());

  // Another page: the monogram again, then the new page's icon.
  tile.update({"Other", "https://other.example/", url("https://other.example/")});
  EXPECT_FALSE(tile.isShowingFavicon());
  icons.releaseWaits();
  ASSERT_EQ(icons.asked.size(), 2u);
  // Unlike the earlier bytes this is a real image, and it shows only on a later turn of the main
  // loop, hence the wait below.
  icons.asked[1].second(testsupport::plainImage(16, 16));
  TALVO_WAIT_UNTIL(tile.isShowingFavicon());

  // A late answer for the first page never shows.
  tile.update({"Third", "https://third.example/", url("https://third.example/")});
  // The first request is answered a second time, now with a valid image, so only the change of
  // page can keep it off the tile.
  icons.asked[0].second(testsupport::plainImage(16, 16));
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(tile.isShowingFavicon());

  // Gone from the screen before the wait ends: the store is never asked.
  tile.update({"Fourth", "https://fourth.example/", url("https://fourth.example/")});
  // Removed while the fourth page's wait is still queued.
  shown.window.unset_child();
  // The queued callbacks do run, including any left from the third page, so the tile itself must
  // notice that it is gone and not ask. The count stays at the two earlier requests.
  icons.releaseWaits();
  EXPECT_EQ(icons.asked.size(), 2u);
}

// Records what the editor asked the library.
struct EditorCalls : BookmarkEditorOwner {
  // Id, title and folder of a save, in that order; an empty folder is the top level.
  std::vector<std::tuple<UUID, std::string, std::optional<UUID>>> saved;
  std::vector<std::string> folderRequests;
  // What the library answers to a request for a new folder. Empty stands for no folder made, and a
  // test sets an id to play a new or an existing one.
  std::optional<UUID> answer;
  int dismissed = 0;

  std::optional<UUID> createTopLevelFolder(const std::string& title) override {
    folderRequests.push_back(title);
    return answer;
  }
  void saveBookmark(const UUID& id, const std::string& title, const std::optional<UUID>& folder) override {
    saved.emplace_back(id, title, folder);
  }
  void dismissEditor() override { ++dismissed; }
};

TEST(BookmarkEditor, TitleFolderPickerAndNewFolderPrompt) {
  const auto a = folder("A", std::nullopt, 1);
  const auto b = folder("B", std::nullopt, 0);
  const auto c = folder("C", a.id, 0);
  const auto inner = bookmark("Page", c.id, 0);
  EditorCalls calls;
  BookmarkEditorView editor(inner, {a, b, c}, calls);
  Shown shown(editor);
  auto* picker = dynamic_cast<Gtk::DropDown*>(findWidget(editor, "collection.bookmarkEditor.folder"));
  ASSERT_TRUE(picker);
  // The picker's row 0 is the top level, so its rows are one ahead of choices(): C is the third
  // choice but row 3.
  EXPECT_EQ(picker->get_selected(), 3u); // top level, B, A, C
  auto labels = std::dynamic_pointer_cast<Gtk::StringList>(picker->get_model());
  EXPECT_EQ(labels->get_string(3), "\u3000C");

  auto* save = findWidget(editor, "collection.bookmarkEditor.save");
  // A line break and an ideographic space count as blank too, so this title can't be saved.
  editor.setTitle(" \n\u3000 ");
  EXPECT_FALSE(save->get_sensitive());
  editor.setTitle("  Spaced  ");
  EXPECT_TRUE(save->get_sensitive());

  // Nothing made: the prompt closes, the picked folder stays.
  editor.openNewFolderPrompt();
  auto* create = findWidget(editor, "collection.bookmarkEditor.create");
  ASSERT_TRUE(create);
  editor.setNewFolderTitle("   ");
  EXPECT_FALSE(create->get_sensitive());
  editor.setNewFolderTitle(" New ");
  EXPECT_TRUE(create->get_sensitive());
  // The answer is still empty at this point, which plays a library that made nothing. The request
  // carries the title trimmed, New without its spaces.
  click(create);
  EXPECT_EQ(calls.folderRequests, std::vector<std::string>{"New"});
  EXPECT_FALSE(editor.isCreatingFolder());
  EXPECT_EQ(editor.selectedFolderID(), c.id);

  // A folder made: a placeholder at the top level, picked at once.
  const UUID made;
  // The library answers with an id that the editor's folder list doesn't contain.
  calls.answer = made;
  editor.openNewFolderPrompt();
  editor.setNewFolderTitle("Made");
  editor.pressCreateFolder();
  EXPECT_EQ(editor.selectedFolderID(), made);
  ASSERT_EQ(editor.createdFolders().size(), 1u);
  EXPECT_EQ(editor.choices()[1].folder.title, "Made"); // B and Made at order 0 by name, then A and C
  EXPECT_EQ(editor.choices()[1].depth, 0);
  // The library then holds it: its own entry is used, no second one.
  editor.setFolders({a, b, c, ostrel::BrowserBookmarkFolder(made, "Made", std::nullopt, 2, Date(1), Date(1))});
  EXPECT_EQ(editor.choices().size(), 4u);

  // An existing folder answered: no placeholder.
  calls.answer = b.id;
  editor.openNewFolderPrompt();
  editor.setNewFolderTitle("b");
  editor.pressCreateFolder();
  EXPECT_EQ(editor.selectedFolderID(), b.id);
  // The one placeholder is the earlier Made, which stays recorded even after the library listed
  // that folder; B added none.
  EXPECT_EQ(editor.createdFolders().size(), 1u);

  click(save);
  ASSERT_EQ(calls.saved.size(), 1u);
  // A bookmark's title is saved as typed, spaces included. Trimming is used only to decide whether
  // it is blank, unlike a new folder's name.
  EXPECT_EQ(std::get<1>(calls.saved[0]), "  Spaced  ");
  EXPECT_EQ(std::get<2>(calls.saved[0]), b.id);
  EXPECT_EQ(calls.dismissed, 1);
}

TEST(BookmarkEditor, AnUnlistedParentIsSavedUnchangedAndCancelSavesNothing) {
  // No folder with this id is passed to the editor, and the folder Lost hangs from the same
  // missing parent, so the picker can offer neither.
  const auto orphanParent = UUID();
  const auto page = bookmark("Page", orphanParent, 0);
  EditorCalls calls;
  BookmarkEditorView editor(page, {folder("Lost", orphanParent, 0)}, calls);
  // Saved without touching the picker. The bookmark must keep its unlisted parent rather than move
  // to the top level unasked.
  editor.pressSave();
  ASSERT_EQ(calls.saved.size(), 1u);
  EXPECT_EQ(std::get<2>(calls.saved[0]), orphanParent);
  BookmarkEditorView top(bookmark("Top", std::nullopt, 0), {}, calls);
  top.pressCancel();
  top.pressSave();
  // Both editors write to the same record. It held one save before, and cancel followed by save
  // brings it to two, so cancel added nothing.
  EXPECT_EQ(calls.saved.size(), 2u);
  EXPECT_FALSE(std::get<2>(calls.saved[1]));
}

struct SheetCalls : BrowserCollectionOwner {
  // One log for the different calls, so a test can check both that something was called and that
  // nothing else was.
  std::vector<std::string> log;
  void openURL(const foundation::URL& u) override { log.push_back("open " + u.string()); }
  void openURLInNewTab(const foundation::URL& u) override { log.push_back("tab " + u.string()); }
  void deleteHistoryEntry(const UUID&) override { log.push_back("delete history"); }
  void deleteBookmarkFolder(const UUID&) override { log.push_back("delete folder"); }
  // The raw value of a range is the same text as the name of its menu item, such as
  // collection.historyAll.
  void clearHistory(BrowserHistoryClearRange range) override { log.push_back(std::string(toRaw(range))); }
  void dismiss() override { log.push_back("dismiss"); }
};

// Counts only the entry lines, since the list also holds a heading for each day.
std::size_t historyRows(BrowserLibraryContent& content) {
  return std::count_if(content.lines().begin(), content.lines().end(),
                       [](const LibraryLine& line) { return line.kind == LibraryLine::Kind::historyEntry; });
}

TEST(BrowserCollection, HistoryLimitSearchSectionsAndClearing) {
  // Ten visits one second apart, newest first, so a limit of 6 keeps Page 0 to Page 5.
  std::vector<ostrel::BrowserHistoryEntry> history;
  for (int i = 0; i < 10; ++i)
    history.push_back(entry("Page " + std::to_string(i), "https://site" + std::to_string(i) + ".example/", 1e9 - i));
  SheetCalls calls;
  ManualIcons icons;
  BrowserCollectionView sheet(BrowserCollectionSection::history, 6, {{}, {}, history}, calls, {}, icons.services());
  Shown shown(sheet);
  auto* content = sheet.libraryContent();
  ASSERT_TRUE(content);
  EXPECT_EQ(historyRows(*content), 6u);
  // This matches only the ninth entry, which lies beyond the six shown: the limit is applied
  // before the search.
  sheet.setSearchText("site8");
  EXPECT_EQ(historyRows(*content), 0u); // only among the six
  EXPECT_EQ(content->emptyTextKey(), "collection.historyNoResults");
  // Clearing depends on there being history, not on whether the search finds any of it.
  EXPECT_TRUE(findWidget(sheet, "collection.clearHistory")->get_sensitive());

  sheet.selectSection(BrowserCollectionSection::bookmarks);
  EXPECT_FALSE(findWidget(sheet, "collection.searchHistory")->get_parent()->get_visible());
  EXPECT_FALSE(findWidget(sheet, "collection.clearHistory")->get_visible());
  EXPECT_EQ(sheet.libraryContent()->emptyTextKey(), "collection.bookmarksEmpty");
  // Goes back through the section's toggle button rather than selectSection, so the button's own
  // handler is covered too.
  dynamic_cast<Gtk::ToggleButton*>(findWidget(sheet, "collection.section.history"))->set_active(true);
  EXPECT_EQ(sheet.selectedSection(), BrowserCollectionSection::history);
  // Coming back to the section has emptied the search and dropped the limit, so the ten entries
  // show.
  EXPECT_EQ(sheet.searchText(), "");
  EXPECT_FALSE(sheet.visibleHistoryLimit());
  EXPECT_EQ(historyRows(*sheet.libraryContent()), 10u);

  // The clear menu's items ask first, naming how many pages go; Cancel keeps them.
  auto clearItem = [&](const char* name) {
    // The items sit in the menu button's popover, so the search starts from there.
    return dynamic_cast<Gtk::Button*>(
        findWidget(*dynamic_cast<Gtk::MenuButton*>(findWidget(sheet, "collection.clearHistory"))->get_popover(), name));
  };
  ASSERT_TRUE(clearItem("collection.historyAll"));
  const auto callsBefore = calls.log.size();
  click(*clearItem("collection.historyAll"));
  auto* alert = sheet.clearHistoryConfirmation().alertForTesting();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->get_name(), "collection.clearHistory.confirm");
  // The question names ten pages, the whole history, and uses the plural form of the text.
  EXPECT_EQ(alert->property_secondary_text().get_value().raw(),
            AppLanguage::localized("collection.clearHistoryConfirm.other", 10));
  alert->response(Gtk::ResponseType::CANCEL);
  // The alert goes away on a later turn. Waiting until it is gone means the next click's alert
  // can't be mistaken for this one.
  TALVO_WAIT_UNTIL(sheet.clearHistoryConfirmation().alertForTesting() == nullptr);
  EXPECT_EQ(calls.log.size(), callsBefore) << "cancelled: nothing cleared";
  click(*clearItem("collection.historyAll"));
  ASSERT_NE(sheet.clearHistoryConfirmation().alertForTesting(), nullptr);
  sheet.clearHistoryConfirmation().alertForTesting()->response(Gtk::ResponseType::ACCEPT);
  // Accepting reaches the owner later as well; exactly one more call is expected.
  TALVO_WAIT_UNTIL(calls.log.size() == callsBefore + 1);
  EXPECT_EQ(calls.log.back(), "collection.historyAll");
  // Nothing visited in the last hour: nothing to ask about, nothing cleared.
  click(*clearItem("collection.historyLastHour"));
  // The entries are dated around 1e9 seconds, in 2001, so none falls in the last hour and no alert
  // is raised.
  EXPECT_EQ(sheet.clearHistoryConfirmation().alertForTesting(), nullptr);
  EXPECT_EQ(calls.log.size(), callsBefore + 1);

  // A row's delete goes through the sheet, which lifts the limit first.
  BrowserCollectionView limited(BrowserCollectionSection::history, 6, {{}, {}, history}, calls, {}, icons.services());
  // Called directly rather than through a row, on a sheet that still has its limit of 6.
  limited.removeHistoryEntry(history[0].id);
  EXPECT_FALSE(limited.visibleHistoryLimit());
  EXPECT_EQ(calls.log.back(), "delete history");

  BrowserCollectionView empty(BrowserCollectionSection::history, std::nullopt, {}, calls, {}, icons.services());
  // A search of spaces only counts as no search, so the text says that the history is empty, not
  // that nothing was found.
  empty.setSearchText("   ");
  EXPECT_FALSE(findWidget(empty, "collection.clearHistory")->get_sensitive());
  EXPECT_EQ(empty.libraryContent()->emptyTextKey(), "collection.historyEmpty");
}

TEST(BrowserCollection, FoldersOpenWithTheirTitleAndBackLeavesThem) {
  const auto work = folder("Work", std::nullopt, 0);
  const auto inside = bookmark("Inside", work.id, 0);
  SheetCalls calls;
  ManualIcons icons;
  // The three lists are bookmarks, folders and history. Inside belongs to Work, so the top level
  // shows the folder's row alone.
  BrowserCollectionView sheet(BrowserCollectionSection::bookmarks, std::nullopt, {{inside}, {work}, {}}, calls, {},
                              icons.services());
  Shown shown(sheet);
  EXPECT_FALSE(findWidget(sheet, "collection.back")->get_visible());
  // The folder row opens the folder on the next turn.
  auto* row = dynamic_cast<Gtk::Button*>(findWidget(*sheet.libraryContent(), "collection.row.open"));
  ASSERT_TRUE(row);
  // A folder shows a folder; a bookmark its site's tile.
  ASSERT_TRUE(findWidget(*row, "collection.row.folderIcon"));
  EXPECT_TRUE(findWidget(*row, "collection.row.folderIcon")->get_visible());
  click(*row);
  TALVO_WAIT_UNTIL(sheet.bookmarkFolderPath().size() == 1);
  // Looked up again, because the list now shows the folder's contents and the earlier pointer was
  // for a row of the top level.
  auto* insideRow = findWidget(*sheet.libraryContent(), "collection.row.open");
  ASSERT_TRUE(insideRow);
  EXPECT_FALSE(findWidget(*insideRow, "collection.row.folderIcon")->get_visible());
  // In an open folder this is the folder's own title; at the top level it is a key for localized
  // text.
  EXPECT_EQ(sheet.titleKey(), "Work");
  EXPECT_TRUE(findWidget(sheet, "collection.back")->get_visible());
  ASSERT_EQ(sheet.libraryContent()->lines().size(), 1u);
  EXPECT_EQ(sheet.libraryContent()->lines()[0].items[0].title(), "Inside");

  // Deleted meanwhile: the folder stays open until left.
  sheet.update({{}, {}, {}});
  EXPECT_EQ(sheet.titleKey(), "Work");
  click(findWidget(sheet, "collection.back"));
  EXPECT_TRUE(sheet.bookmarkFolderPath().empty());
  EXPECT_EQ(sheet.titleKey(), "collection.bookmarks");

  sheet.selectSection(BrowserCollectionSection::downloads);
  EXPECT_TRUE(findWidget(sheet, "collection.placeholder"));
  // With no editor open, Escape goes to the sheet itself and asks the owner to dismiss it.
  sheet.handleEscape();
  EXPECT_EQ(calls.log.back(), "dismiss");
}

TEST(BrowserCollection, EscapeClosesTheEditorBeforeTheSheet) {
  const auto page = bookmark("Page", std::nullopt, 0);
  SheetCalls calls;
  ManualIcons icons;
  BrowserCollectionView sheet(BrowserCollectionSection::bookmarks, std::nullopt, {{page}, {}, {}}, calls, {},
                              icons.services());
  Shown shown(sheet);
  sheet.libraryContent()->editBookmark(page);
  ASSERT_TRUE(sheet.libraryContent()->editor());
  sheet.handleEscape();
  // The editor is removed on a later turn, so the second Escape has to wait until it is gone or it
  // could still meet the editor.
  TALVO_WAIT_UNTIL(!sheet.libraryContent()->editor());
  // The first Escape was used up by the editor: the owner has heard nothing yet.
  EXPECT_TRUE(calls.log.empty());
  sheet.handleEscape();
  EXPECT_EQ(calls.log.back(), "dismiss");
}

TEST(BrowserCollection, ALongHistoryShowsThroughReusedRows) {
  // The visits are a minute apart, newest first, so 2000 of them cover about 33 hours and fall
  // under more than one day heading.
  std::vector<ostrel::BrowserHistoryEntry> history;
  for (int i = 0; i < 2000; ++i)
    history.push_back(entry("Entry " + std::to_string(i), "https://e" + std::to_string(i) + ".example/", 1e9 - i * 60));
  SheetCalls calls;
  ManualIcons icons;
  BrowserCollectionView sheet(BrowserCollectionSection::history, std::nullopt, {{}, {}, history}, calls, {},
                              icons.services());
  Shown shown(sheet);
  // The content holds a line for each entry; the limit checked below is on the widgets built for
  // them.
  EXPECT_EQ(historyRows(*sheet.libraryContent()), 2000u);
  int rows = 0;
  // Held in a std::function so that it can call itself while it walks the whole widget tree.
  std::function<void(GtkWidget*)> count = [&](GtkWidget* widget) {
    if (std::string_view(gtk_widget_get_name(widget)) == "collection.row") ++rows;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      count(child);
  };
  count(GTK_WIDGET(sheet.gobj()));
  // The list keeps a window of a few hundred lines around what shows, never one per entry.
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 500);

  // The list reaches its view a few lines a frame; the oldest entry still arrives, at the end.
  std::function<bool(GtkWidget*)> showsOldest = [&](GtkWidget* widget) {
    // The name is checked first, because the cast to a label holds only for the title widgets.
    if (std::string_view(gtk_widget_get_name(widget)) == "collection.row.title" &&
        std::string_view(gtk_label_get_text(GTK_LABEL(widget))) == "Entry 1999")
      return true;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      if (showsOldest(child)) return true;
    return false;
  };
  auto* list = testsupport::findWidget(sheet, "collection.list");
  ASSERT_NE(list, nullptr);
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(list->get_parent());
  ASSERT_NE(scroller, nullptr);
  auto adjustment = scroller->get_vadjustment();
  // The comma expression scrolls to the end again on each poll. The upper bound grows as more
  // lines arrive, so a single jump would stop at what was the end at that moment and might never
  // show Entry 1999.
  TALVO_WAIT_UNTIL((adjustment->set_value(adjustment->get_upper()), showsOldest(GTK_WIDGET(sheet.gobj()))));
}

} // namespace
