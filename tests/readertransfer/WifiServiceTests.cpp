// The Wi-Fi transfer end to end over loopback: the service with its server on
// 127.0.0.1 (through the address seam), raw-socket clients, uploads kept in
// private folders while a handler imports them, and stops that win over work
// still in flight.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "WifiClient.h"
#include "language/AppLanguage.h"
#include "reader/transfer/ReaderWifiImportService.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

using namespace wifitest;
namespace fs = std::filesystem;

namespace {

// Stands in for the lookup of the computer's own address, so that the server listens on loopback;
// NoAddressFailsUntilStopped passes a lookup that finds nothing.
std::optional<std::string> loopback() { return std::string("127.0.0.1"); }

// A handler that keeps each upload's file and holds its answer until the test releases it.
struct HeldImports {
  struct Held {
    fs::path file;
    // Read while the handler runs, because the service removes its private copy of the file when
    // the import ends.
    std::string bytes;
    // The browser gets no answer before this is called, so holding it keeps the upload in flight
    // for as long as a test needs.
    std::function<void(ReaderWifiImportService::UploadResult)> done;
  };
  std::vector<Held> held;

  // The handler refers to this object, which has to stay in place while the service may still call
  // it.
  ReaderWifiImportService::UploadHandler handler() {
    return [this](const fs::path& file, auto done) {
      std::ifstream in(file, std::ios::binary);
      held.push_back({file, std::string(std::istreambuf_iterator<char>(in), {}), std::move(done)});
    };
  }
};

// Gives each test a fresh "shelf" folder as the importer's destination, and remembers the private
// paths the handler was given so that a test can check their removal afterwards.
class WifiServiceTest : public ::testing::Test {
protected:
  testsupport::TempTalvoHome home;
  testsupport::TempFolder shelf;

  // Copies every upload onto the "shelf" at once.
  ReaderWifiImportService::UploadHandler copyToShelf() {
    return [this](const fs::path& file, auto done) {
      seenFiles.push_back(file);
      std::error_code error;
      // The overload with an error code does not throw, so a failed copy is reported to the
      // browser through `done`.
      fs::copy_file(file, shelf.path() / file.filename(), fs::copy_options::overwrite_existing, error);
      if (error)
        done(std::unexpected(std::string("copy failed")));
      else
        done({});
    };
  }

  // Starts the service and runs the main loop until it has left the starting phase, whether it
  // became ready or failed. On failure the returned port is 0. Googletest's ASSERT macros cannot
  // be used in a function that returns a value, so each caller checks the port itself before going
  // on.
  PageAddress startedAt(ReaderWifiImportService& service, ReaderWifiImportTarget target,
                        ReaderWifiImportService::UploadHandler handler) {
    service.start(target, std::move(handler));
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return service.state().phase != ReaderWifiImportService::Phase::starting; }));
    EXPECT_TRUE(service.isReady()) << service.statusText();
    // When the service is ready its status text is the page's URL. `pageAddress` splits it into
    // the port and the path with its token of 32 hex digits.
    const auto address = pageAddress(service.statusText());
    EXPECT_TRUE(address) << service.statusText();
    return address.value_or(PageAddress{});
  }

  std::vector<fs::path> seenFiles;
};

} // namespace

