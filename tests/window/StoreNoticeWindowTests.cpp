// What the window says when its stores cannot write or read: a bookmark on a
// full disk is not called saved, a damaged store found at start is named with
// the file kept aside, and a book opens and keeps its place on a full disk.
// A large library is read while the window shows.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "OpenTextBook.h"
#include "language/StoreNoticeText.h"
#include "ledrum/BrowserLibraryStore.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundThreads.h"
#include "runtime/FileStorage.h"
#include "runtime/MainLoop.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/RefusingDisk.h"
#include "support/ShownRootView.h"
#include "web/WebPageView.h"

namespace {

using runtime::FileError;
using runtime::StoredData;

class StoreNoticeWindowTest : public ::testing::Test {
protected:
  StoreNoticeWindowTest() {
    (void)testsupport::runQueuedWork();
    (void)runtime::takeStoreNotices();
    // Everything the window keeps lands on the disk the test controls.
    if (disk.available()) g_setenv("TALVO_HOME", disk.path().c_str(), TRUE);
    runtime::UserDefaults::resetStandard();
  }
  ~StoreNoticeWindowTest() override {
    shown.reset();
    disk.giveSpaceBack();
    (void)runtime::retryUnsavedStores();
    runtime::UserDefaults::resetStandard();
  }

  void show() { shown = std::make_unique<testsupport::ShownRootView>("store-notices"); }
  std::string notice() {
    auto& label = testsupport::namedWidget<Gtk::Label>(*shown->root, "browser.storeNotice");
    return label.get_visible() ? std::string(label.get_text()) : std::string();
  }
  void openPage(const std::string& path = "/page") {
    shown->root->address().setAddressText(server.url(path));
    shown->root->address().submitAddress();
    auto& page = shown->root->pageArea().shownPageView()->page();
    TALVO_WAIT_UNTIL(page.currentURL() && !page.isLoading());
  }

  // The file's text for `state`, written to the store; large enough to be read on a worker.
  static std::string libraryText(const ledrum::BrowserLibraryStore& store, const ledrum::BrowserLibraryState& state) {
    EXPECT_TRUE(store.save(state));
    EXPECT_GT(std::filesystem::file_size(store.filePath()), WorkspaceLibrary::largestFileReadAtOnce);
    return runtime::readWholeFile(store.filePath()).value_or("");
  }

