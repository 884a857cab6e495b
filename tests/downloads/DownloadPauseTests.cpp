#include <glib.h>

#include "DownloadFixture.h"
#include "RangeServing.h"
#include "downloads/list/DownloadRowText.h"
#include "downloads/model/PartialDownloadResumeError.h"
#include "language/AppLanguage.h"

using namespace downloadtest;
using namespace std::chrono_literals;
using ostrel::BrowserDownloadStatus;

namespace {

std::string sourceBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 509) & 0xff);
  return bytes;
}

std::string sha256(const std::string& bytes) {
  gchar* digest =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text = digest;
  g_free(digest);
  return text;
}

struct PauseTest : DownloadTest {
  std::string content = sourceBytes(640 * 1024);

  void SetUp() override {
    DownloadTest::SetUp();
    // The first request sends half the file and holds the connection open, so
    // the transfer is still running whenever the test pauses it, however slow
    // the machine; a range request gets the rest at once.
    server.handle("/big", [this](const LoopbackRequest& request) {
      if (request.header("Range")) return rangeAnswer(content, request);
      auto response = attachment("", "attachment; filename=\"big.bin\"");
      response.chunks = heldChunks(content.substr(0, content.size() / 2));
      response.neverFinish = true;
      return response;
    });
    auto login = LoopbackResponse::html("<p>in</p>");
    login.headers = {{"Set-Cookie", "sid=7; Path=/"},
                     {"Set-Cookie", "onlySecure=1; Path=/; Secure"},
                     {"Set-Cookie", "docs=1; Path=/docs"}};
    server.handle("/login", login);
  }

  std::filesystem::path fileOf(const foundation::UUID& id) const {
    const auto file = manager->fileURL(id);
    const auto path = file ? file->filePath() : std::nullopt;
    return path.value_or(std::filesystem::path());
  }

  std::vector<std::string> heldChunks(const std::string& part) const {
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < part.size(); at += 16 * 1024) chunks.push_back(part.substr(at, 16 * 1024));
    return chunks;
  }

  // Starts the held download and pauses it once about 30 % has arrived.
  foundation::UUID startAndPauseAtAThird() {
    download("/big");
    const auto id = answerNextQuestion(true);
    EXPECT_TRUE(testsupport::spinUntil([&] {
      const auto* running = record(id);
      return running && running->bytesDownloaded.value_or(0) >= static_cast<std::int64_t>(content.size() * 3 / 10);
    }));
    EXPECT_TRUE(manager->togglePause(id, page->webView()));
    // Only the engine's confirmation turns the record paused.
    EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::downloading));
    EXPECT_TRUE(testsupport::spinUntil([&] { return hasStatus(id, BrowserDownloadStatus::paused); }));
    return id;
  }
};

} // namespace

TEST_F(PauseTest, APausedEngineDownloadResumesAfterARestartFromItsKeptBytes) {
  page->load(*foundation::URL::parse(server.url("/login")));
  TALVO_WAIT_UNTIL(!page->isLoading() && page->currentURL().has_value());
  const auto id = startAndPauseAtAThird();
  ASSERT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));

  // The engine's cancel removed its own file; ours holds the bytes, and keeps them.
  const auto kept = static_cast<std::int64_t>(std::filesystem::file_size(fileOf(id)));
  EXPECT_GE(kept, static_cast<std::int64_t>(content.size() * 3 / 10));
  EXPECT_LT(kept, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(record(id)->bytesDownloaded, kept);
  EXPECT_EQ(record(id)->failureReason, std::nullopt);
  testsupport::spinFor(500ms);
  ASSERT_TRUE(std::filesystem::exists(fileOf(id)));
  EXPECT_EQ(readFile(fileOf(id)), content.substr(0, static_cast<std::size_t>(kept)));
  EXPECT_EQ(filesBelow(filesFolder()).size(), 1u);

  // After a restart the record continues from the partial file alone.
  makeManager();
  ASSERT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
  EXPECT_FALSE(manager->togglePause(id, nullptr)); // no page to lend cookies and user agent
  server.clearRequests();
  ASSERT_TRUE(manager->togglePause(id, page->webView()));
  EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::downloading));
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
  EXPECT_EQ(sha256(readFile(fileOf(id))), sha256(content));
  EXPECT_EQ(record(id)->bytesDownloaded, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(record(id)->progress, 1);
  ASSERT_TRUE(manager->pendingCompletion().has_value());
  EXPECT_EQ(manager->pendingCompletion()->id, id);

  ASSERT_EQ(server.requestCount("/big"), 1u);
  const auto& request = server.requests().back();
  EXPECT_EQ(request.header("Range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(request.header("Cookie"), "sid=7");
  EXPECT_EQ(request.header("User-Agent"),
            std::string(webkit_settings_get_user_agent(webkit_web_view_get_settings(page->webView()))));
  EXPECT_EQ(filesBelow(filesFolder()).size(), 1u);
  // The saved list agrees.
  makeManager();
  EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::completed));
}

