// The saved list without the engine: reconciliation at start, removal by
// site, deletion and import.
#include <sys/stat.h>

#include <fstream>

#include "DownloadFixture.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/UserDefaults.h"

using namespace downloadtest;
using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;

namespace {

// A finished download with its file really in the store.
BrowserDownloadRecord storedDownload(const ledrum::BrowserDownloadStore& store, const std::string& source,
                                     const std::string& name) {
  // Both names come from the claimed place rather than from the argument, so the record points at
  // the file just written even if the store chose another name. The source address serves as the
  // file's content.
  const foundation::UUID id;
  const auto place = store.claimDestination(name).value();
  std::ofstream(*place.fileURL.filePath()) << source;
  return BrowserDownloadRecord(id, place.fileName, foundation::URL::parse(source).value(), std::nullopt, 1, 1, 1,
                               BrowserDownloadStatus::completed, foundation::Date::now(), place.localFileName,
                               std::nullopt);
}

std::vector<std::string> sources(const std::vector<BrowserDownloadRecord>& records) {
  std::vector<std::string> result;
  for (const auto& record : records) result.push_back(record.sourceURL.string());
  return result;
}

} // namespace

TEST_F(DownloadTest, AtStartAFinishedRecordWithoutItsFileBecomesRemovedAndIsSaved) {
  auto kept = storedDownload(store(), "https://a.example/kept", "kept.txt");
  auto lost = storedDownload(store(), "https://a.example/lost", "lost.txt");
  std::filesystem::remove(*store().fileURL(lost)->filePath());
  auto running = lost;
  // A copy of the lost record under its own id: it still names the deleted file and says
  // downloading, as a list saved in mid-transfer would.
  running.id = foundation::UUID();
  running.status = BrowserDownloadStatus::downloading;
  ASSERT_TRUE(store().save({kept, lost, running}));

  // The manager takes up the saved list here, so files and list must be in place first. The order
  // is kept, which lets the checks go by index.
  makeManager();
  ASSERT_EQ(manager->downloads().size(), 3u);
  EXPECT_EQ(manager->downloads()[0], kept);
  EXPECT_EQ(manager->downloads()[1].status, BrowserDownloadStatus::fileRemoved);
  EXPECT_FALSE(manager->downloads()[1].localFileName.has_value());
  // An earlier run's download that kept no byte: Retry fetches it again.
  EXPECT_EQ(manager->downloads()[2].status, BrowserDownloadStatus::cancelled);
  EXPECT_FALSE(manager->downloads()[2].localFileName.has_value());
  // The corrections have to reach the saved list, not only the one in memory.
  EXPECT_EQ(store().load(), manager->downloads());
}

TEST_F(DownloadTest, AListTheStartLeavesAsItWasIsNotWrittenAgain) {
  ASSERT_TRUE(store().save({storedDownload(store(), "https://a.example/kept", "kept.txt")}));
  struct stat before {};
  ASSERT_EQ(::stat(store().filePath().c_str(), &before), 0);

  makeManager();
  ASSERT_EQ(manager->downloads().size(), 1u);
  // A late write would slip past the second stat, so queued work is run and the file slots are
  // flushed first.
  ASSERT_TRUE(testsupport::runQueuedWork()) << "writes made later would have run";
  ledrum::detail::FileSlot::flushAll();
  struct stat after {};
  ASSERT_EQ(::stat(store().filePath().c_str(), &after), 0);
  // A write replaces the file by renaming a new one over it.
  EXPECT_EQ(after.st_ino, before.st_ino) << "each new window would write and flush the list again";
}