TEST_F(WifiServiceTest, ServesThePageAndImportsUploads) {
  ReaderWifiImportService service(loopback);
  // The text for starting shows even before `start` is called.
  EXPECT_EQ(service.statusText(), AppLanguage::localized("reader.wifiStarting"));
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);

  // This request blocks the main thread, so the page has to be served without the main loop. The
  // `lang` query has no effect: without an Accept-Language header the page is English.
  const auto english = roundTrip(page.port, get(page.root + "?lang=zh"));
  EXPECT_EQ(statusLine(english), "HTTP/1.1 200 OK");
  EXPECT_NE(english.find("Wi-Fi Book Transfer"), std::string::npos);
  EXPECT_NE(english.find("Connection: close\r\n"), std::string::npos);
  EXPECT_NE(english.find("Content-Security-Policy: default-src 'none';"), std::string::npos);
  // The page speaks the visiting browser's first language that the program has.
  EXPECT_NE(roundTrip(page.port, get(page.root, "Accept-Language: zh-CN\r\n")).find("WiFi 传书"), std::string::npos);
  EXPECT_NE(roundTrip(page.port, get(page.root, "Accept-Language: zh-TW\r\n")).find("Wi-Fi 傳書"), std::string::npos);
  EXPECT_NE(roundTrip(page.port, get(page.root, "Accept-Language: nb-NO,fr;q=0.8\r\n")).find("Transfert de livres"),
            std::string::npos);
  EXPECT_NE(roundTrip(page.port, get(page.root, "Accept-Language: en-US,zh;q=0.9\r\n")).find("Wi-Fi Book Transfer"),
            std::string::npos);

  // An upload is answered through the main loop, so the client gets its own thread while
  // `answered` keeps the loop running. Blocking here as above would leave the handler no chance to
  // run.
  auto reply = roundTripLater(page.port, post(page.root, "Novel.TXT", "chapter one"));
  const auto text = answered(reply);
  EXPECT_EQ(statusLine(text), "HTTP/1.1 200 OK");
  EXPECT_EQ(notice(text), "Imported: Novel.TXT");
  EXPECT_EQ(service.importedCount(), 1);
  std::ifstream stored(shelf.path() / "Novel.TXT");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "chapter one");
  // The private copy went once the handler had it.
  ASSERT_EQ(seenFiles.size(), 1u);
  EXPECT_TRUE(seenFiles[0].parent_path().filename().string().starts_with("reader-wifi-"));
  // The whole private folder has to go, not just the file in it.
  EXPECT_FALSE(fs::exists(seenFiles[0].parent_path()));

  // Takes effect before it returns: the phase, the count and the closed port are checked right
  // after it, with no main loop in between.
  service.stop();
  EXPECT_EQ(service.state().phase, ReaderWifiImportService::Phase::idle);
  EXPECT_EQ(service.importedCount(), 0);
  EXPECT_EQ(roundTrip(page.port, get(page.root)), "connect failed");
}

TEST_F(WifiServiceTest, RefusesWhatIsNotAnUploadOfItsOwnPage) {
  ReaderWifiImportService service(loopback);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  // The host with its port, as a browser sends it; an Origin is accepted when it names this same
  // host.
  const std::string host = "127.0.0.1:" + std::to_string(page.port);
  // Has the right form, 32 hex digits between slashes, so it is refused for its value and not for
  // its shape.
  const std::string otherToken = "/0123456789abcdef0123456789abcdef/";
  struct Case {
    const char* name;
    std::string request;
    std::string status;
    std::string notice;
  };
  // A wrong token gives 403, a wrong path under the right token 404, and a method other than GET
  // or POST 405. In the foreign origin case `get` has already written a Host line; the later of
  // two equal headers counts, so the full host is compared with the Origin. The length over the
  // cap equals the cap for the whole request, and the head's own bytes push the total past it.
  const Case cases[] = {
      {"no token", get("/"), "HTTP/1.1 403 Forbidden", ""},
      {"another token", get(otherToken), "HTTP/1.1 403 Forbidden", ""},
      {"index under the token", get(page.root + "index.html"), "HTTP/1.1 404 Not Found", ""},
      {"lower-case get", "get " + page.root + " HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", ""},
      {"head", "HEAD " + page.root + " HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", ""},
      {"foreign origin", get(page.root, "Host: " + host + "\r\nOrigin: http://evil.example\r\n"),
       "HTTP/1.1 403 Forbidden", ""},
      {"own origin", "GET " + page.root + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host + "\r\n\r\n",
       "HTTP/1.1 200 OK", ""},
      {"pdf for books", post(page.root, "a.pdf", "x"), "HTTP/1.1 400 Bad Request",
       AppLanguage::localized("reader.unsupportedFormat")},
      {"post without a length", "POST " + page.root + " HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request",
       AppLanguage::localized("reader.wifiInvalidRequest")},
      {"negative length", "POST " + page.root + " HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400 Bad Request",
       AppLanguage::localized("reader.wifiInvalidRequest")},
      {"length over the cap",
       "POST " + page.root + " HTTP/1.1\r\nContent-Length: " + std::to_string(ReaderWifiLimits::maximumRequestBytes) +
           "\r\n\r\n",
       "HTTP/1.1 400 Bad Request", readerWifiMessageIn("en", "reader.wifiRequestTooLarge")},
      {"second request ignored", get(page.root) + get("/"), "HTTP/1.1 200 OK", ""},
  };
  for (const auto& c : cases) {
    auto reply = roundTripLater(page.port, c.request);
    const auto text = answered(reply);
    EXPECT_EQ(statusLine(text), c.status) << c.name;
    EXPECT_EQ(notice(text), c.notice) << c.name;
    // The search starts at 1 to skip the status line at the very beginning. A second status line
    // would mean that the extra request had been answered too.
    EXPECT_EQ(text.find("HTTP/1.1", 1), std::string::npos) << c.name << ": one answer per connection";
  }
  EXPECT_EQ(service.importedCount(), 0);
  // None of the cases may leave a file behind, whatever status it was given.
  EXPECT_TRUE(fs::is_empty(shelf.path()));
}