TEST_F(PauseTest, QuittingMidDownloadKeepsItsBytesAsAPausedDownloadThatResumes) {
  download("/big");
  const auto id = answerNextQuestion(true);
  TALVO_WAIT_UNTIL(record(id) &&
                   record(id)->bytesDownloaded.value_or(0) >= static_cast<std::int64_t>(content.size() * 3 / 10));
  // While it runs the file has a partial name, and nothing has the final one.
  EXPECT_EQ(record(id)->localFileName, "big.bin.part");
  EXPECT_FALSE(std::filesystem::exists(filesFolder() / "big.bin"));

  manager.reset();
  // The engine lets go of its cancelled download after the window went and removes its own names.
  TALVO_WAIT_UNTIL(!std::filesystem::exists(filesFolder() / "big.bin.part.wkdownload"));
  const auto saved = store().load();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.front().status, BrowserDownloadStatus::paused);
  EXPECT_EQ(saved.front().fileName, "big.bin");
  const auto savedBytes = saved.front().bytesDownloaded.value_or(0);
  EXPECT_GE(savedBytes, static_cast<std::int64_t>(content.size() * 3 / 10));
  EXPECT_FALSE(std::filesystem::exists(filesFolder() / "big.bin"));

  // The next start shows those bytes (and any the engine still wrote as it stopped) and continues
  // after them with a range request; the file takes its own name once complete.
  makeManager();
  ASSERT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
  const auto kept = record(id)->bytesDownloaded.value_or(0);
  EXPECT_GE(kept, savedBytes);
  server.clearRequests();
  ASSERT_TRUE(manager->togglePause(id, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
  EXPECT_EQ(fileOf(id), filesFolder() / "big.bin");
  EXPECT_EQ(record(id)->fileName, "big.bin");
  EXPECT_EQ(sha256(readFile(fileOf(id))), sha256(content));
  EXPECT_EQ(filesBelow(filesFolder()), std::vector<std::string>{"big.bin"}) << "nothing hidden is left behind";
  ASSERT_EQ(server.requestCount("/big"), 1u);
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
}

TEST_F(PauseTest, AFileThatChangesWhilePausedStartsOverInsteadOfJoiningTwoFiles) {
  std::string current = content;
  std::string etag = "\"v1\"";
  server.handle("/big", [&](const LoopbackRequest& request) {
    LoopbackResponse response;
    if (!request.header("Range")) {
      response = attachment("", "attachment; filename=\"big.bin\"");
      response.chunks = heldChunks(current.substr(0, current.size() / 2));
      response.neverFinish = true;
    } else if (request.header("If-Range") != etag) {
      // Changed: the whole file, chunked so the loopback server makes no 206 of it.
      response = attachment("", "attachment; filename=\"big.bin\"");
      response.chunks = {current};
    } else {
      response = rangeAnswer(current, request);
    }
    response.headers.emplace_back("ETag", etag);
    return response;
  });
  const auto id = startAndPauseAtAThird();
  ASSERT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
  EXPECT_EQ(record(id)->resumeValidator, "\"v1\"");

  current = sourceBytes(700 * 1024).substr(1000);
  etag = "\"v2\"";
  makeManager(); // the validator is kept with the record
  server.clearRequests();
  ASSERT_TRUE(manager->togglePause(id, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::completed));
  ASSERT_EQ(server.requestCount("/big"), 1u);
  EXPECT_EQ(server.requests().back().header("If-Range"), "\"v1\"");
  EXPECT_EQ(sha256(readFile(fileOf(id))), sha256(current));
  EXPECT_EQ(record(id)->bytesDownloaded, static_cast<std::int64_t>(current.size()));
}

TEST_F(PauseTest, PausingAContinuedTransferKeepsEveryByteAndFailuresGetReadableTexts) {
  const auto id = startAndPauseAtAThird();
  ASSERT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
  const auto kept = *record(id)->bytesDownloaded;

  // The continued transfer is held open too, so it can be paused.
  server.handle("/big", [this](const LoopbackRequest& request) {
    auto response = rangeAnswer(content, request);
    response.chunks = heldChunks(response.body.substr(0, response.body.size() / 2));
    response.body.clear();
    response.neverFinish = true;
    return response;
  });
  // Paused twice while the rest arrives, and once the program ended: no byte that arrived is fetched again.
  std::int64_t size = kept;
  for (int piece = 0; piece < 3; ++piece) {
    SCOPED_TRACE(piece);
    server.clearRequests();
    ASSERT_TRUE(manager->togglePause(id, page->webView()));
    TALVO_WAIT_UNTIL(record(id)->bytesDownloaded.value_or(0) > size + 16 * 1024);
    ASSERT_EQ(server.requestCount("/big"), 1u);
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(size) + "-");
    if (piece < 2) {
      ASSERT_TRUE(manager->togglePause(id, page->webView()));
    } else {
      makeManager();
    }
    EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
    const auto now = static_cast<std::int64_t>(std::filesystem::file_size(fileOf(id)));
    EXPECT_GT(now, size + 16 * 1024);
    EXPECT_EQ(record(id)->bytesDownloaded, now);
    EXPECT_EQ(record(id)->progress, static_cast<double>(now) / static_cast<double>(content.size()));
    EXPECT_EQ(readFile(fileOf(id)), content.substr(0, static_cast<std::size_t>(now)));
    size = now;
  }
  testsupport::spinFor(300ms);
  EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(fileOf(id))), size);

  // A server that can no longer continue: the record fails with a text a person can read.
  server.handle("/big", [this](const LoopbackRequest& request) {
    return rangeAnswer(content, request, RangeAnswer::notSatisfiable);
  });
  ASSERT_TRUE(manager->togglePause(id, page->webView()));
  TALVO_WAIT_UNTIL(hasStatus(id, BrowserDownloadStatus::failed));
  EXPECT_EQ(record(id)->failureReason, "invalidResponse");
  EXPECT_EQ(downloadrows::failureText(*record(id), "en"),
            AppLanguage::localizedIn("en", "download.resume.invalidResponse"));
  EXPECT_NE(downloadrows::failureText(*record(id), "en"), "download.resume.invalidResponse");
  EXPECT_TRUE(manager->pendingFailureNotice().has_value());
  EXPECT_EQ(readFile(fileOf(id)), content.substr(0, static_cast<std::size_t>(size)));
  EXPECT_EQ(record(id)->bytesDownloaded, size);

  // Nothing more can be done with a failed record, an unknown id or a record without its file.
  EXPECT_FALSE(manager->togglePause(id, page->webView()));
  EXPECT_FALSE(manager->togglePause(foundation::UUID(), page->webView()));
}

TEST_F(PauseTest, APausedRecordWithoutItsFileCannotContinue) {
  const auto id = startAndPauseAtAThird();
  ASSERT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
  std::filesystem::remove(fileOf(id));
  server.clearRequests();
  EXPECT_FALSE(manager->togglePause(id, page->webView()));
  EXPECT_TRUE(hasStatus(id, BrowserDownloadStatus::paused));
  testsupport::spinFor(100ms);
  EXPECT_EQ(server.requestCount("/big"), 0u);
}
