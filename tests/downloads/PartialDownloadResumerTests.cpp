/*
 * Exercises a download resumer against a loopback HTTP server, then uses plain tables to check
 * which answers may continue a partial file and how its final length is worked out. The fixture
 * writes the first 90,000 of 300,000 known bytes to disk; a test installs a handler, starts a
 * resume and runs the main loop until a callback has reported. Results gather in the fixture's
 * vectors, so tests clear them where an older entry could mislead. The file is then compared byte
 * for byte with the source, and the folder is searched for temporary files left behind.
 */
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>

#include "RangeServing.h"
#include "downloads/model/BrowserPartialDownloadResumer.h"
#include "downloads/model/PartialDownloadMerge.h"
#include "downloads/model/PartialResponseCheck.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using downloadtest::RangeAnswer;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using Result = std::expected<std::int64_t, PartialDownloadResumeError>;

std::string sourceBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The multiplier alone would repeat every 256 bytes, so data joined at an offset wrong by 256
  // would look right. The i / 251 term breaks that: byte 0 is 0, but byte 256 is 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
  return bytes;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
  // comparison with the expected content.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates the old content, and the temporary stream is closed at the end of the
// statement, so the bytes are in the file before the next step reads it.
void writeAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every file beside the partial one that the resumer made for itself.
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".resume-")) found.push_back(entry.path().filename());
  }
  return found;
}

// Members are destroyed in reverse order, so the resumer goes before the server it talks to and
// the folder it writes in. With 90,000 bytes kept, 210,000 remain to be fetched.
struct ResumerTest : ::testing::Test {
  testsupport::TempFolder folder;
  LoopbackServer server;
  std::string content = sourceBytes(300'000);
  std::size_t kept = 90'000;
  fs::path partial;
  std::unique_ptr<BrowserPartialDownloadResumer> resumer;
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> progress;
  std::vector<Result> completions;
  std::vector<PartialKeptBytes> keptReports;

  void SetUp() override {
    partial = folder.path() / "file.bin";
    writeAll(partial, content.substr(0, kept));
    BrowserPartialDownloadResumer::Options options;
    // Bodies here are dripped over a few hundred milliseconds at most, so the interval has to be
    // short for several reports to fall within one transfer.
    options.progressInterval = 20ms;
    resumer = std::make_unique<BrowserPartialDownloadResumer>(options);
  }

  // A test that calls pause() passes its own id, because that id is how it names the transfer
  // again. Validator and known total are set on the returned record by the tests that need them.
  ostrel::BrowserDownloadRecord record(const std::string& address, foundation::UUID id = foundation::UUID()) const {
    return ostrel::BrowserDownloadRecord(id, "file.bin", *foundation::URL::parse(address), std::nullopt, 0,
                                         std::nullopt, std::nullopt, ostrel::BrowserDownloadStatus::downloading,
                                         foundation::Date::now(), std::nullopt, std::nullopt);
  }

  PartialTransferCallbacks callbacks() {
    // The order is progress, completion, kept bytes. The lambdas hold the fixture's address, and
    // every transfer of a test appends to the same three vectors.
    return {[this](std::int64_t written, std::optional<std::int64_t> total) { progress.emplace_back(written, total); },
            [this](Result result) { completions.push_back(result); },
            [this](const PartialKeptBytes& kept) { keptReports.push_back(kept); }};
  }

  // A failed transfer kept every byte that arrived, and said how many.
  void expectKeptPrefix(std::size_t atLeast) {
    const std::string now = readAll(partial);
    EXPECT_GE(now.size(), atLeast);
    // substr() stops at the end of the source, so a file that is too long fails here as surely as
    // one with a wrong byte.
    EXPECT_EQ(now, content.substr(0, now.size()));
    ASSERT_FALSE(keptReports.empty());
    // Reports of earlier transfers may still be in the vector, so only the last one describes the
    // file as it is now.
    EXPECT_EQ(keptReports.back().size, static_cast<std::int64_t>(now.size()));
  }

  Result resumeAndWait(const ostrel::BrowserDownloadRecord& which, const PartialResumeSource& source = {}) {
    // Without this, the result of an earlier call would end the wait below at once and be returned
    // as the new one.
    completions.clear();
    resumer->resume(which, partial, source, callbacks());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !completions.empty(); }));
    // After a timeout there is no result to return. The error is a substitute that avoids reading
    // an empty vector; the failed expectation above has already marked the test.
    return completions.empty() ? std::unexpected(PartialDownloadResumeError::fileWriteFailed) : completions.back();
  }
};

