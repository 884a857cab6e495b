/*
 * Saves and loads whole libraries through BrowserLibraryStore in temporary folders, then checks
 * both the returned state and the files left on disk. Several store objects on one folder stand
 * for several windows: each loads a state, changes its copy and saves it whole, and the store
 * merges that with what others wrote. The damage cases write a broken file first and follow it
 * through loading, the reported issue and the copy moved aside. Background saves are read back
 * from disk after the stores that queued them are destroyed.
 */
#include <gtest/gtest.h>

#include "LedrumTestValues.h"
#include "ledrum/BrowserLibraryStore.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

using namespace ledrum;
using namespace ledrumtest;
namespace fs = std::filesystem;

namespace {

// Tests rely on the order here: bookmark 0 is "top" without a parent, bookmark 1 is "inside" in
// the folder, and history holds "a" before "b". They keep the returned value for comparing instead
// of calling this twice.
BrowserLibraryState sampleLibrary() {
  BrowserLibraryState state;
  ostrel::BrowserBookmarkFolder folder(foundation::UUID(), "Folder", std::nullopt, 0, foundation::Date(1700000000),
                                       foundation::Date(1700000002));
  state.bookmarkFolders.push_back(folder);
  state.bookmarks.push_back(bookmark("top"));
  state.bookmarks.push_back(bookmark("inside", folder.id));
  state.history.push_back(historyEntry("a"));
  state.history.push_back(historyEntry("b"));
  return state;
}

} // namespace

TEST(BrowserLibraryStore, EmptyUntilSavedThenRoundTripsExactly) {
  // Set up before the store, since a store built without a folder takes its path from
  // AppFolders::data().
  testsupport::TempTalvoHome home;
  BrowserLibraryStore store;
  EXPECT_EQ(store.filePath(), runtime::AppFolders::data() / "Library" / "library-v1.json");
  EXPECT_EQ(store.load(), BrowserLibraryState{});

  const auto library = sampleLibrary();
  ASSERT_TRUE(store.save(library));
  // A second store object does the loading, so the answer cannot come from a copy held by the one
  // that saved.
  EXPECT_EQ(BrowserLibraryStore().load(), library);
  EXPECT_FALSE(store.lastIssue());
}

TEST(BrowserLibraryStore, GarbageFileIsSetAsideAndReportedAndTheStoreStartsEmpty) {
  testsupport::TempFolder folder;
  const fs::path file = folder.path() / "library-v1.json";
  ASSERT_TRUE(runtime::writeFileAtomically(file, "{\"bookmarks\": [garbage"));
  std::vector<StoreIssue> reported;
  // Connected before load(), because the issue is announced while the file is being read. The
  // handler refers to the local vector, so it is disconnected as soon as loading is done.
  auto connection = storeIssueFound().connect([&](const StoreIssue& issue) { reported.push_back(issue); });

  BrowserLibraryStore store(folder.path());
  EXPECT_EQ(store.load(), BrowserLibraryState{});
  connection.disconnect();

  ASSERT_EQ(reported.size(), 1u);
  ASSERT_TRUE(reported[0].movedTo);
  EXPECT_EQ(runtime::readWholeFile(*reported[0].movedTo).value(), "{\"bookmarks\": [garbage");
  // The same issue reaches listeners and stays readable on the store that met it.
  EXPECT_EQ(store.lastIssue(), reported[0]);

  // A later save writes a fresh file and leaves the set-aside copy alone.
  const auto library = sampleLibrary();
  ASSERT_TRUE(store.save(library));
  EXPECT_EQ(BrowserLibraryStore(folder.path()).load(), library);
  EXPECT_EQ(setAsideFiles(folder.path()).size(), 1u);
}

