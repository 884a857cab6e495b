// The library store on a disk that refuses writes: each refused save says so
// with its reason, the store keeps working from what it has, and the newest
// state reaches the disk once space is back (a later save, or the last try
// at quit). A damaged file set aside is announced with where it was kept.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "LedrumTestValues.h"
#include "foundation/JsonCoding.h"
#include "ledrum/BrowserLibraryStore.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"
#include "support/MainLoopWait.h"
#include "support/RefusingDisk.h"
#include "support/TempTalvoHome.h"

using namespace ledrum;
using namespace ledrumtest;
using runtime::FileError;
using runtime::StoredData;
using runtime::StoreNotice;

namespace {

// Runs the queued main-loop work first, so that notices still on their way are included, then
// takes the list. Taking empties it, which is why tests also call this at their start and throw
// the result away: what an earlier test left behind would break the exact comparisons below.
std::vector<StoreNotice> noticesNow() {
  EXPECT_TRUE(testsupport::runQueuedWork());
  return runtime::takeStoreNotices();
}

// The notice expected for a refused save. The path stays empty because nothing was set aside, and
// whole notices are compared, so a path in the real one would fail the test.
StoreNotice notSaved(StoredData what, FileError why) { return {StoreNotice::Kind::notSaved, what, why, {}}; }

} // namespace

TEST(StoreRefused, RefusedLibrarySavesAreToldAndTheNewestStateLandsOnceSpaceIsBack) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  const auto folder = disk.path() / "Library";
  (void)noticesNow();
  // Created after the old notices are dropped, so whatever is told from here on comes from this
  // store.
  BrowserLibraryStore store(folder);
  BrowserLibraryState state;
  state.bookmarks.push_back(bookmark("kept"));
  // Lands on the healthy disk, so the file holds one bookmark and the refusals below can only come
  // from filling the disk.
  ASSERT_TRUE(store.save(state));

  disk.fill();
  state.bookmarks.push_back(bookmark("new"));
  // The second argument says which kind of data changed. One file holds them all, so this is what
  // decides the kind the notice names.
  EXPECT_FALSE(store.save(state, StoredData::bookmarks));
  EXPECT_EQ(store.lastWriteFailure(), FileError::diskFull);
  state.history.push_back(historyEntry("visited"));
  // A background save returns no result, so its refusal shows only as a notice. The flush has the
  // write tried before the notices are read.
  store.saveInBackground(state, StoredData::history);
  store.flush();
  // Compares the whole list: one notice for each kind, in the order of the refusals, and nothing
  // besides.
  EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::bookmarks, FileError::diskFull),
                                       notSaved(StoredData::history, FileError::diskFull)}));
  // The file still holds only "kept". The second bookmark comes from the state the store holds on
  // to after the refused save.
  EXPECT_EQ(store.load().bookmarks.size(), 2u) << "this process still sees what it could not write";

  disk.giveSpaceBack();
  // Tries the waiting states again and returns notices for what still could not be written, so an
  // empty result means everything landed.
  EXPECT_TRUE(runtime::retryUnsavedStores().empty());
  // Read through a new store object, so the answer doesn't come from the members of the one that
  // was refused.
  EXPECT_EQ(BrowserLibraryStore(folder).load(), state);
  // Both kinds were refused, and the one successful write must clear the mark of each.
  EXPECT_FALSE(runtime::isStoreFailing(StoredData::bookmarks));
  EXPECT_FALSE(runtime::isStoreFailing(StoredData::history));
}

