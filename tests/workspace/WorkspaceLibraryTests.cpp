/*
 * Checks a workspace's library: bookmark order and folders, history clearing, an unreadable
 * library file and website data clearing. Where a test needs prepared entries, it saves a state
 * through the store, builds a workspace that loads it, acts through library() or tabs() and reads
 * the result back. The save has to come before make(), or the workspace starts without those
 * entries. Some tests then build a second workspace on the same home and compare, so a change held
 * only in memory fails.
 */
#include <fstream>

#include "WorkspaceFixture.h"

#include <limits>

namespace workspacetest {
namespace {

class LibraryTest : public WorkspaceTest {
protected:
  ostrel::BrowserBookmark bookmark(std::string title, std::optional<foundation::UUID> parent, std::int64_t order) {
    return ostrel::BrowserBookmark(foundation::UUID(), title, url("https://example.com/" + title), "", parent, order,
                                   foundation::Date(1), foundation::Date(1));
  }
  ostrel::BrowserBookmarkFolder folder(std::string title, std::optional<foundation::UUID> parent, std::int64_t order) {
    return ostrel::BrowserBookmarkFolder(foundation::UUID(), title, parent, order, foundation::Date(1),
                                         foundation::Date(1));
  }
  // The id must belong to a bookmark in the library, as there is no result for a missing one. The
  // tests look the bookmark up again after each update instead of keeping the reference.
  const ostrel::BrowserBookmark& find(const BrowserWorkspace& w, const foundation::UUID& id) {
    return *std::find_if(w.library().bookmarks().begin(), w.library().bookmarks().end(),
                         [&](const auto& b) { return b.id == id; });
  }
};

TEST_F(LibraryTest, MovingABookmarkPutsItAtTheEndOfItsNewParent) {
  ledrum::BrowserLibraryState state;
  auto full = folder("Full", std::nullopt, 0);
  auto empty = folder("Empty", std::nullopt, 1);
  auto sub = folder("Sub", full.id, 7);
  state.bookmarkFolders = {full, empty, sub};
  auto moving = bookmark("moving", std::nullopt, 2);
  auto sibling = bookmark("sibling", std::nullopt, 2);
  state.bookmarks = {moving, sibling, bookmark("a", full.id, 0), bookmark("b", full.id, 4)};
  ASSERT_TRUE(ledrum::BrowserLibraryStore().save(state));
  auto workspace = make();

  workspace->library().updateBookmark(moving.id, " Renamed ", std::nullopt); // same parent: order kept
  EXPECT_EQ(find(*workspace, moving.id).sortOrder, 2);
  EXPECT_EQ(find(*workspace, moving.id).title, "Renamed");
  workspace->library().updateBookmark(moving.id, "Renamed", full.id);
  // Folders and bookmarks share one numbering: Full holds a at 0, b at 4 and the folder Sub at 7,
  // so the newcomer gets 7 + 1.
  EXPECT_EQ(find(*workspace, moving.id).sortOrder, 8);
  EXPECT_EQ(find(*workspace, moving.id).folder, "Full");
  workspace->library().updateBookmark(moving.id, "Renamed", empty.id);
  EXPECT_EQ(find(*workspace, moving.id).sortOrder, 0);
  workspace->library().updateBookmark(moving.id, "Renamed", foundation::UUID()); // no such folder: top level
  EXPECT_FALSE(find(*workspace, moving.id).parentFolderID);
  EXPECT_EQ(find(*workspace, moving.id).folder, "");
  // The top level now holds Full at 0, Empty at 1 and sibling at 2, so the next order is 3; the
  // bookmark's earlier 2 is not restored.
  EXPECT_EQ(find(*workspace, moving.id).sortOrder, 3);
  workspace->library().updateBookmark(moving.id, "   ", std::nullopt); // blank title: nothing
  EXPECT_EQ(find(*workspace, moving.id).title, "Renamed");
  EXPECT_EQ(make()->library().bookmarks(), workspace->library().bookmarks());
}

TEST_F(LibraryTest, MovingIntoALevelAtTheLargestOrderRenumbersItInsteadOfOverflowing) {
  constexpr auto largest = std::numeric_limits<std::int64_t>::max();
  ledrum::BrowserLibraryState state;
  auto full = folder("Full", std::nullopt, 0);
  // This folder lies between low at -9 and the two bookmarks at 3, so renumbering has to sort
  // folders and bookmarks together and cope with negative orders.
  auto inner = folder("inner", full.id, -5);
  state.bookmarkFolders = {full, inner};
  auto moving = bookmark("moving", std::nullopt, 1);
  auto top = bookmark("top", full.id, largest);
  auto low = bookmark("low", full.id, -9);
  // item10 and Item2 share order 3 and item10 is stored first, yet Item2 is expected ahead of it
  // below, so stored order does not settle a tie.
  auto item10 = bookmark("item10", full.id, 3);
  auto item2 = bookmark("Item2", full.id, 3);
  state.bookmarks = {moving, top, low, item10, item2};
  ASSERT_TRUE(ledrum::BrowserLibraryStore().save(state));
  auto workspace = make();

  // Full already holds the largest 64-bit order, so there is no higher number to give. The old
  // orders -9, -5, 3, 3 and the largest become 0 to 4, and the moved bookmark gets 5.
  workspace->library().updateBookmark(moving.id, "moving", full.id);
  // The level keeps its order, numbered from 0; the newcomer comes last; nothing is lost.
  EXPECT_EQ(find(*workspace, low.id).sortOrder, 0);
  // Index 1 is still inner: the list keeps the order in which the folders were saved, and only the
  // sort numbers change.
  EXPECT_EQ(workspace->library().bookmarkFolders()[1].sortOrder, 1);
  EXPECT_EQ(find(*workspace, item2.id).sortOrder, 2);
  EXPECT_EQ(find(*workspace, item10.id).sortOrder, 3);
  EXPECT_EQ(find(*workspace, top.id).sortOrder, 4);
  EXPECT_EQ(find(*workspace, moving.id).sortOrder, 5);
  EXPECT_EQ(find(*workspace, moving.id).parentFolderID, full.id);
  EXPECT_EQ(workspace->library().bookmarks().size(), 5u);
  EXPECT_EQ(make()->library().bookmarks(), workspace->library().bookmarks());

  // A new folder beside a top level at the largest order as well.
  ledrum::BrowserLibraryState crowded;
  crowded.bookmarkFolders = {folder("last", std::nullopt, largest)};
  ASSERT_TRUE(ledrum::BrowserLibraryStore().save(crowded));
  auto second = make();
  const auto made = second->library().createBookmarkFolder("made", std::nullopt);
  ASSERT_TRUE(made);
  EXPECT_EQ(second->library().bookmarkFolders()[0].sortOrder, 0);
  EXPECT_EQ(second->library().bookmarkFolders()[1].sortOrder, 1);
}

TEST_F(LibraryTest, FoldersAreFoundWithoutCaseAndDeletedFoldersHandTheirContentsUp) {
  auto workspace = make();
  const auto work = workspace->library().createBookmarkFolder("work", std::nullopt);
  ASSERT_TRUE(work);
  // Surrounding spaces and case are ignored, and a match returns the existing folder's id. Names
  // are compared within one parent only, which is why "Work" inside work makes a second folder
  // below.
  EXPECT_EQ(workspace->library().createBookmarkFolder("  Work ", std::nullopt), work);
  EXPECT_EQ(workspace->library().bookmarkFolders().size(), 1u);
  const auto inner = workspace->library().createBookmarkFolder("Work", work);
  ASSERT_TRUE(inner);
  EXPECT_NE(inner, work);
  EXPECT_FALSE(workspace->library().createBookmarkFolder("   ", std::nullopt));

  workspace->tabs().submitAddress("https://example.com/page").value();
  const auto saved = workspace->tabs().bookmarkSelectedPage();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->sortOrder, 1); // after the top-level folder
  EXPECT_EQ(workspace->library().bookmarks().front().id, saved->id);
  workspace->library().updateBookmark(saved->id, "Page", inner);
  workspace->library().deleteBookmarkFolder(*inner);
  // The deleted folder's parent is work, so the bookmark goes up one level, not to the top, and
  // its folder name follows.
  EXPECT_EQ(find(*workspace, saved->id).parentFolderID, work);
  EXPECT_EQ(find(*workspace, saved->id).folder, "work");
  // Bookmarking again refreshes, never duplicates or moves.
  const auto again = workspace->tabs().bookmarkSelectedPage();
  EXPECT_EQ(again->id, saved->id);
  EXPECT_EQ(again->parentFolderID, work);
  EXPECT_EQ(workspace->library().bookmarks().size(), 1u);
}

TEST_F(LibraryTest, HistoryClearsByRangeAndBySiteIgnoringHostCase) {
  ledrum::BrowserLibraryState state;
  // One moment serves all the entries. The ages of 59 and 61 minutes lie on either side of the
  // hour, with a minute to spare for the time the test itself takes.
  const auto now = foundation::Date::now();
  auto entry = [&](const std::string& address, double ageSeconds) {
    return ostrel::BrowserHistoryEntry(foundation::UUID(), address, url(address), 1,
                                       now.addingTimeInterval(-ageSeconds), {});
  };
  state.history = {entry("https://Example.COM/recent", 59 * 60), entry("https://example.com/older", 61 * 60),
                   entry("https://www.example.com/sub", 86400 * 2), entry("https://notexample.com/", 86400 * 3),
                   entry("https://other.org/", 86400 * 40)};
  ASSERT_TRUE(ledrum::BrowserLibraryStore().save(state));
  auto workspace = make();
  workspace->library().clearHistory(BrowserHistoryClearRange::lastHour);
  ASSERT_EQ(workspace->library().history().size(), 4u);
  EXPECT_EQ(workspace->library().history()[0].url.string(), "https://example.com/older");
  workspace->library().clearHistory(std::optional<std::string>("EXAMPLE.com"));
  ASSERT_EQ(workspace->library().history().size(), 2u);
  EXPECT_EQ(workspace->library().history()[0].url.string(), "https://notexample.com/");
  workspace->library().clearHistory(std::optional<std::string>());
  EXPECT_TRUE(workspace->library().history().empty());
  EXPECT_TRUE(make()->library().history().empty());
  // The raw value is the full dotted string; the bare case name gives no range.
  EXPECT_EQ(browserHistoryClearRangeFromRaw("collection.historyLastWeek"), BrowserHistoryClearRange::lastWeek);
  EXPECT_FALSE(browserHistoryClearRangeFromRaw("lastWeek"));
}

TEST_F(LibraryTest, AnUnreadableLibraryIsSetAsideNotOverwritten) {
  const auto file = ledrum::BrowserLibraryStore().filePath();
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the text is on disk before make()
  // reads the file.
  std::ofstream(file) << "{ broken";
  auto workspace = make();
  EXPECT_TRUE(workspace->library().bookmarks().empty());
  // Changes the history after the failed load, the point at which a save could replace the broken
  // file.
  workspace->tabs().recordVisit(workspace->tabs().selectedTab()->id, "A", url("https://example.com/"));
  bool keptCopy = false;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().find("unreadable") == std::string::npos) continue;
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    keptCopy = keptCopy || text == "{ broken";
  }
  EXPECT_TRUE(keptCopy);
}

TEST_F(LibraryTest, WebsiteDataClearingCompletes) {
  auto workspace = make();
  bool done = false;
  workspace->library().clearWebsiteData(std::nullopt, false, false,
                                        [&](sorvane::WebsiteDataClearOutcome outcome) { done = outcome.has_value(); });
  // There is no main loop wait here, so the callback has to run before the call returns. The
  // second call is given a wait and may finish later; done is reset first so that it cannot pass
  // on this result.
  EXPECT_TRUE(done);
  done = false;
  workspace->library().clearWebsiteData(std::string("example.com"), true, true,
                                        [&](sorvane::WebsiteDataClearOutcome outcome) { done = outcome.has_value(); });
  TALVO_WAIT_UNTIL(done);
}

} // namespace
} // namespace workspacetest
