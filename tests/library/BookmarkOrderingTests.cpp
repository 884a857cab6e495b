/*
 * Checks how deleting a bookmark folder moves its children up to the folder's parent level. Each
 * test fills a small in-memory library, has deleteFolder change its two lists in place, and then
 * compares places, folder titles and change times. Promoted children are numbered one after
 * another behind the highest sort order at the new level, in the order they had inside the deleted
 * folder. A deletion that cannot be done returns false and must leave both lists as they were.
 */
#include <gtest/gtest.h>

#include <limits>

#include "library/BookmarkOrdering.h"

using ostrel::BrowserBookmark;
using ostrel::BrowserBookmarkFolder;

namespace {

// Records are made with the earlier time and deletions run with the later one, so updatedAt tells
// which records a deletion touched.
const foundation::Date created(1700000000);
const foundation::Date later(1800000000);

// The two lists deleteFolder works on, with helpers that add a record and return its identity.
// Tests hold identities rather than references, because adding and deleting move the elements of
// the vectors.
struct Library {
  std::vector<BrowserBookmarkFolder> folders;
  std::vector<BrowserBookmark> bookmarks;

  foundation::UUID folder(const std::string& title, std::optional<foundation::UUID> parent, std::int64_t order) {
    folders.emplace_back(foundation::UUID(), title, parent, order, created, created);
    return folders.back().id;
  }
  // The folder title starts as "old", which fits no folder here, so a test can see whether the
  // deletion rewrote it.
  foundation::UUID bookmark(const std::string& title, std::optional<foundation::UUID> parent, std::int64_t order,
                            const std::string& folderTitle = "old") {
    // The current count goes into the address, so each bookmark of a library gets a different one.
    bookmarks.emplace_back(foundation::UUID(), title, foundation::URL::parse("https://example.com/" + std::to_string(bookmarks.size())).value(),
                           folderTitle, parent, order, created, created);
    return bookmarks.back().id;
  }
  // Looks an identity up among the folders, then among the bookmarks, and returns its parent and
  // sort order. A missing record is reported as a failure, because the empty result alone would
  // read as top level, position 0.
  std::pair<std::optional<foundation::UUID>, std::int64_t> placeOf(const foundation::UUID& id) const {
    for (const auto& f : folders)
      if (f.id == id) return {f.parentID, f.sortOrder};
    for (const auto& b : bookmarks)
      if (b.id == id) return {b.parentFolderID, b.sortOrder};
    ADD_FAILURE() << "no record";
    return {};
  }
};

} // namespace

TEST(BookmarkOrdering, ChildrenMoveUpAfterTheParentsItemsInPromotionOrder) {
  // The parent holds a folder (0), the deleted folder (1) and a bookmark (4).
  Library library;
  const auto parent = library.folder("Parent", std::nullopt, 0);
  const auto sibling = library.folder("Sibling", parent, 0);
  const auto doomed = library.folder("Doomed", parent, 1);
  const auto siblingBookmark = library.bookmark("s", parent, 4, "Parent");
  // Shares sort order 2 with bookmark "a" so that the title has to decide between them, while "c"
  // with 0 goes ahead of both.
  const auto subfolder = library.folder("B", doomed, 2);
  const auto a = library.bookmark("a", doomed, 2);
  const auto c = library.bookmark("c", doomed, 0);
  const auto grandchild = library.bookmark("g", subfolder, 7, "B");

  ASSERT_TRUE(BookmarkOrdering::deleteFolder(doomed, library.folders, library.bookmarks, later));
  // Four folders were made and only the doomed one goes. Its subfolder moves up instead of being
  // deleted with it.
  EXPECT_EQ(library.folders.size(), 3u);
  using Place = std::pair<std::optional<foundation::UUID>, std::int64_t>;
  // The highest order at the parent is the bookmark's 4, so numbering starts at 4 + 1 = 5 and
  // gives c 5, a 6 and B 7. The gap between 1 and 4 is not filled.
  EXPECT_EQ(library.placeOf(c), Place(parent, 5));
  EXPECT_EQ(library.placeOf(a), Place(parent, 6));  // "a" before "B": letter case is ignored
  EXPECT_EQ(library.placeOf(subfolder), Place(parent, 7));
  EXPECT_EQ(library.placeOf(sibling), Place(parent, 0));
  EXPECT_EQ(library.placeOf(siblingBookmark), Place(parent, 4));
  // Only direct children move. The subfolder keeps its identity, so what lies inside it needs no
  // change.
  EXPECT_EQ(library.placeOf(grandchild), Place(subfolder, 7));
  // Moved bookmarks get the new time and the title of their new folder. The others, the grandchild
  // included, must keep their old time.
  for (const auto& b : library.bookmarks) {
    const bool moved = b.id == a || b.id == c;
    EXPECT_EQ(b.updatedAt, moved ? later : created) << b.title;
    if (moved) {
      EXPECT_EQ(b.folder, "Parent");
    }
  }
  for (const auto& f : library.folders) EXPECT_EQ(f.updatedAt, f.id == subfolder ? later : created) << f.title;
}

