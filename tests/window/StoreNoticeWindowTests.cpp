// What the window says when its stores cannot write or read: a bookmark on a
// full disk is not called saved, a damaged store found at start is named with
// the file kept aside, and a book opens and keeps its place on a full disk.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "OpenTextBook.h"
#include "language/StoreNoticeText.h"
#include "ledrum/BrowserLibraryStore.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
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
  void openPage() {
    shown->root->address().setAddressText(server.url("/page"));
    shown->root->address().submitAddress();
    auto& page = shown->root->pageArea().shownPageView()->page();
    TALVO_WAIT_UNTIL(page.currentURL() && !page.isLoading());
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

} // namespace
