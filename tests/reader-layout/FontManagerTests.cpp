// Font downloads come from a loopback server; the fonts folder lives in a
// temporary TALVO_HOME.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>

#include "reader/screen/ReaderFontManager.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

using reader::ReaderFontDownloadError;
using reader::ReaderFontFamily;
using reader::ReaderFontManager;
using testsupport::LoopbackResponse;

// The tests serve this installed font under other families' addresses, so the names they expect
// back are DejaVu's own.
const std::filesystem::path dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Fontconfig keeps fonts added by the program apart from the system's, so searching the
// application set alone shows that a file was registered at run time. The set can be null when
// nothing was added.
bool isApplicationFont(const std::filesystem::path& file) {
  FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &name) == FcResultMatch &&
        file == reinterpret_cast<const char*>(name))
      return true;
  }
  return false;
}

LoopbackResponse binary(std::string body) {
  auto response = LoopbackResponse::text(std::move(body));
  response.contentType = "application/octet-stream";
  return response;
}

// Gives each test a temporary home, a server and the font's bytes, with the routes in place before
// the test body runs. Members are destroyed in reverse order, so the home outlives the server.
class FontManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Download addresses live in the shared standard defaults, so without a reset before and
    // after, one test's addresses would reach the next.
    runtime::UserDefaults::resetStandard();
    const auto font = runtime::readWholeFile(dejaVuSans, 64 * 1024 * 1024);
    // A fatal failure returns from SetUp before the empty optional is read, and GoogleTest then
    // skips the test body.
    ASSERT_TRUE(font) << "DejaVu Sans is installed";
    fontBytes = *font;
    server.handle("/font.ttf", binary(fontBytes));
    server.handle("/moved", LoopbackResponse::redirect("/font.ttf"));
    server.handle("/html", LoopbackResponse::html("<html><body>Not a font</body></html>"));
    // Zero-filled bodies probe both sides of the size limit: this one is exactly as long as
    // allowed, the next is one byte longer.
    server.handle("/exact", binary(std::string(ReaderFontManager::maximumFileBytes, '\0')));
    server.handle("/over", binary(std::string(ReaderFontManager::maximumFileBytes + 1, '\0')));
  }
  void TearDown() override { runtime::UserDefaults::resetStandard(); }

  void serveFamilyFrom(ReaderFontFamily family, const std::string& path) {
    runtime::UserDefaults::standard().setString(reader::downloadURLKey(family), server.url(path));
  }

  // Runs a download to its end; the completion's answer.
  bool download(ReaderFontManager& manager, ReaderFontFamily family) {
    // Empty means not answered yet, which a plain bool could not tell apart from a refusal.
    // Spinning keeps the main loop running until the completion fires; after 60 seconds the test
    // is marked failed and false is returned.
    std::optional<bool> answer;
    manager.download(family, [&](bool usable) { answer = usable; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return answer.has_value(); }, std::chrono::seconds(60)));
    return answer.value_or(false);
  }

  std::filesystem::path fontsFolder() const { return runtime::AppFolders::data() / "ReaderFonts"; }

  testsupport::TempTalvoHome home;
  testsupport::LoopbackServer server;
  std::string fontBytes;
};

TEST_F(FontManagerTest, SystemFamilyIsAlwaysUsable) {
  ReaderFontManager manager;
  EXPECT_TRUE(manager.isAvailable(ReaderFontFamily::system));
  EXPECT_FALSE(manager.isAvailable(ReaderFontFamily::notoSansCJK));
  EXPECT_TRUE(download(manager, ReaderFontFamily::system));
  EXPECT_FALSE(manager.downloading());
  EXPECT_FALSE(manager.errorMessage());
  // An unregistered family lays out in the system font at the asked size.
  EXPECT_EQ(manager.font(ReaderFontFamily::marloWenKai, 23), (reader::ReaderFont{"Sans", 23}));
  EXPECT_TRUE(manager.registeredNames().empty());
}

TEST_F(FontManagerTest, DownloadChecksStoresAndRegistersTheFont) {
  // Goes through the redirect, so success also shows that it is followed to /font.ttf.
  serveFamilyFrom(ReaderFontFamily::notoSansCJK, "/moved");
  ReaderFontManager manager;
  std::vector<std::optional<ReaderFontFamily>> seen;
  // The state is empty again once the download has ended, so the running family has to be sampled
  // from inside the signal.
  manager.signalChanged().connect([&] { seen.push_back(manager.downloading()); });
  ASSERT_TRUE(download(manager, ReaderFontFamily::notoSansCJK));

  // The registered name is the file's PostScript name, while font() answers with its family name,
  // which has a space. Neither comes from the requested family.
  EXPECT_EQ(manager.registeredNames().at(ReaderFontFamily::notoSansCJK), "DejaVuSans");
  EXPECT_EQ(manager.font(ReaderFontFamily::notoSansCJK, 20), (reader::ReaderFont{"DejaVu Sans", 20}));
  EXPECT_FALSE(manager.downloading());
  EXPECT_FALSE(manager.errorMessage());
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), ReaderFontFamily::notoSansCJK) != seen.end());
  // The stored name follows the family, not the font.ttf of the address.
  const auto stored = fontsFolder() / "NotoSansCJKsc-Regular.otf";
  EXPECT_EQ(runtime::readWholeFile(stored, 64 * 1024 * 1024).value_or(""), fontBytes);
  EXPECT_TRUE(isApplicationFont(stored));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fontsFolder()), {}), 1) << "no temporary file left";

  // Already usable: no second request.
  const auto requests = server.requestCount("/font.ttf");
  EXPECT_TRUE(download(manager, ReaderFontFamily::notoSansCJK));
  EXPECT_EQ(server.requestCount("/font.ttf"), requests);

  // The next manager registers the stored file without downloading.
  ReaderFontManager next;
  EXPECT_TRUE(next.isAvailable(ReaderFontFamily::notoSansCJK));
  EXPECT_EQ(server.requestCount("/font.ttf"), requests);
}

