// The library store on a disk that refuses writes: each refused save says so
// with its reason, the store keeps working from what it has, and the newest
// state reaches the disk once space is back (a later save, or the last try
// at quit). A damaged file set aside is announced with where it was kept.
#include <gtest/gtest.h>

#include "LedrumTestValues.h"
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

std::vector<StoreNotice> noticesNow() {
  EXPECT_TRUE(testsupport::runQueuedWork());
  return runtime::takeStoreNotices();
}

StoreNotice notSaved(StoredData what, FileError why) { return {StoreNotice::Kind::notSaved, what, why, {}}; }

} // namespace

TEST(StoreRefused, RefusedLibrarySavesAreToldAndTheNewestStateLandsOnceSpaceIsBack) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  const auto folder = disk.path() / "Library";
  (void)noticesNow();
  BrowserLibraryStore store(folder);
  BrowserLibraryState state;
  state.bookmarks.push_back(bookmark("kept"));
  ASSERT_TRUE(store.save(state));

  disk.fill();
  state.bookmarks.push_back(bookmark("new"));
  EXPECT_FALSE(store.save(state, StoredData::bookmarks));
  EXPECT_EQ(store.lastWriteFailure(), FileError::diskFull);
  state.history.push_back(historyEntry("visited"));
  ASSERT_TRUE(store.saveInBackground(state, StoredData::history));
  store.flush();
  EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::bookmarks, FileError::diskFull),
                                       notSaved(StoredData::history, FileError::diskFull)}));
  EXPECT_EQ(store.load().bookmarks.size(), 2u) << "this process still sees what it could not write";

  disk.giveSpaceBack();
  EXPECT_TRUE(runtime::retryUnsavedStores().empty());
  EXPECT_EQ(BrowserLibraryStore(folder).load(), state);
  EXPECT_FALSE(runtime::isStoreFailing(StoredData::bookmarks));
  EXPECT_FALSE(runtime::isStoreFailing(StoredData::history));
}

TEST(StoreRefused, ReadOnlyDiskRefusesTheTabsAndTheNextSaveWritesThem) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  (void)noticesNow();
  BrowserSceneSessionStore sessions(disk.path() / "Sessions");
  ASSERT_TRUE(sessions.saveSnapshot("first", "window"));
  disk.makeReadOnly();
  EXPECT_FALSE(sessions.saveSnapshot("second", "window"));
  EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::openTabs, FileError::readOnly)}));
  EXPECT_EQ(sessions.loadSnapshot("window"), "first");
  disk.giveSpaceBack();
  ASSERT_TRUE(sessions.saveSnapshot("third", "window"));
  EXPECT_EQ(BrowserSceneSessionStore(disk.path() / "Sessions").loadSnapshot("window"), "third");
  EXPECT_TRUE(runtime::retryUnsavedStores().empty());
}

TEST(StoreRefused, ADamagedLibraryIsAnnouncedWithTheFileKeptAside) {
  testsupport::TempFolder folder;
  (void)noticesNow();
  ASSERT_TRUE(runtime::writeFileAtomically(folder.path() / BrowserLibraryStore::fileName, "{\"bookmarks\": [tru"));
  BrowserLibraryStore store(folder.path());
  EXPECT_EQ(store.load(), BrowserLibraryState{});
  ASSERT_TRUE(store.lastIssue() && store.lastIssue()->movedTo);
  EXPECT_EQ(noticesNow(), (std::vector{StoreNotice{StoreNotice::Kind::setAside, StoredData::bookmarks,
                                                   FileError::ioFailure, *store.lastIssue()->movedTo}}));
  EXPECT_TRUE(BrowserLibraryStore(folder.path()).load().bookmarks.empty());
  EXPECT_TRUE(noticesNow().empty()) << "told once";
}