TEST_F(ResumerTest, AnswersOfTheServerDecideWhetherThePartialFileGrows) {
  struct Case {
    RangeAnswer answer;
    std::optional<PartialDownloadResumeError> error;
  };
  // With 90,000 of 300,000 bytes kept, the wrong start reads "bytes 0-299999/300000", the early
  // end "bytes 90000-195000/300000" and the wrong total "bytes 90000-299999/300010". These must
  // leave the file as it was. A short body comes under a correct header, so what did arrive is
  // worth keeping.
  const Case cases[] = {
      {RangeAnswer::partial, std::nullopt},
      {RangeAnswer::ignoresRange, std::nullopt},
      {RangeAnswer::unknownTotal, std::nullopt},
      {RangeAnswer::notSatisfiable, PartialDownloadResumeError::invalidResponse},
      {RangeAnswer::wrongStart, PartialDownloadResumeError::invalidResponse},
      {RangeAnswer::wrongTotal, PartialDownloadResumeError::invalidResponse},
      {RangeAnswer::gzip, PartialDownloadResumeError::invalidResponse},
      {RangeAnswer::endsEarly, PartialDownloadResumeError::invalidResponse},
      {RangeAnswer::shortBody, PartialDownloadResumeError::incompleteDownload},
      {RangeAnswer::pastItsEnd, std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(static_cast<int>(each.answer));
    writeAll(partial, content.substr(0, kept));
    server.clearRequests();
    // The answer is copied into the handler, while the content and the rest are captured by
    // reference and so must outlive the requests of this round.
    server.handle("/file", [&, answer = each.answer](const LoopbackRequest& request) {
      return downloadtest::rangeAnswer(content, request, answer);
    });
    const Result result = resumeAndWait(record(server.url("/file")));
    if (each.error == PartialDownloadResumeError::incompleteDownload) {
      // What arrived of the rest stays after the kept bytes, for the next try.
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *each.error) << toRaw(result.error());
      // The server sends half of the missing 210,000 bytes, so at least 90,000 + 105,000 = 195,000
      // must be in the file.
      expectKeptPrefix(kept + (content.size() - kept) / 2);
    } else if (each.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *each.error) << toRaw(result.error());
      EXPECT_EQ(readAll(partial), content.substr(0, kept)); // byte for byte as before
    } else {
      ASSERT_TRUE(result) << toRaw(result.error());
      // The result is the size of the whole file, not of the part fetched now. For the answer that
      // runs past its end, this also shows that the 5,000 extra bytes were cut off.
      EXPECT_EQ(*result, static_cast<std::int64_t>(content.size()));
      EXPECT_EQ(readAll(partial), content);
    }
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
    ASSERT_EQ(server.requestCount("/file"), 1u);
    // The range is left open, "bytes=90000-", so the request does not depend on knowing the file's
    // size.
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
    // Offsets count bytes of the plain file. A compressed body would count differently and could
    // not be appended to what is on disk.
    EXPECT_EQ(server.requests().back().header("Accept-Encoding"), "identity");
  }
}

