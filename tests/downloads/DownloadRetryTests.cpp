// Retry of a download that failed: the same row continues from the bytes it
// had when the server went away, and says why it failed while it cannot.
#include "ComebackServer.h"
#include "DownloadFixture.h"
#include "downloads/list/DownloadRowText.h"
#include "downloads/model/PartialDownloadResumeError.h"

using namespace downloadtest;
using namespace std::chrono_literals;
using ostrel::BrowserDownloadStatus;

namespace {

std::string sourceBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 509) & 0xff);
  return bytes;
}

struct RetryTest : DownloadTest {
  std::string content = sourceBytes(768 * 1024);

  std::filesystem::path fileOf(const foundation::UUID& id) const {
    const auto file = manager->fileURL(id);
    const auto path = file ? file->filePath() : std::nullopt;
    return path.value_or(std::filesystem::path());
  }
};

} // namespace

TEST_F(RetryTest, RetryContinuesTheSameRowFromItsBytesOnceTheServerIsBack) {
  ComebackServer files(content);
  WebKitDownload* started = webkit_web_view_download_uri(page->webView(), files.url().c_str());
  manager->beginDownload(started);
  g_object_unref(started);
  const auto id = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(record(id) &&
                   record(id)->bytesDownloaded.value_or(0) >= static_cast<std::int64_t>(content.size() / 4));

  // The server goes away mid-transfer: the row fails, says why, and keeps what arrived under the file's name.
  files.stop();
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::failed));
  ASSERT_EQ(manager->downloads().size(), 1u);
  EXPECT_EQ(record(id)->failureReason, "connectionLost");
  ASSERT_EQ(fileOf(id), filesFolder() / "big.bin.part");
  const auto kept = static_cast<std::int64_t>(std::filesystem::file_size(fileOf(id)));
  EXPECT_GE(kept, static_cast<std::int64_t>(content.size() / 4));
  EXPECT_LE(kept, static_cast<std::int64_t>(content.size() / 2));
  EXPECT_EQ(record(id)->bytesDownloaded, kept);
  EXPECT_EQ(readFile(fileOf(id)), content.substr(0, static_cast<std::size_t>(kept)));
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"big.bin.part"}) << "no second name is left behind";

  // Retry while the server is still away: the same row says it cannot be reached, the bytes stay.
  EXPECT_FALSE(manager->retry(id, nullptr)) << "no page to lend cookies and user agent";
  ASSERT_TRUE(manager->retry(id, page->webView()));
  EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::downloading));
  EXPECT_TRUE(manager->retry(id, page->webView())) << "a second press while it runs starts nothing more";
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::failed));
  EXPECT_EQ(record(id)->failureReason, "cannotConnect");
  EXPECT_EQ(downloadrows::failureText(*record(id), "en"), "Could not connect to the server");
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(fileOf(id))), kept);

  // Back again: one range request for the rest, no question, still one row.
  files.start();
  ASSERT_TRUE(manager->retry(id, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
  EXPECT_FALSE(manager->pendingConfirmation().has_value());
  ASSERT_EQ(manager->downloads().size(), 1u);
  EXPECT_EQ(readFile(fileOf(id)) == content, true);
  EXPECT_EQ(record(id)->failureReason, std::nullopt);
  EXPECT_EQ(files.ranges(), (std::vector<std::string>{"", "bytes=" + std::to_string(kept) + "-"}));
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"big.bin"});
  // A finished row is opened, not retried.
  EXPECT_FALSE(manager->retry(id, page->webView()));
}