TEST(BookmarkOrdering, NumberingAndTies) {
  struct Case {
    std::string name;
    std::vector<std::int64_t> parentOrders;  // bookmarks the parent level already holds
    std::vector<std::tuple<bool, std::string, std::int64_t>> children;  // (is folder, title, sort order)
    std::vector<std::string> expectedTitles;  // promotion order
    std::int64_t firstOrder;
  };
  const std::vector<Case> cases = {
      {"empty parent starts at zero", {}, {{false, "x", 3}, {false, "y", 1}}, {"y", "x"}, 0},
      {"negative maximum", {-3, -9}, {{false, "x", 0}}, {"x"}, -2},
      {"bookmarks count at the parent", {9, 2}, {{true, "f", 0}}, {"f"}, 10},
      {"never interleaved", {1}, {{false, "low", -50}, {false, "high", 50}}, {"low", "high"}, 2},
      {"sort orders compare as numbers", {}, {{false, "ten", 10}, {false, "nine", 9}}, {"nine", "ten"}, 0},
      {"digits in titles by value", {}, {{false, "Item 10", 1}, {false, "Item 9", 1}}, {"Item 9", "Item 10"}, 0},
      {"equal keys keep folders first", {}, {{false, "Same", 4}, {true, "same", 4}}, {"same", "Same"}, 0},
  };
  for (const auto& test : cases) {
    Library library;
    // Order 100 is higher than any in the table. The empty-parent case still expects 0 and not
    // 101, so the deleted folder itself doesn't count toward the highest order.
    const auto doomed = library.folder("Doomed", std::nullopt, 100);
    // All of these are titled "p", which is how they are told apart from the promoted bookmarks
    // further down.
    for (auto order : test.parentOrders) library.bookmark("p", std::nullopt, order);
    for (const auto& [isFolder, title, order] : test.children) {
      if (isFolder) library.folder(title, doomed, order);
      else library.bookmark(title, doomed, order);
    }
    ASSERT_TRUE(BookmarkOrdering::deleteFolder(doomed, library.folders, library.bookmarks, later)) << test.name;
    std::vector<std::pair<std::int64_t, std::string>> promoted;
    // The doomed folder was the only one at the top level, so every folder left is a promoted
    // child.
    for (const auto& f : library.folders) promoted.emplace_back(f.sortOrder, f.title);
    for (const auto& b : library.bookmarks)
      if (b.title != "p") {
        // These children land at the top level, which has no folder: the title becomes empty and
        // the parent is unset.
        EXPECT_EQ(b.folder, "") << test.name;
        EXPECT_FALSE(b.parentFolderID) << test.name;
        promoted.emplace_back(b.sortOrder, b.title);
      }
    // Sorting by the new order gives the promotion sequence. The titles in the pairs would matter
    // only if two orders were equal, which the check below rules out.
    std::sort(promoted.begin(), promoted.end());
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < promoted.size(); ++i) {
      // The numbers must run on without gaps. For orders -3 and -9 at the parent, the first child
      // gets -3 + 1 = -2.
      EXPECT_EQ(promoted[i].first, test.firstOrder + static_cast<std::int64_t>(i)) << test.name;
      titles.push_back(promoted[i].second);
    }
    EXPECT_EQ(titles, test.expectedTitles) << test.name;
  }
}

TEST(BookmarkOrdering, NothingChangesWithoutARoomOrAFolder) {
  Library library;
  const auto empty = library.folder("Empty", std::nullopt, 0);
  const auto full = library.folder("Full", std::nullopt, 1);
  library.bookmark("inside", full, 0);
  // Takes the largest possible order at the top level, so nothing can be numbered behind it.
  library.bookmark("top", std::nullopt, std::numeric_limits<std::int64_t>::max());
  const auto before = library;

  // A fresh identity that no folder has.
  EXPECT_FALSE(BookmarkOrdering::deleteFolder(foundation::UUID(), library.folders, library.bookmarks, later));
  // The children would need sort orders past the largest value.
  EXPECT_FALSE(BookmarkOrdering::deleteFolder(full, library.folders, library.bookmarks, later));
  // Both lists are compared with the copy, so a deletion that stopped halfway would show.
  EXPECT_EQ(library.folders, before.folders);
  EXPECT_EQ(library.bookmarks, before.bookmarks);

  // An empty folder goes alone; nothing else is touched.
  ASSERT_TRUE(BookmarkOrdering::deleteFolder(empty, library.folders, library.bookmarks, later));
  // Deleting "Empty" works although the level is full, since without children no new order is
  // needed. Only "Full" remains.
  EXPECT_EQ(library.folders, std::vector<BrowserBookmarkFolder>{before.folders[1]});
  EXPECT_EQ(library.bookmarks, before.bookmarks);

  // Room for exactly the children there are: the last one takes the largest value.
  Library edge;
  const auto pair = edge.folder("Pair", std::nullopt, 0);
  const auto first = edge.bookmark("first", pair, 0);
  const auto second = edge.bookmark("second", pair, 1);
  // Two below the largest value leaves room for two children: they get max - 1 and max. A third
  // would not fit.
  edge.bookmark("top", std::nullopt, std::numeric_limits<std::int64_t>::max() - 2);
  ASSERT_TRUE(BookmarkOrdering::deleteFolder(pair, edge.folders, edge.bookmarks, later));
  EXPECT_EQ(edge.placeOf(first).second, std::numeric_limits<std::int64_t>::max() - 1);
  EXPECT_EQ(edge.placeOf(second).second, std::numeric_limits<std::int64_t>::max());

  // A parent that no longer exists is kept as the children's parent, with no folder title.
  Library orphan;
  // An identity that is never given to a folder.
  const auto ghost = foundation::UUID();
  const auto lost = orphan.folder("Lost", ghost, 0);
  const auto child = orphan.bookmark("child", lost, 0);
  ASSERT_TRUE(BookmarkOrdering::deleteFolder(lost, orphan.folders, orphan.bookmarks, later));
  // Nothing else lies under the missing parent, so numbering starts at 0.
  EXPECT_EQ(orphan.placeOf(child), (std::pair<std::optional<foundation::UUID>, std::int64_t>(ghost, 0)));
  EXPECT_EQ(orphan.bookmarks[0].folder, "");
}