TEST(StoreRefused, TheLastTryAtQuitNamesEveryUnsavedKindOfOneFile) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  (void)noticesNow();
  BrowserLibraryStore store(disk.path() / "Library");
  BrowserLibraryState state;
  // An empty state that lands, so the store starts with a good save and the unsaved part is
  // exactly the two additions below.
  ASSERT_TRUE(store.save(state));
  disk.fill();
  // A bookmark added on a full disk, then a visit: both wait in one file.
  state.bookmarks.push_back(bookmark("added"));
  EXPECT_FALSE(store.save(state, StoredData::bookmarks));
  state.history.push_back(historyEntry("visited"));
  store.saveInBackground(state, StoredData::history);
  store.flush();
  (void)noticesNow();
  // The disk is still full, so this last try fails too. What was lost comes back as the return
  // value, and the notices of the two saves were dropped just before so they can't be confused
  // with it.
  const auto lost = runtime::retryUnsavedStores();
  // Looks only for a matching notice, so the order of the list and further entries in it don't
  // matter.
  const auto named = [&](StoredData what) {
    return std::ranges::any_of(lost, [&](const StoreNotice& notice) {
      return notice.kind == StoreNotice::Kind::notKeptAtQuit && notice.what == what;
    });
  };
  EXPECT_TRUE(named(StoredData::bookmarks));
  EXPECT_TRUE(named(StoredData::history));
  disk.giveSpaceBack();
  // The failed last try must not throw the waiting state away: once there is space, another try
  // writes the bookmark and the visit.
  EXPECT_TRUE(runtime::retryUnsavedStores().empty());
  EXPECT_EQ(BrowserLibraryStore(disk.path() / "Library").load(), state);
}

TEST(StoreRefused, ReadOnlyDiskRefusesTheTabsAndTheNextSaveWritesThem) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  (void)noticesNow();
  BrowserSceneSessionStore sessions(disk.path() / "Sessions");
  // The snapshot that reaches the disk, and the one that must still be read after the refused
  // save.
  ASSERT_TRUE(sessions.saveSnapshot("first", "window"));
  // A different refusal from a full disk, and the notice has to tell them apart: readOnly here,
  // diskFull in the tests above.
  disk.makeReadOnly();
  EXPECT_FALSE(sessions.saveSnapshot("second", "window"));
  EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::openTabs, FileError::readOnly)}));
  // Differs from the library store, which goes on showing what it could not write: here the
  // refused "second" is not handed out, and the last snapshot that landed is.
  EXPECT_EQ(sessions.loadSnapshot("window"), "first");
  // Also ends the read-only state, or the next save would be refused as well.
  disk.giveSpaceBack();
  ASSERT_TRUE(sessions.saveSnapshot("third", "window"));
  EXPECT_EQ(BrowserSceneSessionStore(disk.path() / "Sessions").loadSnapshot("window"), "third");
  // "third" has taken the place of the refused "second", so nothing may be left waiting. A stale
  // retry would put older tabs over newer ones.
  EXPECT_TRUE(runtime::retryUnsavedStores().empty());
}

TEST(StoreRefused, ADamagedLibraryIsAnnouncedWithTheFileKeptAside) {
  testsupport::TempFolder folder;
  (void)noticesNow();
  // The text breaks off inside the first value of the list, so there is no complete entry to bring
  // back and the load gives an empty library.
  ASSERT_TRUE(runtime::writeFileAtomically(folder.path() / BrowserLibraryStore::fileName, "{\"bookmarks\": [tru"));
  BrowserLibraryStore store(folder.path());
  EXPECT_EQ(store.load(), BrowserLibraryState{});
  // Both levels are checked with ASSERT because the next comparison dereferences them.
  ASSERT_TRUE(store.lastIssue() && store.lastIssue()->movedTo);
  // The notice names bookmarks for the file as a whole, although the same file also holds the
  // history. The kept count is left at its default, as nothing was recovered.
  EXPECT_EQ(noticesNow(), (std::vector{StoreNotice{StoreNotice::Kind::setAside, StoredData::bookmarks,
                                                   FileError::ioFailure, *store.lastIssue()->movedTo}}));
  // The damaged file has been moved away, so a second load finds nothing to complain about and
  // adds no notice.
  EXPECT_TRUE(BrowserLibraryStore(folder.path()).load().bookmarks.empty());
  EXPECT_TRUE(noticesNow().empty()) << "told once";
}