TEST_F(RetryTest, RetryWithoutBytesFetchesTheAddressAgainIntoTheSameRow) {
  server.handle("/report", attachment("quarterly figures"));
  // A failure from an earlier run that kept nothing, and a finished file the user has since removed.
  const ostrel::BrowserDownloadRecord failed(
      foundation::UUID(), "report.txt", *foundation::URL::parse(server.url("/report")), std::nullopt, 0, std::nullopt,
      std::nullopt, BrowserDownloadStatus::failed, foundation::Date(0), std::nullopt, "Could not connect");
  auto removed = failed;
  removed.id = foundation::UUID();
  removed.status = BrowserDownloadStatus::fileRemoved;
  ASSERT_TRUE(store().save({failed, removed}));
  makeManager();

  for (const auto& id : {failed.id, removed.id}) {
    ASSERT_TRUE(manager->retry(id, page->webView()));
    EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::downloading));
    ASSERT_TRUE(manager->retry(id, page->webView())) << "a second press starts no second download";
    TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
    EXPECT_FALSE(manager->pendingConfirmation().has_value());
    EXPECT_EQ(manager->downloads().size(), 2u);
    EXPECT_EQ(readFile(fileOf(id)), "quarterly figures");
    EXPECT_EQ(record(id)->failureReason, std::nullopt);
    EXPECT_EQ(record(id)->errorDescription, std::nullopt) << "the earlier version's text goes with the failure";
  }
  EXPECT_EQ(server.requestCount("/report"), 2u) << "one fetch per row";
  // The second fetch of the name found the first one's file there: it got a number.
  EXPECT_EQ(record(removed.id)->fileName, "report (1).txt");
  EXPECT_EQ(filesBelow(filesFolder()), (std::vector<std::string>{"report (1).txt", "report.txt"}));
  // An unknown id and an imported file do nothing.
  EXPECT_FALSE(manager->retry(foundation::UUID(), page->webView()));
}

TEST_F(RetryTest, DownloadingAgainKeepsTheOldCopyUntilTheNewOneIsComplete) {
  ComebackServer files(content);
  auto fetch = [&] {
    WebKitDownload* started = webkit_web_view_download_uri(page->webView(), files.url().c_str());
    manager->beginDownload(started);
    g_object_unref(started);
  };
  auto halfway = [&](const foundation::UUID& id) {
    return record(id) && record(id)->bytesDownloaded.value_or(0) >= static_cast<std::int64_t>(content.size() / 4);
  };
  // A first copy, complete after one retry.
  fetch();
  const auto first = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(halfway(first));
  files.stop();
  TALVO_WAIT_UNTIL(hasStatus(first, BrowserDownloadStatus::failed));
  files.start();
  ASSERT_TRUE(manager->retry(first, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(first, BrowserDownloadStatus::completed));
  ASSERT_EQ(fileOf(first), filesFolder() / "big.bin");

  // Fetched again, and the server goes away on the way: the old copy is untouched.
  fetch();
  TALVO_WAIT_UNTIL(manager->pendingConfirmation().has_value());
  EXPECT_TRUE(manager->pendingConfirmation()->isRedownload);
  const auto second = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(halfway(second));
  files.stop();
  TALVO_WAIT_UNTIL(hasStatus(second, BrowserDownloadStatus::failed));
  ASSERT_TRUE(hasStatus(first, BrowserDownloadStatus::completed));
  EXPECT_EQ(readFile(filesFolder() / "big.bin"), content);
  EXPECT_EQ(fileOf(second), filesFolder() / "big (1).bin.part");
  EXPECT_EQ(store().load().size(), 2u);

  // Once the new copy is complete it replaces the old one under its name.
  files.start();
  ASSERT_TRUE(manager->retry(second, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(second, BrowserDownloadStatus::completed));
  ASSERT_EQ(manager->downloads().size(), 1u);
  EXPECT_EQ(record(second)->fileName, "big.bin");
  EXPECT_EQ(fileOf(second), filesFolder() / "big.bin");
  EXPECT_EQ(readFile(fileOf(second)), content);
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(store().load().size(), 1u);
}

TEST(DownloadFailureReasons, EveryReasonARowCanKeepHasWordsInEveryListLanguage) {
  using Reason = PartialDownloadResumeError;
  for (const Reason reason : {Reason::incompleteDownload, Reason::invalidResponse, Reason::missingPartialFile,
                              Reason::cannotConnect, Reason::timedOut, Reason::connectionLost, Reason::diskFull,
                              Reason::fileWriteFailed, Reason::destinationUnavailable}) {
    ostrel::BrowserDownloadRecord failed(foundation::UUID(), "a", *foundation::URL::parse("https://x.example/a"),
                                         std::nullopt, 0, std::nullopt, std::nullopt, BrowserDownloadStatus::failed,
                                         foundation::Date(0), std::nullopt, std::nullopt);
    failed.failureReason = std::string(toRaw(reason));
    for (const char* tag : {"en", "zh-Hans"}) {
      const auto text = downloadrows::failureText(failed, tag);
      ASSERT_TRUE(text) << toRaw(reason);
      EXPECT_FALSE(text->starts_with("download.")) << toRaw(reason) << " " << tag;
    }
  }
}