TEST_F(FontManagerTest, FailedDownloadsPublishTheirReasonAndKeepNothing) {
  struct Case {
    const char* path;
    ReaderFontDownloadError error;
  };
  const std::vector<Case> cases = {
      {"/missing", ReaderFontDownloadError::invalidResponse},
      {"/html", ReaderFontDownloadError::invalidFont},
      {"/over", ReaderFontDownloadError::fileTooLarge},
      // Exactly at the limit passes the size check and fails only as a font.
      {"/exact", ReaderFontDownloadError::invalidFont},
  };
  for (const auto& c : cases) {
    serveFamilyFrom(ReaderFontFamily::notoSerifCJK, c.path);
    // A new manager for each case, so an error message left by one failure cannot satisfy the next
    // check.
    ReaderFontManager manager;
    EXPECT_FALSE(download(manager, ReaderFontFamily::notoSerifCJK)) << c.path;
    EXPECT_EQ(manager.errorMessage(), reader::localizedDescription(c.error)) << c.path;
    EXPECT_FALSE(manager.downloading());
    EXPECT_TRUE(manager.registeredNames().empty());
    // is_empty throws on a missing path, so the folder itself must exist even after a failed
    // download.
    EXPECT_TRUE(std::filesystem::is_empty(fontsFolder())) << c.path;
  }
  // A refused connection.
  runtime::UserDefaults::standard().setString(reader::downloadURLKey(ReaderFontFamily::marloWenKai),
                                              "http://127.0.0.1:1/font.ttf");
  ReaderFontManager manager;
  EXPECT_FALSE(download(manager, ReaderFontFamily::marloWenKai));
  EXPECT_EQ(manager.errorMessage(), reader::localizedDescription(ReaderFontDownloadError::transferFailed));
}

TEST_F(FontManagerTest, OneDownloadAtATime) {
  LoopbackResponse held = binary("");
  // The server sends 1024 bytes and then leaves the response open, so the first download cannot
  // complete while the second is tried.
  held.chunks = {fontBytes.substr(0, 1024)};
  held.neverFinish = true;
  server.handle("/held", held);
  serveFamilyFrom(ReaderFontFamily::notoSansCJK, "/held");
  serveFamilyFrom(ReaderFontFamily::notoSerifCJK, "/font.ttf");

  ReaderFontManager manager;
  std::optional<bool> first;
  manager.download(ReaderFontFamily::notoSansCJK, [&](bool usable) { first = usable; });
  TALVO_WAIT_UNTIL(server.requestCount("/held") == 1);
  EXPECT_EQ(manager.downloading(), ReaderFontFamily::notoSansCJK);

  std::optional<bool> second;
  manager.download(ReaderFontFamily::notoSerifCJK, [&](bool usable) { second = usable; });
  // The main loop does not run between the call and this check, so the refusal must arrive before
  // download() returns. It sets no error message and sends no request.
  ASSERT_TRUE(second.has_value()) << "answered at once";
  EXPECT_FALSE(*second);
  EXPECT_FALSE(manager.errorMessage());
  EXPECT_EQ(manager.downloading(), ReaderFontFamily::notoSansCJK);
  EXPECT_EQ(server.requestCount("/font.ttf"), 0u);
  EXPECT_FALSE(first.has_value());
}

TEST_F(FontManagerTest, CorruptStoredFileStaysUnregisteredUntilReplaced) {
  std::filesystem::create_directories(fontsFolder());
  const auto stored = fontsFolder() / "MARLOWenKai-Regular.ttf";
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the manager looks for it.
  std::ofstream(stored) << "definitely not a font";
  serveFamilyFrom(ReaderFontFamily::marloWenKai, "/font.ttf");

  ReaderFontManager manager;
  EXPECT_FALSE(manager.isAvailable(ReaderFontFamily::marloWenKai));
  // The bad file is neither deleted nor reported as an error; the later download replaces it at
  // the same path.
  EXPECT_TRUE(std::filesystem::exists(stored));
  EXPECT_FALSE(manager.errorMessage());

  ASSERT_TRUE(download(manager, ReaderFontFamily::marloWenKai));
  EXPECT_EQ(runtime::readWholeFile(stored, 64 * 1024 * 1024).value_or(""), fontBytes);
}

} // namespace