TEST(BrowserLibraryStore, ABadRecordCostsOnlyThatRecordAndTheOriginalIsKept) {
  testsupport::TempFolder folder;
  BrowserLibraryStore writer(folder.path());
  const auto library = sampleLibrary();
  ASSERT_TRUE(writer.save(library));

  // Damage the second bookmark by hand: "url" becomes a number.
  const fs::path file = writer.filePath();
  auto document = nlohmann::json::parse(runtime::readWholeFile(file).value());
  document["bookmarks"][1]["url"] = 42;
  // Kept as a string because dump() need not lay the text out as the store does; the copy moved
  // aside is later compared with exactly these bytes.
  const std::string damaged = document.dump();
  ASSERT_TRUE(runtime::writeFileAtomically(file, damaged));

  BrowserLibraryStore reader(folder.path());
  const auto loaded = reader.load();
  // Only "inside" is lost: two bookmarks were saved, and the one at index 1 no longer has a usable
  // URL.
  ASSERT_EQ(loaded.bookmarks.size(), 1u);
  EXPECT_EQ(loaded.bookmarks[0], library.bookmarks[0]);
  EXPECT_EQ(loaded.history, library.history);
  ASSERT_TRUE(reader.lastIssue());
  // The reason gives the list and the zero-based position of the record that was dropped.
  EXPECT_NE(reader.lastIssue()->reason.find("bookmarks[1]"), std::string::npos);
  EXPECT_EQ(runtime::readWholeFile(reader.lastIssue()->movedTo.value()).value(), damaged);
  // The readable part is back in place for other windows.
  EXPECT_EQ(BrowserLibraryStore(folder.path()).load(), loaded);
}

TEST(BrowserLibraryStore, WindowsSavingTheirWholeLibraryKeepEachOthersChanges) {
  testsupport::TempFolder folder;
  const auto initial = sampleLibrary();
  ASSERT_TRUE(BrowserLibraryStore(folder.path()).save(initial));

  BrowserLibraryStore windowA(folder.path());
  BrowserLibraryStore windowB(folder.path());
  // Both windows start from the same state. What a window last loaded or saved is the base that
  // shows which differences in its next save are its own changes.
  auto a = windowA.load();
  auto b = windowB.load();

  a.bookmarks.push_back(bookmark("fromA"));
  a.history[0].title = "renamed in A";
  ASSERT_TRUE(windowA.save(a));

  b.bookmarks.push_back(bookmark("fromB"));
  b.history.erase(b.history.begin() + 1); // B deletes entry "b"
  // B's copy still has the old title of entry "a" and lacks "fromA". Neither differs from what B
  // loaded, so neither may undo what A has just written.
  ASSERT_TRUE(windowB.save(b));

  // A saves again without knowing about B: B's bookmark and B's deletion hold.
  a.bookmarks[0].title = "top, edited in A";
  // A's copy still contains entry "b" and lacks "fromB". Since A has not changed "b" after its
  // last save, the entry's absence on disk counts as a deletion and it does not come back.
  ASSERT_TRUE(windowA.save(a));

  const auto merged = BrowserLibraryStore(folder.path()).load();
  std::vector<std::string> titles;
  for (const auto& item : merged.bookmarks) titles.push_back(item.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"top, edited in A", "inside", "fromA", "fromB"}));
  ASSERT_EQ(merged.history.size(), 1u);
  EXPECT_EQ(merged.history[0].title, "renamed in A");
}

TEST(BrowserLibraryStore, FileThatCannotBeMovedAsideIsNeverOverwritten) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
  testsupport::TempFolder folder;
  const fs::path file = folder.path() / "library-v1.json";
  ASSERT_TRUE(runtime::writeFileAtomically(file, "not json"));
  // Moving a file needs write permission on its folder, not on the file. Taking it away leaves the
  // file readable but impossible to set aside.
  fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::remove);

  BrowserLibraryStore store(folder.path());
  EXPECT_EQ(store.load(), BrowserLibraryState{});
  // Loading still gave an empty library, yet saving has to refuse: writing would destroy the only
  // copy of the unreadable content.
  EXPECT_EQ(store.save(sampleLibrary()).error(), StoreError::unreadableFile);
  // Entries of the folder cannot be deleted without this permission. The checks before it use
  // EXPECT, which carries on after a failure, so this line is still reached.
  fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(runtime::readWholeFile(file).value(), "not json");
}