// The changed file has 310,000 bytes against a known 300,000. In the fourth case both the ETag and
// the total give the change away; in the last one no validator was kept, so only the total can.
TEST_F(ResumerTest, AFileThatChangedOnTheServerIsNeverJoinedToTheOldBeginning) {
  // The server holds `current` under `etag` and honours If-Range, or ignores it.
  const std::string changed = sourceBytes(320'000).substr(10'000); // another length
  struct Case {
    const char* name;
    std::optional<std::string> validator; // what the paused record kept
    std::optional<std::int64_t> knownTotal;
    // Points at one of the two local strings, because the handler tells them apart by address and
    // not by comparing their bytes.
    const std::string* current;
    bool honoursIfRange;
    std::optional<PartialDownloadResumeError> error;
    // Null where an error is expected, since those cases compare with the old kept bytes and do
    // not read it.
    const std::string* result; // the file afterwards
  };
  const std::string etag = "\"v1\"";
  const std::string lastModified = "Tue, 15 Dec 2026 06:00:00 GMT";
  // In the date case the handler sets an ETag but no Last-Modified, and the record's date is no
  // ETag. The answer must still be accepted, because nothing in it contradicts the validator.
  const Case cases[] = {
      {"same file by its ETag", etag, 300'000, &content, true, std::nullopt, &content},
      {"same file by its date", lastModified, 300'000, &content, true, std::nullopt, &content},
      {"changed: sent whole again", etag, 300'000, &changed, true, std::nullopt, &changed},
      {"changed, If-Range ignored, other length", etag, 300'000, &changed, false,
       PartialDownloadResumeError::invalidResponse, nullptr},
      {"changed, no validator kept, other length", std::nullopt, 300'000, &changed, false,
       PartialDownloadResumeError::invalidResponse, nullptr},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    writeAll(partial, content.substr(0, kept));
    server.clearRequests();
    server.handle("/file", [&](const LoopbackRequest& request) {
      const bool same = each.current == &content;
      const auto ifRange = request.header("If-Range");
      LoopbackResponse response;
      // This is how If-Range works: when the validator no longer matches, the range is dropped and
      // the whole new file comes with status 200. The resumer then has to replace the old bytes
      // instead of appending.
      if (each.honoursIfRange && ifRange && !same) {
        response.contentType = "application/octet-stream";
        response.chunks = {*each.current}; // chunked: the loopback server makes no 206 of it
      } else {
        response = downloadtest::rangeAnswer(*each.current, request);
      }
      response.headers.emplace_back("ETag", same ? etag : "\"v2\"");
      return response;
    });
    auto which = record(server.url("/file"));
    which.resumeValidator = each.validator;
    which.totalBytes = each.knownTotal;
    const Result result = resumeAndWait(which);
    ASSERT_EQ(server.requestCount("/file"), 1u);
    // The kept validator is sent back unchanged, quotes included. When none was kept, the header
    // must be absent, not empty.
    EXPECT_EQ(server.requests().back().header("If-Range"), each.validator);
    if (each.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *each.error) << toRaw(result.error());
      EXPECT_EQ(readAll(partial), content.substr(0, kept));
    } else {
      ASSERT_TRUE(result) << toRaw(result.error());
      EXPECT_EQ(readAll(partial), *each.result);
    }
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
  }
}

TEST_F(ResumerTest, ProgressCountsTheWholeFileFromWhereTheBodyStarts) {
  for (RangeAnswer answer : {RangeAnswer::partial, RangeAnswer::ignoresRange}) {
    SCOPED_TRACE(static_cast<int>(answer));
    // The first round completes the file, so the second needs the short one back. The progress
    // list is emptied here too, because resumeAndWait() clears only the completions.
    writeAll(partial, content.substr(0, kept));
    progress.clear();
    completions.clear();
    server.handle("/drip", [&, answer](const LoopbackRequest& request) {
      auto response = downloadtest::rangeAnswer(content, request, answer);
      // Dripped in pieces (without a length: the total comes from Content-Range alone).
      for (std::size_t at = 0; at < response.body.size(); at += 20'000)
        response.chunks.push_back(response.body.substr(at, 20'000));
      // The missing 210,000 bytes make 11 pieces and the whole file 15, which takes roughly 165 or
      // 225 ms. At one report per 20 ms, that leaves ample room for the three asked for below.
      response.chunkInterval = 15ms;
      return response;
    });
    ASSERT_TRUE(resumeAndWait(record(server.url("/drip"))));
    ASSERT_GE(progress.size(), 3u);
    // A 206 body starts after the 90,000 kept bytes, while a 200 body starts at the beginning of
    // the file.
    const std::int64_t base = answer == RangeAnswer::partial ? static_cast<std::int64_t>(kept) : 0;
    const auto size = static_cast<std::int64_t>(content.size());
    bool sawTotal = false;
    for (std::size_t i = 0; i < progress.size(); ++i) {
      const auto [written, total] = progress[i];
      EXPECT_LE(written, size);
      // Neighbouring counts are compared only when both reports carry a total. The count may
      // rightly fall when a 200 shows that the file is being sent from its start again.
      if (i > 0 && total && progress[i - 1].second) {
        EXPECT_GE(written, progress[i - 1].first);
      }
      if (total) {
        sawTotal = true;
        EXPECT_EQ(*total, size);
        EXPECT_GE(written, base);
      }
    }
    if (answer == RangeAnswer::partial) {
      EXPECT_TRUE(sawTotal);
    } else {
      // Once the 200 is known, the count starts again at 0, below the kept bytes.
      EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                              [&](const auto& each) { return each.first < static_cast<std::int64_t>(kept); }));
    }
    EXPECT_EQ(readAll(partial), content);
  }
}

TEST_F(ResumerTest, AMissingOrEmptyPartialFileFailsAtOnceWithoutARequest) {
  server.handle("/file", [&](const LoopbackRequest& request) { return downloadtest::rangeAnswer(content, request); });
  // The empty file comes first because the second round removes it, and the missing file is then
  // the last state.
  for (bool empty : {true, false}) {
    if (empty)
      writeAll(partial, "");
    else
      fs::remove(partial);
    completions.clear();
    resumer->resume(record(server.url("/file")), partial, {}, callbacks());
    // The main loop has not run since resume() was called, so the completion must have come from
    // inside that call. A caller has to be ready for this.
    ASSERT_EQ(completions.size(), 1u); // before resume() returned
    EXPECT_EQ(completions[0].error(), PartialDownloadResumeError::missingPartialFile);
  }
  // A request sent by mistake would need the main loop to get out, so it is given time before the
  // count is read.
  testsupport::spinFor(100ms);
  EXPECT_EQ(server.requestCount("/file"), 0u);
}

TEST_F(ResumerTest, PauseStopsPreparationOrTransferWithoutCompletionAndKeepsEveryByteThatArrived) {
  server.handle("/slow", [&](const LoopbackRequest& request) {
    auto response = downloadtest::rangeAnswer(content, request);
    // Held open after half the body: the transfer is surely running when it is paused.
    for (std::size_t at = 0; at < response.body.size() / 2; at += 10'000)
      response.chunks.push_back(response.body.substr(at, 10'000));
    response.chunkInterval = 50ms;
    response.neverFinish = true;
    return response;
  });
  const auto id = foundation::UUID();

  // While the request is being built: nothing is ever sent.
  auto which = record(server.url("/slow"), id);
  // No response has arrived that could supply a validator, so the one pause() returns below can
  // only be the record's own, together with the 90,000 bytes already on disk.
  which.resumeValidator = "\"v1\"";
  resumer->resume(which, partial, {}, callbacks());
  // Called before the main loop runs again, so the transfer is still in preparation.
  EXPECT_EQ(resumer->pause(id), (PartialKeptBytes{static_cast<std::int64_t>(kept), "\"v1\""}));
  testsupport::spinFor(200ms);
  EXPECT_EQ(server.requestCount("/slow"), 0u);

  // While bytes arrive: each piece is in the file, and the next start continues after it.
  std::int64_t size = static_cast<std::int64_t>(kept);
  for (int piece = 0; piece < 2; ++piece) {
    progress.clear();
    resumer->resume(record(server.url("/slow"), id), partial, {}, callbacks());
    // More than 20,000 new bytes means at least three pieces of 10,000 have arrived. The first
    // response offers 11 such pieces and then stays open, so it cannot finish on its own first.
    TALVO_WAIT_UNTIL(!progress.empty() && progress.back().first > size + 20'000);
    const auto paused = resumer->pause(id);
    ASSERT_TRUE(paused);
    EXPECT_GT(paused->size, size + 20'000);
    // In the second round this is the size returned by the first pause, which shows that the
    // transfer goes on from the saved bytes and not from the original 90,000.
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(size) + "-");
    size = paused->size;
    // Pausing ended the transfer, so the id no longer names anything that could be paused.
    EXPECT_EQ(resumer->pause(id), std::nullopt);
    const auto reports = progress.size();
    // At one piece every 50 ms, a transfer that was still alive would deliver several more here
    // and change the counts or the file.
    testsupport::spinFor(300ms);
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(progress.size(), reports);
    EXPECT_EQ(readAll(partial), content.substr(0, static_cast<std::size_t>(size)));
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
  }
}

// Both transfers have the same id and the same partial file. Bytes of the first that were written
// after the second began would spoil the content compared at the end.
TEST_F(ResumerTest, ASecondResumeSupersedesTheFirstWithoutItsCompletion) {
  server.handle("/slow", [&](const LoopbackRequest& request) {
    auto response = downloadtest::rangeAnswer(content, request);
    for (std::size_t at = 0; at < response.body.size(); at += 30'000)
      response.chunks.push_back(response.body.substr(at, 30'000));
    response.chunkInterval = 20ms;
    return response;
  });
  const auto id = foundation::UUID();
  resumer->resume(record(server.url("/slow"), id), partial, {}, callbacks());
  // The first transfer must have reached the server before it is replaced. Its seven pieces take
  // about 140 ms, so it is still under way at that point.
  TALVO_WAIT_UNTIL(server.requestCount("/slow") == 1u);
  resumer->resume(record(server.url("/slow"), id), partial, {}, callbacks());
  TALVO_WAIT_UNTIL(!completions.empty());
  // Longer than the first body would have needed, so a late completion of the replaced transfer
  // would show up as a second entry.
  testsupport::spinFor(300ms);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0]);
  EXPECT_EQ(readAll(partial), content);
  EXPECT_EQ(server.requestCount("/slow"), 2u);
}

// The server announces 210,000 bytes and closes after 105,000, hence connectionLost. A chunked
// body that merely ends too soon gives incompleteDownload instead, as the table of answers shows.
TEST_F(ResumerTest, ABrokenConnectionKeepsWhatArrived) {
  downloadtest::BreakingServer breaking(content);
  const Result result = resumeAndWait(record(breaking.url()));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), PartialDownloadResumeError::connectionLost) << toRaw(result.error());
  expectKeptPrefix(kept);
  EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
  // The next try asks for the rest after it.
  const auto size = readAll(partial).size();
  // This try fails too, since the server breaks off every time. The file must still have grown, so
  // repeated tries make headway.
  EXPECT_FALSE(resumeAndWait(record(breaking.url())));
  EXPECT_GT(readAll(partial).size(), size);
}

TEST_F(ResumerTest, AWholeFileSentAgainReplacesThePartialOneOnlyOnceItGotFurther) {
  // A server that ignores ranges, sending the whole file again and going away after a part of it.
  for (const std::size_t sent : {kept / 2, kept + 50'000}) {
    SCOPED_TRACE(sent);
    writeAll(partial, content.substr(0, kept));
    keptReports.clear();
    server.handle("/whole", [&, sent](const LoopbackRequest&) {
      LoopbackResponse response;
      response.contentType = "application/octet-stream";
      response.headers = {{"ETag", "\"v2\""}};
      response.chunks = {content.substr(0, sent)};
      response.neverFinish = true;
      return response;
    });
    const auto id = foundation::UUID();
    resumer->resume(record(server.url("/whole"), id), partial, {}, callbacks());
    // Progress is not cleared between the rounds. The last report of the first round says 45,000,
    // which cannot end the second wait for 140,000.
    TALVO_WAIT_UNTIL(!progress.empty() && progress.back().first == static_cast<std::int64_t>(sent));
    const auto paused = resumer->pause(id);
    ASSERT_TRUE(paused);
    const std::size_t longer = std::max(sent, kept);
    EXPECT_EQ(paused->size, static_cast<std::int64_t>(longer));
    // The validator must belong to the bytes it is returned with. Old bytes labelled "v2" would
    // later be continued with the rest of a different file.
    EXPECT_EQ(paused->validator, sent > kept ? std::optional<std::string>("\"v2\"") : std::nullopt);
    EXPECT_EQ(readAll(partial), content.substr(0, longer));
    EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
  }
}

TEST_F(ResumerTest, ADiskThatFillsKeepsWhatFitAndSaysSo) {
  server.handle("/file", [&](const LoopbackRequest& request) { return downloadtest::rangeAnswer(content, request); });
  // Files may grow only to a size the body fits in but the merged file does not.
  auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limited = previous;
  // The body of 210,000 bytes stays under this limit, while the full 300,000 do not. Only the soft
  // limit is lowered, so the process may raise it again afterwards.
  limited.rlim_cur = 250'000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Result result = resumeAndWait(record(server.url("/file")));
  // The limit holds for the whole process, so it is lifted before any assertion can leave the test
  // early.
  setrlimit(RLIMIT_FSIZE, &previous);
  // Restored after the limit, because the default action of SIGXFSZ ends the process. While it is
  // ignored, a write beyond the limit fails with an error the resumer can report.
  std::signal(SIGXFSZ, previousSignal);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), PartialDownloadResumeError::diskFull) << toRaw(result.error());
  expectKeptPrefix(kept);
  // The file is filled up to the limit: 160,000 of the 210,000 fetched bytes were joined before
  // writing failed.
  EXPECT_EQ(readAll(partial).size(), 250'000u);
  EXPECT_EQ(leftovers(folder.path()), std::vector<std::string>{});
}

TEST_F(ResumerTest, CookiesAndUserAgentFollowEveryHopByTheCookieRules) {
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(session);
  int added = 0;
  auto add = [&](const char* name, const char* domain, const char* path, bool secure, int maxAge) {
    SoupCookie* cookie = soup_cookie_new(name, "1", domain, path, maxAge);
    soup_cookie_set_secure(cookie, secure);
    webkit_cookie_manager_add_cookie(
        cookies, cookie, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
          webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(object), result, nullptr);
          // The callback captures nothing so that it can serve as a C function pointer, and it
          // reaches the counter through the user data. The wait for all six below keeps that local
          // variable alive long enough.
          ++*static_cast<int*>(data);
        },
        &added);
    soup_cookie_free(cookie);
  };
  // Each cookie tests one rule: host, path or the secure flag. A maximum age of -1 makes a session
  // cookie, and "files" lasts an hour, so both kinds are covered.
  add("hostOnly", "127.0.0.1", "/", false, -1);
  add("deep", "127.0.0.1", "/files/deeper", false, -1);
  add("files", "127.0.0.1", "/files", false, 3600);
  add("secure", "127.0.0.1", "/", true, -1);
  add("docs", "127.0.0.1", "/docs", false, -1);
  add("other", "localhost", "/", false, -1);
  TALVO_WAIT_UNTIL(added == 6);

  server.handle("/files/file",
                [&](const LoopbackRequest& request) { return downloadtest::rangeAnswer(content, request); });
  server.handle("/within", LoopbackResponse::redirect("/files/file"));
  server.handle("/away",
                LoopbackResponse::redirect(server.url("/files/file", LoopbackServer::Scheme::http, "localhost")));
  PartialResumeSource source;
  // The new session comes with a reference owned by this test. Adopting it hands that reference
  // over, so no separate unref follows.
  source.session = runtime::GObjectRef<WebKitNetworkSession>::adopt(session);
  source.userAgent = "PageAgent/3";

  ASSERT_TRUE(resumeAndWait(record(server.url("/within")), source));
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].header("Cookie"), "hostOnly=1");
  // The redirect leads to /files/file, so "files" now matches and comes first because its path is
  // longer. "deep" stays out, as /files/deeper is not a prefix of that path.
  EXPECT_EQ(server.requests()[1].header("Cookie"), "files=1; hostOnly=1");
  for (const auto& request : server.requests()) EXPECT_EQ(request.header("User-Agent"), "PageAgent/3");

  // The first download completed the file. It is cut back so that there is something to resume,
  // and the requests are cleared so that the indexes below start at 0 again.
  writeAll(partial, content.substr(0, kept));
  server.clearRequests();
  ASSERT_TRUE(resumeAndWait(record(server.url("/away")), source));
  ASSERT_EQ(server.requests().size(), 2u);
  // No cookie of 127.0.0.1 reaches localhost, and no secure one goes over http.
  EXPECT_EQ(server.requests()[0].header("Cookie"), "hostOnly=1");
  EXPECT_EQ(server.requests()[1].header("Cookie"), "other=1");
  EXPECT_EQ(readAll(partial), content);
}

// Each case is checked against 100 bytes kept of a known 200. A 200 answer passes even without an
// ETag, since it replaces the file and joins nothing to the old bytes.
TEST(PartialResponseCheck, OnlyTheRestOfTheSameFileContinuesThePartialOne) {
  struct Case {
    const char* name;
    unsigned status;
    runtime::HttpHeaders headers;
    std::optional<std::string> validator;
    bool accepted;
  };
  const std::int64_t offset = 100;
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // "bytes 100-199/200" spans 100 bytes, so a Content-Length of 99 contradicts it. An unknown
  // total passes because the range itself ends at 199, the last byte of the known 200.
  const Case cases[] = {
      {"the rest", 206, {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "100"}}, std::nullopt, true},
      {"the rest of an unknown total", 206, {{"Content-Range", "bytes 100-199/*"}}, std::nullopt, true},
      {"the whole file", 200, {{"Content-Length", "200"}}, "\"v1\"", true},
      {"another start", 206, {{"Content-Range", "bytes 0-199/200"}}, std::nullopt, false},
      {"another total", 206, {{"Content-Range", "bytes 100-249/250"}}, std::nullopt, false},
      {"a length that is not the range's",
       206,
       {{"Content-Range", "bytes 100-199/200"}, {"Content-Length", "99"}},
       std::nullopt,
       false},
      {"no range", 206, {}, std::nullopt, false},
      {"not satisfiable", 416, {{"Content-Range", "bytes */200"}}, std::nullopt, false},
      {"encoded", 206, {{"Content-Range", "bytes 100-199/200"}, {"Content-Encoding", "gzip"}}, std::nullopt, false},
      {"the same file by its ETag", 206, {{"Content-Range", "bytes 100-199/200"}, {"ETag", "\"v1\""}}, "\"v1\"", true},
      {"If-Range ignored for another file",
       206,
       {{"Content-Range", "bytes 100-199/200"}, {"ETag", "\"v2\""}},
       "\"v1\"",
       false},
      // A range whose length cannot be counted in 64 bits.
      {"a range to the largest number",
       206,
       {{"Content-Range", "bytes 100-" + std::to_string(max) + "/*"}},
       std::nullopt,
       false},
      {"a range to the largest number with its total",
       206,
       {{"Content-Range", "bytes 100-" + std::to_string(max) + "/" + std::to_string(max)}},
       std::nullopt,
       false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    runtime::HttpResponse head;
    head.status = each.status;
    head.headers = each.headers;
    const PartialResponseCheck check{offset, each.validator, 200};
    // refusal() returns a reason or nothing, so an empty optional means the answer is accepted.
    EXPECT_EQ(!check.refusal(head).has_value(), each.accepted);
  }
  // What a later request may send as If-Range.
  runtime::HttpResponse head;
  // If-Range needs a strong validator, so the weak ETag is passed over and the date is used.
  head.headers = {{"ETag", "W/\"weak\""}, {"Last-Modified", "Tue, 15 Dec 2026 06:00:00 GMT"}};
  EXPECT_EQ(PartialResponseCheck::validatorOf(head), "Tue, 15 Dec 2026 06:00:00 GMT");
  head.headers.emplace_back("ETag", "\"strong\"");
  EXPECT_EQ(PartialResponseCheck::validatorOf(head), "Tue, 15 Dec 2026 06:00:00 GMT") << "the first ETag counts";
  head.headers = {{"ETag", " \"strong\" "}};
  // Spaces around the header value are removed, but the quotes are part of the ETag and stay.
  EXPECT_EQ(PartialResponseCheck::validatorOf(head), "\"strong\"");
}

TEST(PartialDownloadMerge, ExpectedLengthAndRangeStart) {
  struct Case {
    std::optional<std::string> contentRange;
    std::optional<std::int64_t> contentLength;
    std::optional<std::int64_t> expected;
  };
  // The offset is 100. A usable total wins: 5000. With "*", the length is 100 + 100 = 200, or the
  // range's last byte plus one. A total that is negative or too large is passed over, leaving 100
  // + 7 = 107. The last case just fits, as 100 + (max - 100) is max.
  const Case cases[] = {
      {"bytes 100-199/5000", 100, 5000},
      {"bytes 100-199/*", 100, 200},
      {"bytes 100-199/*", std::nullopt, 200}, // the range's end
      {"bytes 100-199/ 5000", std::nullopt, std::nullopt},
      {"bytes 100-199/+5000", std::nullopt, 5000},
      {"bytes 100-199/99999999999999999999", 7, 107},
      {"bytes 100-199/-5000", 7, 107},
      {"bytes 100-9223372036854775807/*", std::nullopt, std::nullopt},
      {std::nullopt, 50, 150},
      // A body announced longer than any file can be after the offset: no length, no overflow.
      {std::nullopt, std::numeric_limits<std::int64_t>::max(), std::nullopt},
      {std::nullopt, std::numeric_limits<std::int64_t>::max() - 100, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.contentRange.value_or("none"));
    PartialResponseFacts facts{206, each.contentRange, each.contentLength};
    EXPECT_EQ(PartialDownloadMerge::expectedFileLength(facts, 100), each.expected);
  }
  using Range = PartialDownloadMerge::ContentRange;
  struct RangeCase {
    const char* text;
    std::optional<Range> range;
  };
  // Positions are plain digits with no sign, the first may not exceed the last, and the total must
  // be a number or "*". The last byte counts from 0, so the largest range that fits ends one below
  // the largest total.
  const RangeCase ranges[] = {
      {"bytes 100-199/5000", Range{100, 199, 5000}},
      {"bytes 0-1/*", Range{0, 1, std::nullopt}},
      {"bytes */5000", std::nullopt},
      {"bytes -5-9/10", std::nullopt},
      {"bytes +5-9/10", std::nullopt},
      {"bytes 9-5/10", std::nullopt},
      {"bytes 5-9/", std::nullopt},
      {"bytes 5-9/-10", std::nullopt},
      {"bytes 5-9", std::nullopt},
      {"bytes 5/9-10", std::nullopt},
      {"bytes 0-99999999999999999999/*", std::nullopt},
      // Its length, last + 1, does not fit in 64 bits.
      {"bytes 5-9223372036854775807/*", std::nullopt},
      {"bytes 5-9223372036854775807/9223372036854775807", std::nullopt},
      {"bytes 0-9223372036854775806/9223372036854775807", Range{0, 9223372036854775806, 9223372036854775807}},
      {"items 1-2/3", std::nullopt},
  };
  for (const auto& each : ranges) EXPECT_EQ(PartialDownloadMerge::contentRange(each.text), each.range) << each.text;
}

} // namespace