TEST(StoreRefused, ALibraryCutShortGivesBackEveryCompleteEntryAndSaysHowMany) {
  testsupport::TempFolder folder;
  (void)noticesNow();
  BrowserLibraryState state;
  // Six bookmarks and four visits, ten entries in all. The counts differ so that a mix-up of the
  // two lists would show.
  for (int i = 0; i < 6; ++i) state.bookmarks.push_back(bookmark("mark-" + std::to_string(i)));
  for (int i = 0; i < 4; ++i) state.history.push_back(historyEntry("visited-" + std::to_string(i)));
  const auto file = folder.path() / BrowserLibraryStore::fileName;
  // The store writes the file itself, so the cut falls into the format it really uses.
  ASSERT_TRUE(BrowserLibraryStore(folder.path()).save(state));
  const std::string whole = runtime::readWholeFile(file).value();
  // Cut inside the last history entry: the bookmarks and three visits are whole.
  const auto cut = whole.find("visited-3");
  // Without a match the cut position would be npos, substr would return the whole text, and the
  // test would run on an undamaged file.
  ASSERT_NE(cut, std::string::npos);
  ASSERT_TRUE(runtime::writeFileAtomically(file, whole.substr(0, cut)));

  BrowserLibraryStore store(folder.path());
  const auto loaded = store.load();
  EXPECT_EQ(loaded.bookmarks, state.bookmarks);
  // The fourth visit is the one cut through. This must be an ASSERT: the comparison below walks
  // state.history for as many entries as were loaded.
  ASSERT_EQ(loaded.history.size(), 3u);
  EXPECT_TRUE(std::equal(loaded.history.begin(), loaded.history.end(), state.history.begin()));
  ASSERT_TRUE(store.lastIssue() && store.lastIssue()->movedTo);
  // The file set aside is the damaged one byte for byte, not the repaired version, so nothing is
  // lost by the recovery.
  EXPECT_EQ(runtime::readWholeFile(*store.lastIssue()->movedTo).value(), whole.substr(0, cut))
      << "the cut file is kept";
  const auto told = noticesNow();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, StoreNotice::Kind::setAside);
  // Six bookmarks and three visits: 6 + 3 = 9.
  EXPECT_EQ(told[0].kept, 9u);
  // Loading also writes the recovered state back. Otherwise the next start would find no library,
  // since the damaged file was moved.
  EXPECT_EQ(BrowserLibraryStore(folder.path()).load(), loaded) << "what came back is on disk again";
}