TEST_F(WifiServiceTest, HandlerFailuresReachTheBrowserInItsLanguageAndTheSheetInTheAppsAndCountNothing) {
  ReaderWifiImportService service(loopback);
  // The error is a message key, not finished text. The service can then word it twice: in the
  // visitor's language for the page, and in the app's language for the sheet. The target is
  // downloads, so a.pdf passes the format check and reaches this handler.
  const auto page = startedAt(service, ReaderWifiImportTarget::downloads, [](const fs::path&, auto done) {
    done(std::unexpected(std::string("reader.wifiStorageFailed")));
  });
  ASSERT_NE(page.port, 0);
  auto reply = roundTripLater(page.port, post(page.root, "a.pdf", "x", "Accept-Language: zh-CN\r\n"));
  const auto text = answered(reply);
  EXPECT_EQ(statusLine(text), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(notice(text), AppLanguage::localizedIn("zh-Hans", "reader.wifiStorageFailed"));
  EXPECT_NE(text.find("WiFi 传入"), std::string::npos);
  EXPECT_EQ(service.importedCount(), 0);
  // The browser's answer and the sheet's text need not change at the same moment, so the sheet is
  // waited for.
  TALVO_WAIT_UNTIL(!service.refusalText().empty());
  EXPECT_EQ(service.refusalText(), AppLanguage::localized("reader.wifiRefusedFile", "a.pdf",
                                                          AppLanguage::localized("reader.wifiStorageFailed")));
  // A refused upload must not stay on the sheet as one that is still arriving.
  EXPECT_FALSE(service.arrival().has_value());
}

// One limit: the page states it and checks it before sending; a request that
// claims more is refused from its head, in the page's language, before any of
// its body is sent, and the computer's sheet hears of it.
TEST_F(WifiServiceTest, AnUploadClaimingTenGigabytesIsRefusedBeforeItsBody) {
  ReaderWifiImportService service(loopback);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  const auto shown = roundTrip(page.port, get(page.root, "Accept-Language: zh-CN\r\n"));
  EXPECT_NE(shown.find(AppLanguage::localizedIn("zh-Hans", "wifiPage.limit", readerWifiFileLimitText("zh-Hans"))),
            std::string::npos);
  // The script's limit and the server's come from one constant; with different values the page
  // would send files that the server refuses, or hold back files it would take.
  EXPECT_NE(shown.find("const maximumBytes = " + std::to_string(ReaderWifiLimits::maximumFileBytes) + ";"),
            std::string::npos);
  EXPECT_EQ(readerWifiFileLimitText("en"), "50 MB");

  // Headers only: the answer must come without a byte of the body.
  auto reply = roundTripLater(page.port, "POST " + page.root +
                                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Language: zh-CN\r\n"
                                             "Content-Type: multipart/form-data; boundary=x\r\n"
                                             "Content-Length: 10000000000\r\n\r\n");
  // The client sends nothing after the head and reads until the server closes. A server that
  // waited for the announced 10,000,000,000 bytes would never answer it.
  const auto text = answered(reply);
  EXPECT_EQ(statusLine(text), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(notice(text), readerWifiMessageIn("zh-Hans", "reader.wifiRequestTooLarge"));
  TALVO_WAIT_UNTIL(!service.refusalText().empty());
  // The refusal came before any part's headers, so the sheet has the bare message without a file
  // name.
  EXPECT_EQ(service.refusalText(), readerWifiMessageIn("en", "reader.wifiRequestTooLarge"));
  EXPECT_EQ(service.importedCount(), 0);
}

// Too large, the upload is still named on the sheet: its body is read only up to
// its first part's headers (a client that waits for "100 Continue" is asked for
// it), and the answer comes while the client still holds the rest.
TEST_F(WifiServiceTest, AnUploadRefusedForItsSizeIsNamedFromItsFirstPartsHeaders) {
  ReaderWifiImportService service(loopback);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  // Announces one byte more than a whole request may have, so the head alone is enough to refuse
  // it. The boundary is the default one of `multipartBody`, which lets the server find the part.
  const auto head = [&](const std::string& extra) {
    return "POST " + page.root + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           "Content-Type: multipart/form-data; boundary=----TestBoundary7MA4YWxk\r\nContent-Length: " +
           std::to_string(ReaderWifiLimits::maximumRequestBytes + 1) + "\r\n" + extra + "\r\n";
  };
  // The first part's headers and a little of the file: the rest never comes.
  const auto bodyStart = [](const std::string& name) {
    // The cut at 2000 falls inside the 3000 bytes of content: the part's headers are complete, but
    // the closing delimiter is never sent.
    return multipartBody(name, std::string(3000, 'a')).substr(0, 2000);
  };
  const auto tooLarge = readerWifiMessageIn("en", "reader.wifiRequestTooLarge");
  const auto named = [&](const std::string& name) {
    return AppLanguage::localized("reader.wifiRefusedFile", name, tooLarge);
  };
  struct Case {
    const char* name;
    std::string expect;   // the head's Expect line
    std::string withHead; // body bytes sent with the head
    std::string later;    // sent once "100 Continue" came, then the rest of `bodyStart(file)`
    std::string file;
    std::string sheet;
  };
  // In the third case the first 60 bytes stop just before `name=`, so the file name arrives with
  // the second send and the server has to keep reading for it. In the last case 9000 dashes fill
  // more than 8 KiB (8192 bytes) without any part headers; the search ends there and the sheet
  // shows the message without a name.
  const Case cases[] = {
      {"asks to continue", "Expect: 100-continue\r\n", "", bodyStart("Atlas.epub"), "Atlas.epub", named("Atlas.epub")},
      {"sends at once", "", bodyStart("图集.epub"), "", "图集.epub", named("图集.epub")},
      {"part headers in two sends", "Expect: 100-continue\r\n", "", bodyStart("Maps.txt").substr(0, 60), "Maps.txt",
       named("Maps.txt")},
      {"no part headers in the first 8 KiB", "", std::string(9000, '-'), "", "", tooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = connectLoopback(page.port);
    ASSERT_GE(fd, 0);
    // What `later` has not yet covered of the body's start. It is empty when `later` was already
    // all of it.
    const auto rest = c.file.empty() ? std::string() : bodyStart(c.file).substr(c.later.size());
    // The locals captured by reference outlive the thread, because the result is collected before
    // this round of the loop ends.
    auto reply = std::async(std::launch::async, [&c, &head, &rest, fd] {
      sendAll(fd, head(c.expect) + c.withHead);
      std::string interim;
      if (!c.expect.empty()) {
        // Read one byte at a time up to the blank line, so that nothing of the final answer is
        // swallowed along with the interim one.
        char byte = 0;
        while (!interim.ends_with("\r\n\r\n") && recv(fd, &byte, 1, 0) == 1) interim += byte;
        sendAll(fd, c.later);
        // The client holds its connection open: only an answer given now ends the exchange.
        sendAll(fd, rest);
      }
      // Returns when the server closes; the client has not closed its side, so an early answer is
      // the only way out.
      return std::pair{interim, readAll(fd)};
    });
    // The main loop has to turn while the client's thread talks to the server.
    ASSERT_TRUE(testsupport::spinUntil([&] { return isReady(reply); }));
    const auto [interim, text] = reply.get();
    close(fd);
    EXPECT_EQ(interim, c.expect.empty() ? "" : "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_EQ(statusLine(text), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(notice(text), tooLarge);
    // Waits for the exact text: the previous case's refusal may still be showing, so waiting for
    // any text at all could end too early.
    TALVO_WAIT_UNTIL(service.refusalText() == c.sheet);
  }
  EXPECT_EQ(service.importedCount(), 0);
  EXPECT_FALSE(service.arrival().has_value());
}

// The sheet follows an upload while it comes: its name once its part's headers
// are in, its size from the head; a dropped one goes from the sheet.
TEST_F(WifiServiceTest, AnArrivingUploadIsFollowedUntilItEnds) {
  ReaderWifiImportService service(loopback);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  // Large enough that half of the request holds the part's headers and still leaves the file far
  // from complete.
  const std::string content(400'000, 'a');
  const auto whole = post(page.root, "Long Book.txt", content);
  const auto fd = connectLoopback(page.port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, whole.substr(0, whole.size() / 2)));
  // The same body that `post` builds, made again because its size is what Content-Length
  // announces.
  const auto body = multipartBody("Long Book.txt", content);
  TALVO_WAIT_UNTIL(service.arrival() && service.arrival()->fileName == "Long Book.txt");
  // The total is the body's size; the request's head is not counted in it.
  EXPECT_EQ(service.arrival()->totalBytes, body.size());
  // An upper bound, since the server may not have read everything the socket has already taken.
  EXPECT_LE(service.arrival()->receivedBytes, whole.size() / 2);
  // Dropping the connection halfway is neither an import nor a refusal: the entry disappears,
  // nothing is counted, and the refusal text is still empty at the end.
  close(fd);
  TALVO_WAIT_UNTIL(!service.arrival().has_value());
  EXPECT_EQ(service.importedCount(), 0);

  // A whole one is counted and leaves nothing arriving.
  auto reply = roundTripLater(page.port, whole);
  EXPECT_EQ(statusLine(answered(reply)), "HTTP/1.1 200 OK");
  // Both are waited for together, because the browser can have its answer before the sheet's state
  // has settled.
  TALVO_WAIT_UNTIL(service.importedCount() == 1 && !service.arrival().has_value());
  EXPECT_TRUE(service.refusalText().empty());
}

TEST_F(WifiServiceTest, EqualNamesAtOnceAreBothKeptAndCounted) {
  ReaderWifiImportService service(loopback);
  HeldImports imports;
  const auto page = startedAt(service, ReaderWifiImportTarget::books, imports.handler());
  ASSERT_NE(page.port, 0);
  auto first = roundTripLater(page.port, post(page.root, "same.epub", "one"));
  auto second = roundTripLater(page.port, post(page.root, "same.epub", "two"));
  // Both uploads are in the handler's hands and neither has been answered, so one import does not
  // wait for another.
  TALVO_WAIT_UNTIL(imports.held.size() == 2);
  // A folder for each upload is what keeps two equal file names from overwriting each other.
  EXPECT_NE(imports.held[0].file.parent_path(), imports.held[1].file.parent_path());
  // The two clients race, so the contents are compared as a set and not in order.
  std::set<std::string> contents{imports.held[0].bytes, imports.held[1].bytes};
  EXPECT_EQ(contents, (std::set<std::string>{"one", "two"}));
  const auto folder = imports.held[0].file.parent_path();
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // Read, write and search for the owner and nothing for anybody else: 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (auto& held : imports.held) held.done({});
  EXPECT_EQ(notice(answered(first)), "Imported: same.epub");
  EXPECT_EQ(notice(answered(second)), "Imported: same.epub");
  EXPECT_EQ(service.importedCount(), 2);
  // `folder` was copied earlier, so it can still be checked after the held imports have been
  // answered.
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(WifiServiceTest, StopDuringASlowImportAnswersNothingAndCountsNothing) {
  ReaderWifiImportService service(loopback);
  HeldImports imports;
  const auto page = startedAt(service, ReaderWifiImportTarget::books, imports.handler());
  ASSERT_NE(page.port, 0);
  auto reply = roundTripLater(page.port, post(page.root, "slow.txt", "x"));
  // Makes sure that the import is under way before the stop; an earlier stop would test something
  // else.
  TALVO_WAIT_UNTIL(imports.held.size() == 1);
  service.stop();
  // The server is gone: the browser's connection closes without an answer.
  EXPECT_EQ(answered(reply), "");
  // The importer finishes after the stop. Its late answer must be accepted quietly, and must not
  // add to a count that the stop has reset.
  imports.held[0].done({});
  EXPECT_EQ(service.importedCount(), 0);
  EXPECT_FALSE(fs::exists(imports.held[0].file.parent_path()));

  // Started again at once, the new server's address is what shows.
  service.start(ReaderWifiImportTarget::books, copyToShelf());
  // Stops a service whose start has not been waited for, so nothing of that start may show up in
  // the next one.
  service.stop();
  const auto again = startedAt(service, ReaderWifiImportTarget::downloads, copyToShelf());
  // Each start makes a new token, so an address from before the stop does not open the new page.
  EXPECT_NE(again.root, page.root);
  EXPECT_EQ(service.target(), ReaderWifiImportTarget::downloads);
  // A second start while one runs changes nothing.
  service.start(ReaderWifiImportTarget::books, copyToShelf());
  // The second start asked for books; the target stays what the running server was started with.
  EXPECT_EQ(service.target(), ReaderWifiImportTarget::downloads);
  EXPECT_TRUE(service.isReady());
}

TEST_F(WifiServiceTest, NoAddressFailsUntilStopped) {
  // The lookup finds no address, so there is nothing the server could listen on.
  ReaderWifiImportService service([] { return std::optional<std::string>(); });
  service.start(ReaderWifiImportTarget::books, copyToShelf());
  TALVO_WAIT_UNTIL(service.state().phase == ReaderWifiImportService::Phase::failed);
  EXPECT_EQ(service.statusText(), AppLanguage::localized("reader.wifiInvalidRequest"));
  service.start(ReaderWifiImportTarget::downloads, copyToShelf());
  // A failed service ignores `start` just as a running one does, so the target is still that of
  // the first call. `stop` is the way back to idle.
  EXPECT_EQ(service.state().phase, ReaderWifiImportService::Phase::failed);
  EXPECT_EQ(service.target(), ReaderWifiImportTarget::books);
  service.stop();
  EXPECT_EQ(service.state().phase, ReaderWifiImportService::Phase::idle);
  EXPECT_FALSE(service.hasServer());
}

TEST_F(WifiServiceTest, AcceptingPausesWhenUploadsWithTheTokenAreAtTheirLimit) {
  ReaderWifiServerLimits limits;
  // A small limit, so that the test can fill it with a few sockets.
  limits.maximumConnections = 4;
  ReaderWifiImportService service(loopback, limits);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  // Uploads that showed the token and whose bodies are still to come.
  std::vector<int> uploading;
  for (std::size_t i = 0; i < limits.maximumConnections; ++i) {
    uploading.push_back(connectLoopback(page.port));
    ASSERT_GE(uploading.back(), 0);
    // The right path shows the token, and the announced 100 bytes never come, so each connection
    // keeps its place.
    ASSERT_TRUE(sendAll(uploading.back(), "POST " + page.root + " HTTP/1.1\r\nContent-Length: 100\r\n\r\n"));
  }
  // One more is not refused: it waits until a place is free.
  auto waiting = roundTripLater(page.port, get(page.root));
  // That something does not happen can only be checked by giving it time; the main loop runs
  // meanwhile, so a wrong answer would have its chance to arrive.
  testsupport::spinFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(isReady(waiting));
  // Frees one of the four places. The waiting client had been able to connect and send, since the
  // system queues connections that the server has not accepted yet.
  close(uploading.back());
  // Taken off the list so that the loop at the end does not close the same descriptor twice; its
  // number may belong to another socket by then.
  uploading.pop_back();
  EXPECT_EQ(statusLine(answered(waiting)), "HTTP/1.1 200 OK");
  for (const int fd : uploading) close(fd);
}

TEST_F(WifiServiceTest, RefusalsComeAsSoonAsTheHeadIsIn) {
  ReaderWifiImportService service(loopback);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  const std::string host = "127.0.0.1:" + std::to_string(page.port);
  // Heads that announce a body as large as the cap allows and send none of it:
  // only an answer given at the head ends these exchanges.
  const std::string length = "Content-Length: " + std::to_string(ReaderWifiLimits::maximumFileBytes) + "\r\n";
  struct Case {
    const char* name;
    std::string head;
    std::string status;
  };
  // Each answer rests on the head alone: token, origin, path, method and length. The GET gets its
  // page although the body it announces never comes.
  const Case cases[] = {
      {"no token", "POST / HTTP/1.1\r\n" + length + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"another token", "POST /0123456789abcdef0123456789abcdef/ HTTP/1.1\r\n" + length + "\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"foreign origin",
       "POST " + page.root + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://evil.example\r\n" + length + "\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"not the page", "POST " + page.root + "x HTTP/1.1\r\n" + length + "\r\n", "HTTP/1.1 404 Not Found"},
      {"get with a body", "GET " + page.root + " HTTP/1.1\r\n" + length + "\r\n", "HTTP/1.1 200 OK"},
      {"length not digits", "POST " + page.root + " HTTP/1.1\r\nContent-Length: --9223372036854775808\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : cases) {
    // `roundTrip` reads until the server closes, so a server that waited for the body would leave
    // this case without a status line.
    auto reply = roundTripLater(page.port, c.head);
    EXPECT_EQ(statusLine(answered(reply)), c.status) << c.name;
  }
  EXPECT_EQ(service.importedCount(), 0);
}

TEST_F(WifiServiceTest, SlowStrangersNeverKeepAnUploadWaiting) {
  ReaderWifiServerLimits limits;
  limits.silence = std::chrono::seconds(600); // only the new limits may end a slow sender here
  ReaderWifiImportService service(loopback, limits);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  // Strangers holding every place of theirs with heads that never end.
  std::vector<int> strangers;
  // These connections have not shown the token, which makes them strangers with a limit of their
  // own.
  for (std::size_t i = 0; i < limits.maximumStrangers; ++i) {
    strangers.push_back(connectLoopback(page.port));
    ASSERT_GE(strangers.back(), 0);
    // The head stops in the middle of a header line, so the server has no path to judge yet.
    ASSERT_TRUE(sendAll(strangers.back(), "GET / HTTP/1.1\r\nX-Slow: "));
  }
  // All the strangers' places are taken, and yet this upload must be let in: a new connection has
  // to be read before its token can be known.
  auto reply = roundTripLater(page.port, post(page.root, "Wanted.txt", "text"));
  const auto text = answered(reply);
  EXPECT_EQ(statusLine(text), "HTTP/1.1 200 OK");
  EXPECT_EQ(notice(text), "Imported: Wanted.txt");
  EXPECT_EQ(service.importedCount(), 1);
  // The stranger that waited longest made room.
  EXPECT_TRUE(closedWhileTrickling(strangers.front(), "x", std::chrono::milliseconds(60'000)));
  for (const int fd : strangers) close(fd);
}

TEST_F(WifiServiceTest, SlowSendersMustMakeProgress) {
  ReaderWifiServerLimits limits;
  // Long enough to play no part: what ends the slow senders here must be the limits on time and
  // speed below.
  limits.silence = std::chrono::seconds(600);
  limits.headTime = std::chrono::seconds(1);
  limits.requestTime = std::chrono::seconds(1);
  // A body may take `requestTime` plus its size divided by this rate.
  limits.slowestBytesPerSecond = 1000;
  ReaderWifiImportService service(loopback, limits);
  const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
  ASSERT_NE(page.port, 0);
  // One byte every 100 ms is 10 bytes a second, a hundredth of the slowest rate allowed above.
  constexpr auto pace = std::chrono::milliseconds(100);
  // A head sent a byte at a time: ten seconds of it at most, closed long before.
  auto slowHead = std::async(std::launch::async, [&] {
    const int fd = connectLoopback(page.port);
    // A failed connection gives `false`, so the test cannot pass without a server that really
    // closed on the sender.
    const bool closed =
        fd >= 0 && closedWhileTrickling(fd, "GET " + page.root + " HTTP/1.1\r\nX: " + std::string(100, 'x'), pace);
    if (fd >= 0) close(fd);
    return closed;
  });
  // An upload with the token whose body of 1,000 bytes would take 100 s at this
  // pace: it has one second plus one per 1,000 bytes.
  auto slowBody = std::async(std::launch::async, [&] {
    const int fd = connectLoopback(page.port);
    if (fd < 0) return false;
    const auto request = post(page.root, "slow.txt", std::string(1000, 'b'));
    // The 4 keeps the blank line with the head. The head then goes out at once and only the body
    // is slow, so the limit on the head cannot be what closes this connection.
    const auto bodyStart = request.find("\r\n\r\n") + 4;
    const bool closed =
        sendAll(fd, request.substr(0, bodyStart)) && closedWhileTrickling(fd, request.substr(bodyStart), pace);
    close(fd);
    return closed;
  });
  // Both senders trickle at the same time, each on its own thread, while the main loop runs here.
  TALVO_WAIT_UNTIL(isReady(slowHead) && isReady(slowBody));
  EXPECT_TRUE(slowHead.get());
  EXPECT_TRUE(slowBody.get());
  EXPECT_EQ(service.importedCount(), 0);
  // A prompt upload is still served.
  auto reply = roundTripLater(page.port, post(page.root, "Quick.txt", "text"));
  EXPECT_EQ(notice(answered(reply)), "Imported: Quick.txt");
}

TEST_F(WifiServiceTest, NamesTooLongForTheDiskAreShortenedNotRefused) {
  ReaderWifiImportService service(loopback);
  const auto page = startedAt(service, ReaderWifiImportTarget::downloads, copyToShelf());
  ASSERT_NE(page.port, 0);
  // 120 characters of three bytes and ".pdf" come to 364 bytes, too many for one file name on
  // common Linux file systems, which allow 255.
  std::string longName;
  for (int i = 0; i < 120; ++i) longName += "\xe4\xb9\xa6"; // 360 bytes
  auto reply = roundTripLater(page.port, post(page.root, longName + ".pdf", "content"));
  const auto text = answered(reply);
  EXPECT_EQ(statusLine(text), "HTTP/1.1 200 OK");
  ASSERT_EQ(seenFiles.size(), 1u);
  const auto stored = seenFiles[0].filename().string();
  EXPECT_LE(stored.size(), ReaderWifiLimits::maximumFileNameBytes);
  EXPECT_TRUE(stored.ends_with(".pdf"));
  // Without the four bytes of ".pdf" the stored name must be an unchanged beginning of the long
  // one.
  EXPECT_TRUE(longName.starts_with(stored.substr(0, stored.size() - 4)));
  // The visitor is told the name the file was stored under, not the one that was sent.
  EXPECT_EQ(notice(text), "Imported: " + stored);
  // Shortening the name must leave the content as it was.
  std::ifstream copied(shelf.path() / stored);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "content");
}

TEST_F(WifiServiceTest, SilentConnectionsCloseAndADroppedServiceClosesItsSockets) {
  ReaderWifiServerLimits limits;
  limits.silence = std::chrono::seconds(1);
  testsupport::TempFolder unused;
  // Declared outside the block below, so that the client's socket outlives the service it is
  // connected to.
  int silent = -1;
  {
    ReaderWifiImportService quick(loopback, limits);
    const auto page = startedAt(quick, ReaderWifiImportTarget::books, copyToShelf());
    ASSERT_NE(page.port, 0);
    // Connects and sends nothing at all, so the one-second silence limit is what has to end the
    // connection.
    auto closed = std::async(std::launch::async, [port = page.port] {
      const int fd = connectLoopback(port);
      // True when the server closed without sending a byte. The comma expression closes the
      // descriptor and then yields `true`.
      return fd >= 0 && readAll(fd).empty() && (close(fd), true);
    });
    TALVO_WAIT_UNTIL(closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    EXPECT_TRUE(closed.get());
  }
  std::future<std::string> dropped;
  {
    ReaderWifiImportService service(loopback);
    const auto page = startedAt(service, ReaderWifiImportTarget::books, copyToShelf());
    ASSERT_NE(page.port, 0);
    silent = connectLoopback(page.port);
    ASSERT_GE(silent, 0);
    // The thread blocks in its read until the service's end of the connection closes.
    dropped = std::async(std::launch::async, [silent] { return readAll(silent); });
    // Gone without stop: its sockets close with it.
  }
  // The service was destroyed at the end of the block, and its destructor alone must have ended
  // the read.
  TALVO_WAIT_UNTIL(isReady(dropped));
  EXPECT_EQ(dropped.get(), "");
  // Closed after the reading thread has finished, so the descriptor is not pulled away from under
  // its read.
  close(silent);
}
