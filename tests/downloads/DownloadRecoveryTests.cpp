// What an earlier run left behind (a crash mid-download, bytes kept under
// second names), the names files carry on disk, and private tabs' downloads.
#include <fstream>

#include "DownloadFixture.h"
#include "RangeServing.h"

using namespace downloadtest;
using namespace std::chrono_literals;
using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;

namespace {

// The same size gives the same bytes on every run. The i / 509 term shifts the pattern, so a slice
// joined at a wrong offset shows up: bytes 0 and 256 are both 0, but byte 512 is 1.
std::string piecesOf(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 509) & 0xff);
  return bytes;
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// next line runs. An existing file is replaced. The folder must already exist, because ofstream
// does not create it.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct RecoveryTest : DownloadTest {
  std::string content = piecesOf(400 * 1024);

  // A record as a run that was killed mid-download saved it.
  BrowserDownloadRecord runningRecord(const std::string& name) const {
    // The saved numbers are deliberately out of step with the disk: 0.1 progress and 4096 bytes of
    // 409600. A test that reads other values back knows they were worked out from the files.
    BrowserDownloadRecord running(foundation::UUID(), name, *foundation::URL::parse(server.url("/big")), std::nullopt,
                                  0.1, 4096, static_cast<std::int64_t>(content.size()),
                                  BrowserDownloadStatus::downloading, foundation::Date::now(), name + ".part",
                                  std::nullopt);
    // The quotes are part of the validator. It has to equal the ETag the test's server sends, and
    // it is expected back unchanged in If-Range.
    running.resumeValidator = "\"v1\"";
    return running;
  }
};

} // namespace

