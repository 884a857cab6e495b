#include <gtest/gtest.h>

#include "LedrumTestValues.h"
#include "ledrum/BrowserDownloadStore.h"
#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

using namespace ledrum;
using namespace ledrumtest;
using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;
namespace fs = std::filesystem;

namespace {

BrowserDownloadRecord record(const foundation::UUID& id, std::optional<std::string> localFileName,
                             BrowserDownloadStatus status = BrowserDownloadStatus::completed) {
  return BrowserDownloadRecord(id, "report.pdf", url("https://example.org/report.pdf"), "application/pdf", 1.0, 10, 10,
                               status, foundation::Date(1700000000.25), std::move(localFileName), std::nullopt);
}

} // namespace

TEST(BrowserDownloadStore, SuggestedNamesBecomeSafeFileNames) {
  const std::string longStem(300, 'a');
  struct Case {
    std::string suggested;
    std::string expected;
  };
  std::vector<Case> cases{
           {"report.pdf", "report.pdf"},
           {"../../etc/passwd", "passwd"},
           {"C:\\Users\\x\\notes.txt", "notes.txt"},
           {".bashrc", "bashrc"},
           {"..", "download"},
           {"", "download"},
           {"  spaced name.  ", "spaced name"},
           {"tab\tand\nnewline.txt", "tabandnewline.txt"},
           {"Grüße.txt", "Grüße.txt"},
       };
  std::string longName = longStem;
  longName.append(".tar.gz");
  std::string shortened(252, 'a');
  shortened.append(".gz");
  cases.push_back(Case{longName, shortened});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(BrowserDownloadStore::safeFileName(c.suggested), c.expected);
  }
  EXPECT_EQ(BrowserDownloadStore::safeFileName(std::string(300, 'b')).size(), 255u);
  // Cutting never splits a character.
  std::string cut = BrowserDownloadStore::safeFileName(std::string(1, 'x') + [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "ü";
    return s;
  }());
  EXPECT_TRUE(g_utf8_validate(cut.c_str(), static_cast<gssize>(cut.size()), nullptr));
}

TEST(BrowserDownloadStore, DestinationsAreSeparatePerDownloadAndFilesResolveOnlyWhenPresent) {
  testsupport::TempTalvoHome home;
  BrowserDownloadStore store;
  const foundation::UUID first;
  const foundation::UUID second;
  const auto a = store.destination(first, "../report.pdf");
  const auto b = store.destination(second, "report.pdf");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->fileName, "report.pdf");
  EXPECT_EQ(b->fileName, "report.pdf");
  EXPECT_NE(a->fileURL, b->fileURL);
  EXPECT_EQ(a->localFileName, first.uuidString() + "/report.pdf");

  const auto downloaded = record(first, a->localFileName);
  EXPECT_EQ(store.fileURL(downloaded), std::nullopt);  // nothing written yet
  ASSERT_TRUE(runtime::writeFileAtomically(a->fileURL.filePath().value(), "pdf bytes"));
  ASSERT_TRUE(runtime::writeFileAtomically(b->fileURL.filePath().value(), "other bytes"));
  EXPECT_EQ(store.fileURL(downloaded), a->fileURL);

  ASSERT_TRUE(store.removeFile(downloaded));
  EXPECT_EQ(store.fileURL(downloaded), std::nullopt);
  EXPECT_FALSE(fs::exists(store.filesFolder() / first.uuidString()));
  EXPECT_TRUE(fs::exists(b->fileURL.filePath().value()));  // the other download's file is untouched
  EXPECT_TRUE(store.removeFile(downloaded));              // nothing left to remove is fine
  EXPECT_TRUE(store.removeFile(record(first, std::nullopt)));
}

TEST(BrowserDownloadStore, StoredNamesCannotReachOutsideTheFilesFolder) {
  testsupport::TempFolder folder;
  const fs::path victim = folder.write("victim.txt", "keep me");
  BrowserDownloadStore store(folder.path() / "Downloads");
  for (const std::string& name : {std::string("../../victim.txt"), victim.string(), std::string("a/../../../victim.txt")}) {
    SCOPED_TRACE(name);
    const auto hostile = record(foundation::UUID(), name);
    EXPECT_EQ(store.fileURL(hostile), std::nullopt);
    EXPECT_TRUE(store.removeFile(hostile));
    EXPECT_TRUE(fs::exists(victim));
  }
}

TEST(BrowserDownloadStore, ImportCopiesTheFileAsACompletedDownload) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder outside;
  const fs::path source = outside.write("notes.txt", "twelve bytes");
  BrowserDownloadStore store;

  const auto imported = store.importFile(foundation::URL::fileURL(source.string()), std::nullopt);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->fileName, "notes.txt");
  EXPECT_EQ(imported->status, BrowserDownloadStatus::completed);
  EXPECT_EQ(imported->progress, 1.0);
  EXPECT_EQ(imported->totalBytes, std::optional<std::int64_t>(12));
  EXPECT_EQ(imported->mimeType, std::optional<std::string>("text/plain"));
  EXPECT_EQ(imported->sourceURL, foundation::URL::fileURL(source.string()));
  const auto copy = store.fileURL(*imported);
  ASSERT_TRUE(copy);
  EXPECT_EQ(runtime::readWholeFile(copy->filePath().value()).value(), "twelve bytes");
  EXPECT_TRUE(fs::exists(source));

  EXPECT_EQ(store.importFile(foundation::URL::fileURL((outside.path() / "missing").string()), std::nullopt).error(),
            StoreError::sourceNotFound);
  EXPECT_EQ(store.importFile(url("https://example.org/x"), std::nullopt).error(), StoreError::sourceNotFound);
}

TEST(BrowserDownloadStore, ListRoundTripsAndGarbageIsSetAside) {
  testsupport::TempFolder folder;
  BrowserDownloadStore store(folder.path());
  auto failed = record(foundation::UUID(), std::nullopt, BrowserDownloadStatus::failed);
  failed.errorDescription = "Connection lost";
  failed.mimeType.reset();
  failed.bytesDownloaded.reset();
  const std::vector<BrowserDownloadRecord> list{record(foundation::UUID(), "x/report.pdf"), failed};
  ASSERT_TRUE(store.save(list));
  EXPECT_EQ(BrowserDownloadStore(folder.path()).load(), list);

  ASSERT_TRUE(runtime::writeFileAtomically(store.filePath(), "downloads: none"));
  BrowserDownloadStore fresh(folder.path());
  EXPECT_TRUE(fresh.load().empty());
  ASSERT_TRUE(fresh.lastIssue());
  EXPECT_EQ(setAsideFiles(folder.path()).size(), 1u);
}

TEST(BrowserDownloadStore, ClearingAllInOneWindowKeepsADownloadAnotherWindowJustAdded) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(BrowserDownloadStore(folder.path()).save({record(foundation::UUID(), std::nullopt)}));
  BrowserDownloadStore windowA(folder.path());
  BrowserDownloadStore windowB(folder.path());
  windowA.load();
  auto b = windowB.load();

  const auto added = record(foundation::UUID(), std::nullopt, BrowserDownloadStatus::downloading);
  b.insert(b.begin(), added);
  ASSERT_TRUE(windowB.save(b));
  ASSERT_TRUE(windowA.save({}));  // A clears its list

  EXPECT_EQ(BrowserDownloadStore(folder.path()).load(), std::vector<BrowserDownloadRecord>{added});
}