// Damage inside one entry costs only that entry: every bookmark and visit
// before and after it comes back, and the notice counts them.
TEST(StoreRefused, ADamagedEntryCostsOnlyItself) {
  testsupport::TempFolder folder;
  BrowserLibraryState state;
  for (int i = 0; i < 6; ++i) state.bookmarks.push_back(bookmark("mark-" + std::to_string(i)));
  for (int i = 0; i < 4; ++i) state.history.push_back(historyEntry("visited-" + std::to_string(i)));
  const auto file = folder.path() / BrowserLibraryStore::fileName;
  ASSERT_TRUE(BrowserLibraryStore(folder.path()).save(state));
  const std::string whole = runtime::readWholeFile(file).value();
  const struct {
    // Shown by SCOPED_TRACE, so that a failure tells which damage caused it.
    const char* name;
    const char* in; // the entry damaged
    // A std::string because one damage holds a NUL, which would end a C string early. Its length
    // is given by hand: 4 letters, the NUL and 2 more characters make 7.
    std::string damage;
  } cases[] = {
      {"not UTF-8", "mark-2", "mark\xC3\x28-2"},    {"raw NUL", "mark-2", std::string("mark\0-2", 7)},
      {"stray quote", "mark-2", "mark\"-2"},        {"bad escape", "mark-2", "mark\\q-2"},
      {"last of its list", "mark-5", "mark\xFF-5"}, {"first of its list", "mark-0", "mark\"\"-0"},
      {"a visit", "visited-1", "visited\xFF-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the undamaged text, so damages don't add up.
    std::string damaged = whole;
    const auto at = damaged.find(c.in);
    ASSERT_NE(at, std::string::npos);
    damaged.replace(at, std::string_view(c.in).size(), c.damage);
    ASSERT_TRUE(runtime::writeFileAtomically(file, damaged));
    (void)noticesNow();

    BrowserLibraryStore store(folder.path());
    const auto loaded = store.load();
    auto expected = state;
    // The entry's text also identifies it: bookmarks are matched by title, visits by the end of
    // their address. Both lines run for every case, but the text occurs in only one of the lists,
    // so exactly one of the ten entries goes and 9 are counted below.
    std::erase_if(expected.bookmarks, [&](const auto& b) { return b.title == c.in; });
    std::erase_if(expected.history, [&](const auto& e) { return e.url.string().ends_with(c.in); });
    EXPECT_EQ(loaded, expected);
    ASSERT_TRUE(store.lastIssue() && store.lastIssue()->movedTo);
    EXPECT_EQ(noticesNow(), (std::vector{StoreNotice{StoreNotice::Kind::setAside, StoredData::bookmarks,
                                                     FileError::ioFailure, *store.lastIssue()->movedTo, 9}}));
    EXPECT_EQ(BrowserLibraryStore(folder.path()).load(), expected) << "what came back is on disk again";
    // Clears the copy away so that the next case starts with only the library file in the folder.
    std::filesystem::remove(*store.lastIssue()->movedTo);
  }
}

// A field that reads as the wrong thing costs its entry only that field.
TEST(StoreRefused, AWrongFieldCostsAnEntryOnlyThatField) {
  testsupport::TempFolder folder;
  BrowserLibraryState state;
  for (int i = 0; i < 3; ++i) state.bookmarks.push_back(bookmark("mark-" + std::to_string(i)));
  for (int i = 0; i < 3; ++i) state.history.push_back(historyEntry("visited-" + std::to_string(i)));
  const auto file = folder.path() / BrowserLibraryStore::fileName;
  const struct {
    const char* name;
    const char* list;
    const char* field;
    // Held as a JSON value so that one table can carry a number, texts and an array.
    foundation::Json value;
  } cases[] = {
      {"time past any calendar", "bookmarks", "createdAt", 1e300},
      {"folder that is no identity", "bookmarks", "parentFolderID", "folder"},
      {"count of another type", "history", "visitCount", "many"},
      {"visit time of another type", "history", "lastVisitedAt", "yesterday"},
      {"day counts of another type", "history", "dailyVisits", foundation::Json::array({1, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes a sound library again, replacing what the previous case's load left on disk.
    ASSERT_TRUE(BrowserLibraryStore(folder.path()).save(state));
    auto document = foundation::parseJsonText(runtime::readWholeFile(file).value()).value();
    // Entry 1 is the middle one of three, so an intact neighbour on each side shows that the
    // damage doesn't spread.
    document[c.list][1][c.field] = c.value;
    // The result is still well-formed JSON. Only the meaning of one field is wrong, so the loss
    // has to be limited while reading fields, not while parsing.
    ASSERT_TRUE(runtime::writeFileAtomically(file, foundation::jsonText(document)));
    (void)noticesNow();

    BrowserLibraryStore store(folder.path());
    const auto loaded = store.load();
    // No entry may be dropped. The loop then checks the identity, title and address of each but
    // not the damaged field, so what stands in for it is left open.
    ASSERT_EQ(loaded.bookmarks.size(), 3u);
    ASSERT_EQ(loaded.history.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(loaded.bookmarks[i].id, state.bookmarks[i].id);
      EXPECT_EQ(loaded.bookmarks[i].title, state.bookmarks[i].title);
      EXPECT_EQ(loaded.bookmarks[i].url, state.bookmarks[i].url);
      EXPECT_EQ(loaded.history[i].id, state.history[i].id);
      EXPECT_EQ(loaded.history[i].title, state.history[i].title);
      EXPECT_EQ(loaded.history[i].url, state.history[i].url);
    }
    ASSERT_TRUE(store.lastIssue() && store.lastIssue()->movedTo);
    // 3 + 3 = 6: an entry that lost only a field still counts as kept. The original is set aside
    // all the same, because that field's old value exists nowhere else.
    EXPECT_EQ(noticesNow(), (std::vector{StoreNotice{StoreNotice::Kind::setAside, StoredData::bookmarks,
                                                     FileError::ioFailure, *store.lastIssue()->movedTo, 6}}));
    std::filesystem::remove(*store.lastIssue()->movedTo);
  }
}

TEST(StoreRefused, ALibraryTooLargeToOpenIsSaidSoAndKeptAside) {
  testsupport::TempFolder folder;
  (void)noticesNow();
  const auto file = folder.path() / BrowserLibraryStore::fileName;
  // resize_file needs an existing file, so an empty one is made first.
  std::ofstream(file).close();
  std::filesystem::resize_file(file, 600ull * 1024 * 1024); // sparse: no disk space taken
  BrowserLibraryStore store(folder.path());
  EXPECT_EQ(store.load(), BrowserLibraryState{});
  const auto told = noticesNow();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, StoreNotice::Kind::setAside);
  EXPECT_EQ(told[0].why, FileError::tooLarge) << "too large, not damaged";
  // The full size shows that the file was moved as it is, not cut or replaced.
  EXPECT_EQ(std::filesystem::file_size(told[0].keptAs), 600ull * 1024 * 1024);
}

// Root reads every file: the reader runs as another user in a child process.
TEST(StoreRefused, ALibraryThatMayNotBeReadIsSaidAndNeverWrittenOver) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / BrowserLibraryStore::fileName;
  BrowserLibraryState state;
  state.bookmarks.push_back(bookmark("kept"));
  ASSERT_TRUE(BrowserLibraryStore(folder.path()).save(state));
  const std::string before = runtime::readWholeFile(file).value();
  // Lets the child's user enter the folder and create, rename or delete files there. Only the file
  // itself is closed, so its survival has to come from the store and not from the folder's
  // permissions.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  std::filesystem::permissions(file, std::filesystem::perms::none);
  // Checks that fail in the child would not reach the parent's test result, so the child answers
  // with exit codes. It leaves through _exit, which runs no destructors, so the temporary folder
  // is still there for the parent.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Changes user only when running as root, for whom the file's permissions would not count. The
    // group goes first, because after giving up root the process could no longer change it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    (void)runtime::takeStoreNotices();
    BrowserLibraryStore store(folder.path());
    // An unreadable library loads as empty. A bookmark here would mean the file could be read
    // after all, and the test would prove nothing.
    if (!store.load().bookmarks.empty()) ::_exit(11);
    BrowserLibraryState changed;
    changed.bookmarks.push_back(bookmark("over"));
    // This state was built without knowing what is in the file, so writing it would destroy the
    // bookmark "kept". The save has to be refused.
    if (store.save(changed, StoredData::bookmarks)) ::_exit(12);
    if (!testsupport::runQueuedWork()) ::_exit(13);
    const auto told = runtime::takeStoreNotices();
    if (told.empty() || told[0].kind != StoreNotice::Kind::unreadable || told[0].what != StoredData::bookmarks ||
        told[0].why != FileError::notPermitted)
      ::_exit(14);
    // A visit refused the same way: the quit notice names both, as it names the settings.
    changed.history.push_back(historyEntry("visited"));
    if (store.save(changed, StoredData::history)) ::_exit(15);
    auto atQuit = runtime::retryUnsavedStores();
    std::vector<StoredData> named;
    // Passes over other kinds of notices and other reasons, so only what was lost for want of
    // permission is compared.
    for (const auto& notice : atQuit)
      if (notice.kind == StoreNotice::Kind::notKeptAtQuit && notice.why == FileError::notPermitted)
        named.push_back(notice.what);
    // Sorted so that the order of the notices doesn't matter. The comparison still demands each
    // kind exactly once.
    std::ranges::sort(named);
    if (named != std::vector{StoredData::bookmarks, StoredData::history}) ::_exit(16);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only after a normal exit. A child ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10 no other user, 11 read, 12 written, 13-14 notice, 15 written, 16 quit notice";
  // When the tests don't run as root, the parent needs its own right to read back before it can
  // compare.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(runtime::readWholeFile(file).value(), before);
  EXPECT_EQ(filesIn(folder.path()).size(), 1u) << "nothing set aside or written beside it";
}