TEST_F(RecoveryTest, ADownloadACrashLeftRunningComesBackPausedOverItsLargestKeptBytesAndResumes) {
  server.handle("/big", [this](const LoopbackRequest& request) {
    auto response = rangeAnswer(content, request);
    response.headers.emplace_back("ETag", "\"v1\"");
    return response;
  });
  // The manager does not exist yet, so the test makes the folder itself before writing into it.
  std::filesystem::create_directories(filesFolder());
  const auto crashed = runningRecord("big.bin");
  const std::string id = crashed.id.uuidString();
  // The engine's empty destination, its work file, and our second name of it, which got further.
  writeBytes(filesFolder() / "big.bin.part", "");
  // Each file holds a prefix of the same content, so whichever one is continued can still end up
  // equal to the whole.
  writeBytes(filesFolder() / "big.bin.part.wkdownload", content.substr(0, 100'000));
  writeBytes(filesFolder() / (".kept-" + id), content.substr(0, 150'000));
  // A download that crashed before any byte arrived, and bytes of downloads the list no longer has.
  auto empty = runningRecord("empty.bin");
  writeBytes(filesFolder() / "empty.bin.part", "");
  // The empty copy the engine's opening of a held work file leaves, and a held work file it never wrote to.
  writeBytes(filesFolder() / "big.bin.part.wkdownload~", "");
  writeBytes(filesFolder() / "empty.bin.part.wkdownload", "");
  writeBytes(filesFolder() / "empty.bin.part.wkdownload~", "");
  // No saved record has this id, so files named after it belong to no row.
  const std::string stranger = foundation::UUID().uuidString();
  for (const std::string& stray : {".kept-" + stranger, ".paused-" + stranger, ".resume-" + stranger + ".part"})
    writeBytes(filesFolder() / stray, "old bytes");
  // The list and the files must both be in place before makeManager(), since recovery is checked
  // straight after it without any wait.
  ASSERT_TRUE(store().save({crashed, empty}));

  makeManager();
  ASSERT_TRUE(hasStatus(crashed.id, BrowserDownloadStatus::paused));
  // The count comes from the largest file, 150000 bytes, and not from the 4096 in the record.
  // Progress follows it: 150000 / 409600 is about 0.366.
  EXPECT_EQ(record(crashed.id)->bytesDownloaded, 150'000);
  EXPECT_EQ(record(crashed.id)->progress, 150'000.0 / static_cast<double>(content.size()));
  // Nothing arrived for the other: Retry fetches it again from the start.
  ASSERT_TRUE(hasStatus(empty.id, BrowserDownloadStatus::cancelled));
  EXPECT_EQ(record(empty.id)->localFileName, std::nullopt);
  // The corrected rows are also saved at once, so another crash would not bring the old statuses
  // back.
  EXPECT_EQ(store().load(), manager->downloads());
  // The strays, the "~" copies and everything of empty.bin are gone. The shorter work file of
  // big.bin stays as long as its row can be resumed.
  EXPECT_EQ(filesBelow(filesFolder()),
            (std::vector<std::string>{".kept-" + id, "big.bin.part", "big.bin.part.wkdownload"}));

  ASSERT_TRUE(manager->togglePause(crashed.id, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(crashed.id, BrowserDownloadStatus::completed));
  // This stops the test when no request came, because back() below needs at least one.
  ASSERT_EQ(server.requestCount("/big"), 1u);
  // Offsets count from zero: bytes 0 to 149999 are held, so 150000 is the first one missing.
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=150000-");
  EXPECT_EQ(server.requests().back().header("If-Range"), "\"v1\"");
  // Comparing the content, and not just its size, proves that the kept part and the fetched part
  // meet without a gap or overlap.
  EXPECT_EQ(readFile(filesFolder() / "big.bin"), content);
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"big.bin"});
}

TEST_F(RecoveryTest, KeptBytesGoWithTheirRow) {
  std::filesystem::create_directories(filesFolder());
  auto paused = runningRecord("big.bin");
  paused.status = BrowserDownloadStatus::paused;
  writeBytes(filesFolder() / "big.bin.part", content.substr(0, 1000));
  // The second name holds more than the .part file, so 2000 is the count expected below, neither
  // 1000 nor the record's 4096.
  writeBytes(filesFolder() / (".paused-" + paused.id.uuidString()), content.substr(0, 2000));
  ASSERT_TRUE(store().save({paused}));
  makeManager();
  EXPECT_EQ(record(paused.id)->bytesDownloaded, 2000);
  // Deleting the row has to remove both names. A file left under the second one would belong to no
  // row.
  manager->deleteDownload(paused.id);
  EXPECT_TRUE(filesBelow(filesFolder()).empty());
}

TEST_F(RecoveryTest, APartialFileNeverHasTheFinalNameAndTheListNamesTheFileOnDisk) {
  server.handle("/big", [this](const LoopbackRequest& request) {
    // The first request has no Range header and gets half the content, 204800 bytes, on a
    // connection that stays open. Resuming sends Range and gets the rest.
    if (request.header("Range")) return rangeAnswer(content, request);
    auto response = attachment("", "attachment; filename=\"big.bin\"");
    response.chunks = {content.substr(0, content.size() / 2)};
    response.neverFinish = true;
    return response;
  });
  download("/big");
  const auto id = answerNextQuestion(true);
  // The row may not exist yet, so it is checked before its byte count is read.
  TALVO_WAIT_UNTIL(record(id) &&
                   record(id)->bytesDownloaded.value_or(0) >= static_cast<std::int64_t>(content.size() / 2));
  // The bare name big.bin would fail here, since a reader could take it for a complete file.
  for (const auto& name : filesBelow(filesFolder()))
    EXPECT_TRUE(name.starts_with(".") || name.starts_with("big.bin.part")) << name;
  // The first answer gave no length, so the total stays unknown and is not guessed from what
  // arrived.
  EXPECT_EQ(record(id)->totalBytes, std::nullopt);
  ASSERT_TRUE(manager->togglePause(id, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::paused));
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"big.bin.part"});

  // Meanwhile another file took the name: the complete one gets a number, and the list says which.
  writeBytes(filesFolder() / "big.bin", "another file");
  ASSERT_TRUE(manager->togglePause(id, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
  EXPECT_EQ(record(id)->fileName, "big (1).bin");
  EXPECT_EQ(record(id)->localFileName, "big (1).bin");
  EXPECT_EQ(readFile(filesFolder() / "big (1).bin"), content);
  EXPECT_EQ(readFile(filesFolder() / "big.bin"), "another file");
  ASSERT_TRUE(manager->pendingCompletion());
  EXPECT_EQ(manager->pendingCompletion()->fileName, "big (1).bin");
  // A space sorts before a dot, which puts the numbered file first.
  EXPECT_EQ(filesBelow(filesFolder()), (std::vector<std::string>{"big (1).bin", "big.bin"}));
}

TEST_F(RecoveryTest, APrivateTabsDownloadsAreForgottenWithItsSessionButTheirFilesStay) {
  server.handle("/report", attachment("private figures"));
  LoopbackResponse endless = attachment("", "attachment; filename=\"endless.bin\"");
  // Eight chunks of 8192 bytes make 65536 bytes, and then the answer stays open, so this download
  // is still running when the session ends.
  endless.chunks = std::vector<std::string>(8, std::string(8192, 'z'));
  endless.neverFinish = true;
  server.handle("/endless", endless);
  const auto session = foundation::UUID();
  auto privatePage =
      std::make_unique<nembra::WebPageModel>(sorvane::BrowsingMode::privateSession(session), policy, 100, false, true);
  // Starts a download from the private page, drops the reference WebKit handed over once the
  // manager has been given the download, and answers yes to the question.
  auto fetch = [&](const std::string& path) {
    WebKitDownload* started = webkit_web_view_download_uri(privatePage->webView(), server.url(path).c_str());
    manager->beginDownload(started);
    g_object_unref(started);
    return answerNextQuestion(true);
  };
  const auto finished = fetch("/report");
  TALVO_WAIT_UNTIL(hasStatus(finished, BrowserDownloadStatus::completed));
  const auto unfinished = fetch("/endless");
  // Waiting for the first bytes makes sure a running transfer, and not just an empty row, is there
  // to be cleaned up.
  TALVO_WAIT_UNTIL(record(unfinished) && record(unfinished)->bytesDownloaded.value_or(0) > 0);
  // An ordinary tab's download beside them stays.
  server.handle("/public", attachment("public figures", "attachment; filename=\"public.txt\""));
  download("/public");
  const auto ordinary = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(hasStatus(ordinary, BrowserDownloadStatus::completed));
  // Never written to the list on disk.
  const auto saved = store().load();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().id, ordinary);

  // The last private tab closes and its session ends.
  privatePage->prepareForDestruction();
  // The page goes before its session ends, the same order as when a user closes the last private
  // tab.
  privatePage.reset();
  policy.endPrivateSession(session);
  TALVO_WAIT_UNTIL(manager->downloads().size() == 1u);
  EXPECT_EQ(manager->downloads().front().id, ordinary);
  EXPECT_EQ(readFile(filesFolder() / "report.txt"), "private figures");
  // The finished report stays, while the partial file of the endless download is removed. That may
  // happen after the rows go, hence the second wait.
  TALVO_WAIT_UNTIL(filesBelow(filesFolder()) == (std::vector<std::string>{"public.txt", "report.txt"}));
  // A fresh manager reads the list from disk, which shows that the private rows do not return on
  // the next start.
  makeManager();
  ASSERT_EQ(manager->downloads().size(), 1u) << manager->downloads().back().fileName;
  EXPECT_EQ(manager->downloads().front().id, ordinary);
}