  testsupport::TempTalvoHome home;
  testsupport::RefusingDisk disk;
  testsupport::LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;
};

TEST_F(StoreNoticeWindowTest, ABookmarkOnAFullDiskIsNotCalledSavedAndIsWrittenOnceSpaceIsBack) {
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  server.handle("/page", testsupport::LoopbackResponse::html("<title>Kept</title><p>page</p>"));
  show();
  openPage();
  disk.fill();
  shown->root->performPageTool(DesktopPageTool::bookmark);
  TALVO_WAIT_UNTIL(notice().find(storeNotSavedText(StoredData::bookmarks, FileError::diskFull)) != std::string::npos);
  EXPECT_FALSE(shown->root->notices().confirmationToast()) << "no \"Bookmark saved\"";
  EXPECT_EQ(shown->workspace().library().bookmarks().size(), 1u) << "kept in memory";

  disk.giveSpaceBack();
  shown->root->performPageTool(DesktopPageTool::bookmark);
  EXPECT_EQ(shown->root->notices().confirmationToast()->messageKey, "bookmark.saved");
  const auto stored = ledrum::BrowserLibraryStore().load();
  ASSERT_EQ(stored.bookmarks.size(), 1u);
  EXPECT_EQ(stored.bookmarks[0].url.string(), server.url("/page"));
}

TEST_F(StoreNoticeWindowTest, ADamagedStoreFoundAtStartIsNamedWithTheFileKeptAside) {
  const auto library =
      runtime::AppFolders::data() / ledrum::BrowserLibraryStore::folderName / ledrum::BrowserLibraryStore::fileName;
  ASSERT_TRUE(runtime::writeFileAtomically(library, "{\"bookmarks\": [{\"title\": \"cut"));
  show();
  std::filesystem::path keptAs;
  for (const auto& entry : std::filesystem::directory_iterator(library.parent_path()))
    if (entry.path().filename().string().starts_with(std::string(ledrum::BrowserLibraryStore::fileName) +
                                                     ".unreadable-"))
      keptAs = entry.path();
  ASSERT_FALSE(keptAs.empty());
  TALVO_WAIT_UNTIL(notice().find(storeNoticeText({runtime::StoreNotice::Kind::setAside, StoredData::bookmarks,
                                                  FileError::ioFailure, keptAs})) != std::string::npos);
}

TEST_F(StoreNoticeWindowTest, ABookOpensAndKeepsItsPlaceOnAFullDisk) {
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  show();
  testsupport::TempFolder files;
  // The book is on the shelf before the disk fills up.
  auto* reader = testsupport::openTextBook(*shown, files);
  ASSERT_NE(reader, nullptr);
  const auto book = shown->root->readerLibrary().books().front();
  shown->root->readerSession().closeReader();

  // (A running engine keeps files open: the disk cannot turn read-only under it.)
  disk.fill();
  ASSERT_TRUE(shown->root->readerSession().openBook(book, false)) << "opening writes nothing it depends on";
  TALVO_WAIT_UNTIL(notice().find(storeNotSavedText(StoredData::bookshelf, FileError::diskFull)) != std::string::npos);
  reader::ReaderReadingProgress progress{std::nullopt, 2, 3, {}, 0};
  ASSERT_TRUE(shown->root->readerLibrary().updateReadingProgress(progress, book.id));
  EXPECT_EQ(shown->root->readerLibrary().readingProgress(book.id)->chunkIndex, 2) << "the place is kept in memory";

  disk.giveSpaceBack();
  ASSERT_TRUE(shown->root->readerLibrary().markWindowClosed(book.id));
  const ReaderLibraryStore reread(runtime::AppFolders::data() / std::string(ReaderLibraryFiles::folderName));
  EXPECT_EQ(reread.readingProgress(book.id)->chunkIndex, 2) << "written with the next change";
}

TEST_F(StoreNoticeWindowTest, ALargeLibraryIsReadWhileTheWindowShowsAndComesWhole) {
  // Tens of megabytes of bookmarks and a long history: on a disk with room for them.
  g_setenv("TALVO_HOME", home.path().c_str(), TRUE);
  runtime::UserDefaults::resetStandard();
  ledrum::BrowserLibraryState state;
  const std::string padding(600, 'x');
  for (int i = 0; i < 50000; ++i) {
    const auto address = foundation::URL::parse("https://site" + std::to_string(i) + ".example/").value();
    state.bookmarks.emplace_back(foundation::UUID(), "Bookmark " + std::to_string(i) + padding, address, "",
                                 std::nullopt, i, foundation::Date(1), foundation::Date(1));
    if (i < 1500)
      state.history.emplace_back(foundation::UUID(), "Visit " + std::to_string(i), address, 1, foundation::Date(1),
                                 std::map<std::int64_t, std::int64_t>{});
  }
  const ledrum::BrowserLibraryStore store;
  ASSERT_TRUE(store.save(state));
  ASSERT_GT(std::filesystem::file_size(store.filePath()), 4 * WorkspaceLibrary::largestFileReadAtOnce);

  show();
  auto& library = shown->workspace().library();
  EXPECT_FALSE(library.isLoaded()) << "the window was made without reading the file";
  // The main loop keeps turning while the file is read: a probe counts its turns.
  int turnsWhileReading = 0;
  const auto probe = runtime::runEvery(std::chrono::milliseconds(0), [&] {
    if (!library.isLoaded()) ++turnsWhileReading;
    return true;
  });
  TALVO_WAIT_UNTIL(turnsWhileReading > 0 || library.isLoaded());
  EXPECT_GT(turnsWhileReading, 0) << "the main loop waited for the file";
  EXPECT_TRUE(shown->window->get_mapped());
  // A visit while the file is read waits for it; a person's bookmark waits for the read to end.
  const auto early = foundation::URL::parse(server.url("/page")).value();
  const bool visitedWhileReading = !library.isLoaded();
  if (visitedWhileReading) library.recordVisit("Early", early);
  const auto marked = library.bookmarkTab(ostrel::BrowserTab(
      foundation::UUID(), "Marked", early, ostrel::TabPrivacy::standard, foundation::Date::now(), std::nullopt));
  ASSERT_TRUE(marked);
  EXPECT_TRUE(library.isLoaded());

  ASSERT_EQ(library.bookmarks().size(), state.bookmarks.size() + 1);
  EXPECT_EQ(library.bookmarks().front().id, marked->id);
  EXPECT_TRUE(std::equal(state.bookmarks.begin(), state.bookmarks.end(), library.bookmarks().begin() + 1));
  ASSERT_EQ(library.history().size(), state.history.size() + (visitedWhileReading ? 1 : 0));
  if (visitedWhileReading) {
    EXPECT_EQ(library.history().front().url, early) << "the visit made meanwhile is kept";
  }
  EXPECT_TRUE(std::equal(state.history.begin(), state.history.end(), library.history().end() - 1500));
  library.flush();
  const auto stored = ledrum::BrowserLibraryStore().load();
  EXPECT_EQ(stored.bookmarks, library.bookmarks()) << "nothing written over the file before it was read";
  EXPECT_EQ(stored.history, library.history());
}

// A history longer than the window ever keeps is cut by the reader: the
// window holds the newest entries only, a visit made while the file is read
// reaches it even when the window closes at once, and the window does not
// wait for the read to close.
TEST_F(StoreNoticeWindowTest, AVisitWhileAnOversizedHistoryIsReadIsKeptWhenTheWindowClosesAtOnce) {
  g_setenv("TALVO_HOME", home.path().c_str(), TRUE);
  runtime::UserDefaults::resetStandard();
  constexpr auto kept = WorkspaceLibrary::maximumHistoryEntries;
  ledrum::BrowserLibraryState state;
  const std::string padding(300, 'x');
  for (std::size_t i = 0; i < 6 * kept; ++i)
    state.history.emplace_back(foundation::UUID(), "Visit " + std::to_string(i) + padding,
                               foundation::URL::parse("https://site" + std::to_string(i) + ".example/").value(), 1,
                               foundation::Date(1), std::map<std::int64_t, std::int64_t>{});
  const ledrum::BrowserLibraryStore store;
  const auto oversized = libraryText(store, state);
  const auto visited = foundation::URL::parse(server.url("/page")).value();
  {
    // The reader waits at this gate: the visit and the closing come before the file is read.
    const std::lock_guard gate(ledrum::detail::FileSlot::forPath(store.filePath())->exclusive());
    show();
    auto& library = shown->workspace().library();
    ASSERT_FALSE(library.isLoaded());
    library.recordVisit("Visited", visited);
    shown.reset();
  }
  TALVO_WAIT_UNTIL(runtime::runningBackgroundThreads() == 0);
  const auto stored = ledrum::BrowserLibraryStore().load();
  ASSERT_EQ(stored.history.size(), kept);
  EXPECT_EQ(stored.history.front().url, visited) << "the visit made while the file was read";
  EXPECT_TRUE(std::equal(stored.history.begin() + 1, stored.history.end(), state.history.begin()));

  // Read whole while the window shows: the window never holds the surplus.
  ASSERT_TRUE(runtime::writeFileAtomically(store.filePath(), oversized));
  show();
  auto& library = shown->workspace().library();
  TALVO_WAIT_UNTIL(library.isLoaded());
  ASSERT_EQ(library.history().size(), kept);
  EXPECT_TRUE(std::equal(library.history().begin(), library.history().end(), state.history.begin()));
  EXPECT_EQ(ledrum::BrowserLibraryStore().load().history, library.history()) << "the file was cut as it was read";
}

TEST_F(StoreNoticeWindowTest, VisitsReturnBeforeALargeLibraryIsWrittenAndTheNewestStateLands) {
  g_setenv("TALVO_HOME", home.path().c_str(), TRUE);
  runtime::UserDefaults::resetStandard();
  ledrum::BrowserLibraryState state;
  const std::string padding(600, 'x');
  for (int i = 0; i < 10000; ++i)
    state.bookmarks.emplace_back(foundation::UUID(), "Bookmark " + std::to_string(i) + padding,
                                 foundation::URL::parse("https://site" + std::to_string(i) + ".example/").value(), "",
                                 std::nullopt, i, foundation::Date(1), foundation::Date(1));
  const ledrum::BrowserLibraryStore store;
  ASSERT_TRUE(store.save(state));
  server.handle("/page", testsupport::LoopbackResponse::html("<title>First</title><p>page</p>"));
  server.handle("/second", testsupport::LoopbackResponse::html("<title>Second</title><p>page</p>"));
  show();
  auto& library = shown->workspace().library();
  TALVO_WAIT_UNTIL(library.isLoaded());
  const auto second = foundation::URL::parse(server.url("/second")).value();
  {
    // The library's saves wait at this gate; the window and its visits must not.
    const std::lock_guard gate(ledrum::detail::FileSlot::forPath(store.filePath())->exclusive());
    openPage("/page");
    openPage("/second");
    TALVO_WAIT_UNTIL(!library.history().empty() && library.history().front().url == second);
    EXPECT_EQ(runtime::readWholeFile(store.filePath()).value().find(server.url("/second")), std::string::npos)
        << "nothing was written yet";
  }
  library.flush();
  const auto stored = ledrum::BrowserLibraryStore().load();
  EXPECT_EQ(stored.history, library.history()) << "the newest state is on disk";
  EXPECT_EQ(stored.bookmarks, state.bookmarks);
}

} // namespace
