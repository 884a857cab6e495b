/*
 * Checks what is done with an image picked from a page: loading its bytes from a network or data
 * address, decoding them under a pixel limit, finding a QR code in them, and saving them to the
 * pictures folder. The loads run against a loopback server whose request log shows what was sent,
 * and the saves run inside a temporary home. Loading, detection off the main loop and saving
 * answer through callbacks, so the tests spin the main loop until the answer has come.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "TestImages.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "support/ShownWebPage.h"
#include "support/TempTalvoHome.h"
#include "web/contextmenu/ContextImageDecoding.h"
#include "web/contextmenu/ContextImageLoader.h"
#include "web/contextmenu/ContextImageSaving.h"
#include "web/contextmenu/QRCodeDetection.h"

namespace {

namespace fs = std::filesystem;
using pagetest::url;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

// Runs one load and waits for its answer.
struct LoadResult {
  // Tells a load that answered without bytes from one that never answered; both leave bytes empty.
  bool done = false;
  std::optional<std::string> bytes;
};

LoadResult loadAndWait(const std::string& address, const ContextImageRequestSource& source = {}) {
  LoadResult result;
  loadContextImageData(url(address), source, [&](std::optional<std::string> bytes) {
    result.bytes = std::move(bytes);
    result.done = true;
  });
  testsupport::spinUntil([&] { return result.done; });
  return result;
}

TEST(ContextImageLoader, OnlyASuccessfulNonEmptyAnswerGivesBytes) {
  LoopbackServer server;
  const std::string png = testimages::plainPNG();
  server.handle("/image.png", LoopbackResponse::png(png));
  server.handle("/empty.png", LoopbackResponse::png(""));
  server.handle("/gone", LoopbackResponse::withStatus(404, "<html><body>Not here</body></html>"));
  server.handle("/moved", LoopbackResponse::redirect("/image.png"));
  struct Case {
    std::string address;
    std::optional<std::string> bytes;
  };
  const std::vector<Case> cases{
      {server.url("/image.png"), png},
      {server.url("/moved"), png},
      {server.url("/gone"), std::nullopt},
      {server.url("/empty.png"), std::nullopt},
      {"ftp://127.0.0.1/image.png", std::nullopt},
      {"file:///etc/hostname", std::nullopt},
      {"data:image/gif;base64,R0lGODlh", std::string("GIF89a")},
      {"data:text/html,%3Cb%3E", std::nullopt},
  };
  // The four loopback addresses add up to five requests: /image.png, /moved, /gone and /empty.png
  // once each, and /image.png again as the target of the redirect.
  for (const auto& c : cases) {
    const auto result = loadAndWait(c.address);
    ASSERT_TRUE(result.done) << c.address;
    EXPECT_EQ(result.bytes, c.bytes) << c.address;
  }
  // Neither the data address nor the other schemes went to the network.
  EXPECT_EQ(server.requests().size(), 5u);
}

TEST(ContextImageLoader, SendsThePagesCookiesForThatAddressAndItsOwnUserAgent) {
  testsupport::TempTalvoHome home;
  LoopbackServer server;
  sorvane::WebsiteDataStorePolicy policy;
  pagetest::ShownPage shown(policy);
  LoopbackResponse setter = LoopbackResponse::html("<p>signed in</p>");
  // No Domain attribute, so the cookie belongs to the exact host that set it; the localhost
  // request further down relies on that.
  setter.headers.emplace_back("Set-Cookie", "session=abc123; Path=/");
  server.handle("/login", setter);
  const std::string png = testimages::plainPNG();
  // Gives the image to a request that carries the session cookie and 403 to others, so the bytes
  // that come back show whether the cookie was sent.
  server.handle("/private.png", [png](const LoopbackRequest& request) {
    const auto cookie = request.header("Cookie");
    if (!cookie || cookie->find("session=abc123") == std::string::npos) return LoopbackResponse::withStatus(403);
    return LoopbackResponse::png(png);
  });
  ASSERT_TRUE(shown.loadAndWait(server.url("/login")));
  shown.page->setCustomUserAgent("TalvoTestAgent/7");

  // Taken after the login and the change of user agent, so that the source describes the page with
  // both in place.
  const auto source = ContextImageRequestSource::of(shown.page.get());
  EXPECT_EQ(source.userAgent, "TalvoTestAgent/7");
  auto result = loadAndWait(server.url("/private.png"), source);
  ASSERT_TRUE(result.done);
  EXPECT_EQ(result.bytes, png);
  // The shown page may still ask for its icon meanwhile: look at the image requests only.
  auto imageRequests = [&] {
    std::vector<testsupport::LoopbackRequest> found;
    for (const auto& request : server.requests())
      if (request.path == "/private.png") found.push_back(request);
    return found;
  };
  ASSERT_EQ(imageRequests().size(), 1u);
  EXPECT_EQ(imageRequests().back().header("User-Agent"), "TalvoTestAgent/7");

  // Another host gets none of the cookies, and no page means no cookies at all.
  server.clearRequests();
  // Reaches the same server under another host name, so the handler answers 403 and the load gives
  // nullopt.
  result = loadAndWait(server.url("/private.png", LoopbackServer::Scheme::http, "localhost"), source);
  EXPECT_EQ(result.bytes, std::nullopt);
  result = loadAndWait(server.url("/private.png"), ContextImageRequestSource::of(nullptr));
  EXPECT_EQ(result.bytes, std::nullopt);
  const auto withoutCookies = imageRequests();
  ASSERT_EQ(withoutCookies.size(), 2u);
  for (const auto& request : withoutCookies) EXPECT_EQ(request.header("Cookie"), std::nullopt);
  EXPECT_NE(withoutCookies.back().header("User-Agent"), "TalvoTestAgent/7");
}

TEST(ContextImageLoader, ALoaderThatGoesCallsNothingMore) {
  LoopbackServer server;
  server.handle("/slow.png", LoopbackResponse::never());
  bool called = false;
  {
    ContextImageLoader loader;
    loader.load(url(server.url("/slow.png")), {}, [&](std::optional<std::string>) { called = true; });
    loader.load(url("data:image/gif;base64,R0lGODlh"), {}, [&](std::optional<std::string>) { called = true; });
    // Waits until the request has reached the server, so that the loader goes in the middle of a
    // real load and not before it began.
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.requestCount("/slow.png") == 1; }));
    EXPECT_EQ(loader.runningCount(), 1u);  // the data address answered at once
    // The data load may have set the flag already; clearing it leaves the last check to speak for
    // the slow load alone.
    called = false;
  }
  testsupport::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(called);
}

TEST(QRCodeDetection, FindsTheTrimmedTextOfAQRCodeAndNothingElsewhere) {
  EXPECT_EQ(detectQRCode(testimages::qrPNG("  https://talvobrowser.example/qr?id=7\n")),
            "https://talvobrowser.example/qr?id=7");
  EXPECT_EQ(detectQRCode(testimages::qrPNG("plain words")), "plain words");
  EXPECT_EQ(detectQRCode(testimages::plainPNG()), std::nullopt);
  EXPECT_EQ(detectQRCode("not an image"), std::nullopt);
  EXPECT_EQ(detectQRCode(""), std::nullopt);
}

TEST(ContextImageDecoding, ImagesOverThePixelLimitAreRefused) {
  const std::string png = testimages::plainPNG(40, 30);
  // 40 x 30 is 1200 pixels: a limit of 1200 still lets the image through and 1199 refuses it, for
  // JPEG as for PNG.
  EXPECT_TRUE(decodeContextImage(png, 1200));
  EXPECT_FALSE(decodeContextImage(png, 1199));
  EXPECT_FALSE(decodeContextImage(testimages::jpeg(40, 30), 1199));
}

TEST(QRCodeDetection, DetectsOffTheMainLoopAndAnswersOnIt) {
  struct Case {
    std::optional<std::string> bytes;
    std::optional<std::string> text;
  };
  for (const auto& c : std::vector<Case>{{testimages::qrPNG("hello"), "hello"}, {std::nullopt, std::nullopt}}) {
    bool done = false;
    // Starts with a value no case expects, so a nullopt in the end must have come from the
    // callback.
    std::optional<std::string> text = "unset";
    detectQRText(c.bytes, [&](std::optional<std::string> found) {
      EXPECT_TRUE(g_main_context_is_owner(g_main_context_default()));
      text = std::move(found);
      done = true;
    });
    // The answer may not come from inside the call, even with no bytes to look at; it waits for a
    // turn of the main loop.
    EXPECT_FALSE(done);
    TALVO_WAIT_UNTIL(done);
    EXPECT_EQ(text, c.text);
  }
}

std::set<fs::path> filesIn(const fs::path& folder) {
  std::set<fs::path> files;
  std::error_code error;
  // With the error code a missing folder gives an empty set instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) files.insert(entry.path());
  return files;
}

// saveAndWait returns just the outcome; the full result stays here for the file name and the toast
// text.
ContextImageSaveResult lastSave;

ContextImageSaveOutcome saveAndWait(std::optional<std::string> bytes, const std::string& address = "") {
  std::optional<ContextImageSaveResult> outcome;
  saveImageDataToPhotos(std::move(bytes), foundation::URL::parse(address),
                        [&](ContextImageSaveResult result) { outcome = result; });
  testsupport::spinUntil([&] { return outcome.has_value(); });
  // Without an answer a default result takes the place of the last one, so no test reads the
  // values of an earlier save.
  lastSave = outcome.value_or(ContextImageSaveResult{});
  return lastSave.outcome;
}

// A saved picture is the page's own bytes (a JPEG stays a JPEG) under its own
// name, never one that leads elsewhere or replaces a picture already there.
TEST(ContextImageSaving, APictureKeepsItsBytesAndItsName) {
  testsupport::TempTalvoHome home;
  const fs::path pictures = runtime::AppFolders::pictures();
  // Stops the test before it writes anything if the folder lies outside the temporary home.
  ASSERT_EQ(pictures, home.path() / "Pictures");
  const std::string png = testimages::plainPNG(40, 30), jpeg = testimages::jpeg(40, 30);
  struct Case {
    std::string bytes, address, name;
  };
  // The cases share one folder and depend on their order: the second harbour.png becomes harbour
  // (2).png, and the address %2E%2E, which yields no usable name, falls back to image and gets (2)
  // because the data address took image.png before it. A name without an extension gets one from
  // the format of the bytes, so download becomes download.jpg. The 300 letters are cut to 116,
  // which with .png makes 120 characters.
  const Case cases[] = {
      {png, "https://a.example/photos/harbour.png", "harbour.png"},
      {jpeg, "https://a.example/x/Bild%20eins.jpeg?size=2", "Bild eins.jpeg"},
      {png, "https://a.example/photos/harbour.png", "harbour (2).png"},
      {jpeg, "https://a.example/download", "download.jpg"},
      {png, "data:image/png;base64,AAAA", "image.png"},
      {png, "https://a.example/..%2F..%2Fescape.png", "escape.png"},
      {png, "https://a.example/%2E%2E", "image (2).png"},
      {jpeg, "https://a.example/.hidden", "hidden.jpg"},
      {png, "https://a.example/" + std::string(300, 'x') + ".png", std::string(116, 'x') + ".png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(saveAndWait(c.bytes, c.address), ContextImageSaveOutcome::saved);
    EXPECT_EQ(lastSave.fileName, c.name);
    EXPECT_EQ(runtime::readWholeFile(pictures / c.name).value_or(""), c.bytes);
    // The toast names the picture as it lies in the folder.
    EXPECT_NE(toastText(lastSave).find(c.name), std::string::npos);
  }
  // Nothing else lies in the folder, nor anywhere outside it.
  EXPECT_EQ(filesIn(pictures).size(), std::size(cases));
  EXPECT_FALSE(fs::exists(home.path() / "escape.png"));
}

TEST(ContextImageSaving, NoOrUnreadableBytesOrNoFolderFail) {
  testsupport::TempTalvoHome home;
  const fs::path pictures = runtime::AppFolders::pictures();
  EXPECT_EQ(saveAndWait(std::nullopt), ContextImageSaveOutcome::saveFailed);
  EXPECT_EQ(saveAndWait(std::string("<html>not a picture</html>")), ContextImageSaveOutcome::saveFailed);
  EXPECT_TRUE(filesIn(pictures).empty());

  EXPECT_EQ(messageKey(ContextImageSaveOutcome::saved), "contextMenu.imageSaved");
  EXPECT_EQ(messageKey(ContextImageSaveOutcome::saveFailed), "contextMenu.imageSaveFailed");
  EXPECT_EQ(messageKey(ContextImageSaveOutcome::photoDenied), "screenshot.photoDenied");

  // A file where the folder should be: nothing to save into.
  runtime::writeFileAtomically(pictures, "a file");
  EXPECT_EQ(saveAndWait(testimages::plainPNG()), ContextImageSaveOutcome::saveFailed);
  fs::remove(pictures);
}

TEST(ContextImageSaving, APicturesFolderThatRefusesWritesIsReportedAsDenied) {
  testsupport::TempTalvoHome home;
  const fs::path pictures = runtime::AppFolders::pictures();
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::create_directories(pictures);
  // Without the write bit the folder can still be listed and entered, but no file can be created
  // in it, which must give photoDenied and not the general saveFailed.
  fs::permissions(pictures, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(saveAndWait(testimages::plainPNG()), ContextImageSaveOutcome::photoDenied);
  fs::permissions(pictures, fs::perms::owner_all);
  EXPECT_TRUE(filesIn(pictures).empty());
}

} // namespace