TEST(BrowserLibraryStore, BackgroundSavesAreSeenAtOnceCoalesceAndLandBeforeTheStoreGoes) {
  testsupport::TempFolder folder;
  auto first = sampleLibrary();
  auto second = first;
  second.history.push_back(historyEntry("second"));
  {
    // The inner scope matters: both stores are destroyed at its end, and that is what the checks
    // on the disk content rely on.
    BrowserLibraryStore window(folder.path());
    EXPECT_EQ(window.load(), BrowserLibraryState{});
    window.saveInBackground(first);
    window.saveInBackground(second);
    // Another window of this process sees the newest state before it is on disk.
    BrowserLibraryStore other(folder.path());
    auto mine = other.load();
    EXPECT_EQ(mine, second);
    // Its own change merges with what the first window queued.
    mine.bookmarks.push_back(bookmark("other"));
    other.saveInBackground(mine);
    auto third = second;
    // This removes entry "a" from a copy that knows nothing of the bookmark "other", so the save
    // must apply the deletion without dropping the other window's bookmark.
    third.history.erase(third.history.begin());
    window.saveInBackground(third);
  }
  // Both stores are gone: everything they queued is on disk, in the same bytes a direct save writes.
  auto expected = first;
  // Starting from "a", "b", the deletion leaves "b", and the entry added by the second save
  // follows it: "b", "second".
  expected.history.erase(expected.history.begin());
  expected.history.push_back(second.history.back());
  const auto loaded = BrowserLibraryStore(folder.path()).load();
  EXPECT_EQ(loaded.history, expected.history);
  ASSERT_EQ(loaded.bookmarks.size(), expected.bookmarks.size() + 1);
  EXPECT_EQ(loaded.bookmarks.back().title, "other");
  testsupport::TempFolder direct;
  // Saving the merged library directly into an empty folder yields the reference bytes for the
  // background writer.
  ASSERT_TRUE(BrowserLibraryStore(direct.path()).save(loaded));
  EXPECT_EQ(runtime::readWholeFile(folder.path() / BrowserLibraryStore::fileName).value(),
            runtime::readWholeFile(direct.path() / BrowserLibraryStore::fileName).value());
}

// A write killed mid-way leaves its temporary file beside the store; the next
// start removes it, and nothing else of the folder.
TEST(BrowserLibraryStore, TemporaryFilesOfAKilledWriteGoAtTheNextStart) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / BrowserLibraryStore::fileName;
  const auto library = sampleLibrary();
  ASSERT_TRUE(BrowserLibraryStore(folder.path()).save(library));
  // A leftover has the store's file name, a dot and six letters or digits. The files listed next
  // each miss that form: one suffix is much longer, one has three characters, and one belongs to
  // another file name.
  const auto left = folder.write(file.filename().string() + ".Ab3dE9", "{\"bookmarks\":[");
  const std::vector<fs::path> kept = {
      folder.write(file.filename().string() + ".unreadable-1700000000000", "{"),
      folder.write(file.filename().string() + ".Ab3", "short"),
      folder.write("other.json.Ab3dE9", "another file's"),
  };
  // The name fits the form of a leftover, but it is a directory, and cleaning up must pass over
  // it.
  fs::create_directory(folder.path() / (file.filename().string() + ".Zz9Zz9"));
  EXPECT_EQ(BrowserLibraryStore(folder.path()).load(), library);
  EXPECT_FALSE(fs::exists(left));
  for (const auto& each : kept) EXPECT_TRUE(fs::exists(each)) << each;
  EXPECT_TRUE(fs::is_directory(folder.path() / (file.filename().string() + ".Zz9Zz9")));
}