TEST_F(DownloadTest, RemovingASiteTakesItsSubdomainsAndFilesButNothingElse) {
  // The cases in order: the host itself, a subdomain, a host that merely ends in the same letters,
  // the host in capitals, another host and an address without a host. Removing example.com must
  // take indexes 0, 1 and 3.
  const std::vector<std::string> all = {"https://example.com/a",    "https://cdn.example.com/b",
                                        "https://badexample.com/c", "https://EXAMPLE.COM/d",
                                        "https://other.org/e",      "file:///home/user/f"};
  std::vector<BrowserDownloadRecord> records;
  // All six ask for the same name, so each needs a place of its own; otherwise removing one record
  // would delete the file of another.
  for (const auto& source : all) records.push_back(storedDownload(store(), source, "file.txt"));
  ASSERT_TRUE(store().save(records));
  makeManager();
  // Raises the flag first, so that the checks can tell keeping it from clearing it.
  manager->markDownloadChanges();

  // Hosts have no letter case: a page shown as "Example.com" takes "EXAMPLE.COM" records too.
  manager->removeDownloads(std::string("Example.com"));
  EXPECT_EQ(sources(manager->downloads()),
            (std::vector<std::string>{"https://badexample.com/c", "https://other.org/e", "file:///home/user/f"}));
  EXPECT_EQ(store().load(), manager->downloads());
  // The records made at the start still hold the local names, which the manager's list no longer
  // has for the removed ones.
  for (std::size_t removed : {0u, 1u, 3u})
    EXPECT_FALSE(std::filesystem::exists(filesFolder() / *records[removed].localFileName));
  for (const auto& left : manager->downloads()) EXPECT_TRUE(manager->fileURL(left.id).has_value());
  EXPECT_TRUE(manager->hasDownloadChanges()) << "records are left, so the flag stays";

  // Without a site everything goes, the record without a host included, and the change flag is
  // cleared too, in the stored defaults as well.
  manager->removeDownloads(std::nullopt);
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_TRUE(filesBelow(filesFolder()).empty());
  EXPECT_FALSE(manager->hasDownloadChanges());
  EXPECT_FALSE(runtime::UserDefaults::standard().boolValue(BrowserDownloadManager::changeFlagKey, true));
}

TEST_F(DownloadTest, DeletingARecordRemovesItsFileAndAnUnknownIdChangesNothing) {
  const auto first = storedDownload(store(), "https://a.example/1", "one.txt");
  const auto second = storedDownload(store(), "https://a.example/2", "two.txt");
  ASSERT_TRUE(store().save({first, second}));
  makeManager();
  int changes = 0;
  // Connected after the start, so the counter sees only what the deletions below announce.
  manager->downloadsChanged.connect([&] { ++changes; });

  manager->deleteDownload(foundation::UUID());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(manager->downloads().size(), 2u);

  manager->deleteDownload(first.id);
  EXPECT_EQ(manager->downloads(), std::vector<BrowserDownloadRecord>{second});
  EXPECT_EQ(store().load(), manager->downloads());
  EXPECT_FALSE(manager->fileURL(first.id).has_value());
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"two.txt"});
}

TEST_F(DownloadTest, ImportingAFileAddsItFirstAndMarksChanges) {
  const auto existing = storedDownload(store(), "https://a.example/1", "one.txt");
  ASSERT_TRUE(store().save({existing}));
  makeManager();
  const auto source = folder.write("notes.epub", "book");

  // The outer optional tells whether the callback has run; the inner value holds the record or the
  // error. Hence the double dereference further down.
  std::optional<std::expected<BrowserDownloadRecord, DownloadImportError>> result;
  manager->importFile(foundation::URL::fileURL(source.string()), [&](auto imported) { result = imported; });
  TALVO_WAIT_UNTIL(result.has_value());
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(manager->downloads().size(), 2u);
  EXPECT_EQ(manager->downloads().front(), **result);
  EXPECT_EQ(readFile(*manager->fileURL((*result)->id)->filePath()), "book");
  EXPECT_TRUE(manager->hasDownloadChanges());
  EXPECT_FALSE(manager->pendingCompletion().has_value());

  // Without the reset the next wait would end at once on the earlier answer.
  result.reset();
  manager->importFile(foundation::URL::fileURL((folder.path() / "missing.epub").string()),
                      [&](auto imported) { result = imported; });
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_EQ(*result, std::unexpected(DownloadImportError::sourceNotFound));

  // Cancelled while copying: the copy goes again and nothing is added.
  result.reset();
  runtime::Cancellable cancellable;
  manager->importFile(
      foundation::URL::fileURL(source.string()), [&](auto imported) { result = imported; }, cancellable);
  // Cancelled before the test runs the main loop again; the callback must still come, now with an
  // error.
  cancellable.cancel();
  TALVO_WAIT_UNTIL(result.has_value());
  EXPECT_EQ(*result, std::unexpected(DownloadImportError::cancelled));
  EXPECT_EQ(manager->downloads().size(), 2u);
  // These are the existing download's file and the first import's copy; the failed and the
  // cancelled import leave nothing.
  EXPECT_EQ(filesBelow(filesFolder()).size(), 2u);
}
