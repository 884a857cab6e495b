/*
 * Checks reading QR codes out of picture files and the scanner panel that shows what was read.
 * Pictures are built in memory, some of them deliberately broken, and written into a temporary
 * folder. They then go either straight to the scan functions or through a panel shown in a real
 * window. Answers arrive on the GTK main loop, so a test starts a scan, spins the loop until the
 * answer is in, and only then looks at the outcome.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "../contextmenu/TestImages.h"
#include "language/AppLanguage.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"
#include "web/scanner/QRPictureScan.h"
#include "web/scanner/TalvoQRScannerView.h"

namespace {

using testsupport::TempFolder;

// Two codes side by side on one white picture.
std::string twoCodesPNG(const std::string& left, const std::string& right) {
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  writer.setMargin(4);
  const ZXing::BitMatrix a = writer.encode(left, 240, 240);
  const ZXing::BitMatrix b = writer.encode(right, 240, 240);
  // With two matrices 240 wide this gives 240 + 240 + 80 = 560, and the second code starts at x =
  // 320.
  const int width = a.width() + b.width() + 80;
  const int height = std::max(a.height(), b.height());
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0xffffffff);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // Rows may be padded beyond width * 3 bytes, so each row is found through the stride and not
  // through the width.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  auto paint = [&](const ZXing::BitMatrix& matrix, int left0) {
    for (int y = 0; y < matrix.height(); ++y)
      for (int x = 0; x < matrix.width(); ++x)
        if (matrix.get(x, y)) {
          guint8* pixel = pixels + y * stride + (left0 + x) * 3;
          pixel[0] = pixel[1] = pixel[2] = 0;
        }
  };
  paint(a, 0);
  paint(b, a.width() + 80);
  std::string png = testsupport::encodedPixbuf(pixbuf);
  g_object_unref(pixbuf);
  return png;
}

// The checksum PNG asks for at the end of each chunk, worked out bit by bit without a table.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // The subtraction turns a low bit of 1 into a mask of all ones and 0 into zero, so the
    // polynomial is mixed in only when a 1 is shifted out. A crc of 1 becomes 0xedb88320, a crc of
    // 2 becomes 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
std::string bigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// The length counts the data alone, while the checksum covers type and data. An empty chunk such
// as IEND therefore still takes 12 bytes.
std::string chunk(const std::string& type, const std::string& data) {
  return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A few bytes that claim a picture of width x height pixels.
std::string claimedPNG(std::uint32_t width, std::uint32_t height) {
  // The explicit lengths here and below keep the zero bytes, at which a plain C string would end.
  const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
  const std::string deflatedRow("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflatedRow) + chunk("IEND", "");
}

// An empty payload is both the starting value and a valid answer, so a separate flag tells when
// the callback has run. The flag must still be unset right after the call, which proves that the
// callback is not run from inside it.
std::optional<std::string> scanAndWait(const std::filesystem::path& file) {
  bool done = false;
  std::optional<std::string> payload;
  scanQRPicture(file, [&](std::optional<std::string> found) {
    EXPECT_TRUE(g_main_context_is_owner(g_main_context_default()));
    payload = std::move(found);
    done = true;
  });
  EXPECT_FALSE(done) << "the answer comes later, on the main loop";
  EXPECT_TRUE(testsupport::spinUntil([&] { return done; }));
  return payload;
}

// Spaces around a text are kept, yet a text of nothing but spaces counts as no code. Script and
// bare host texts come back as they are, since the scan does not judge them.
TEST(QRPictureScan, GivesTheFirstCodesTextUntouched) {
  TempFolder folder;
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<std::string> payload;
  };
  const std::vector<Case> cases{
      {"spaces.png", testimages::qrPNG("  hello  "), "  hello  "},
      {"blank.png", testimages::qrPNG("   "), std::nullopt},
      {"script.png", testimages::qrPNG("javascript:alert(1)"), "javascript:alert(1)"},
      {"host.png", testimages::qrPNG("example.com"), "example.com"},
      {"photo.jpg", testsupport::plainImage(400, 300, 0x884422ff, "jpeg"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scanAndWait(folder.write(c.name, c.bytes)), c.payload) << c.name;

  const auto two = scanAndWait(folder.write("two.png", twoCodesPNG("left code", "right code")));
  ASSERT_TRUE(two.has_value());
  // Either code is accepted here; the test does not fix which one the reader meets first.
  EXPECT_TRUE(*two == "left code" || *two == "right code") << *two;
}

TEST(QRPictureScan, AnythingButAReadablePictureGivesNothingAndNeverHangs) {
  TempFolder folder;
  const std::string qr = testimages::qrPNG("hello");
  // The huge picture is a tiny file claiming 20000 x 20000, or 400 million pixels, which would
  // need over a gigabyte once decoded.
  std::vector<std::filesystem::path> files{
      folder.write("empty.png", ""),
      folder.write("truncated.png", qr.substr(0, qr.size() / 2)),
      folder.write("words.png", "these are words, not a picture\n"),
      folder.write("huge.png", claimedPNG(20000, 20000)),
      folder.path() / "missing.png",
  };
  std::filesystem::create_directory(folder.path() / "folder.png");
  files.push_back(folder.path() / "folder.png");
  const auto fifo = folder.path() / "fifo.png";
  // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
  // so a scan that simply opened it would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  files.push_back(fifo);
  for (const auto& file : files) EXPECT_EQ(scanAndWait(file), std::nullopt) << file;

  // The claimed size is what the pixel guard refuses: a small claim decodes.
  EXPECT_TRUE(readQRPicture(folder.write("small.png", claimedPNG(1, 1))).has_value());
  // A file over the size limit is not read.
  const auto picture = folder.write("qr.png", qr);
  // The limit is inclusive: a file of exactly that many bytes is read, and one byte less of
  // allowance refuses it.
  EXPECT_TRUE(readQRPicture(picture, qr.size()).has_value());
  EXPECT_FALSE(readQRPicture(picture, qr.size() - 1).has_value());
}

// The panel's callbacks write into this fixture, so the counters are declared before the panel and
// outlive it.
struct ScannerPanelTest : ::testing::Test {
  TempFolder folder;
  int dismissed = 0;
  std::vector<std::string> results;
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<TalvoQRScannerView> panel;

  void SetUp() override {
    panel = std::make_unique<TalvoQRScannerView>([this] { ++dismissed; },
                                                 [this](const std::string& text) { results.push_back(text); });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(600, 500);
    window->set_child(*panel);
    window->present();
    TALVO_WAIT_UNTIL(panel->get_mapped());
  }
  void TearDown() override {
    // The window lets go of the panel before the panel is destroyed, as the fixture and not the
    // window owns it.
    window->unset_child();
    panel.reset();
    window.reset();
  }
  // Throws with the name when no such widget exists, so the failing test says which one is absent.
  Gtk::Widget& named(const char* name) {
    auto* widget = testsupport::findWidget(*panel, name);
    if (!widget) throw std::runtime_error(name);
    return *widget;
  }
};

TEST_F(ScannerPanelTest, ShowsTitleCloseAndGalleryAndClosesThroughItsButton) {
  EXPECT_EQ(dynamic_cast<Gtk::Label&>(named("scan.title")).get_text().raw(), AppLanguage::localized("scan.title"));
  auto& close = dynamic_cast<Gtk::Button&>(named("scan.close"));
  EXPECT_EQ(close.get_label().raw(), AppLanguage::localized("scan.close"));
  EXPECT_TRUE(named("scan.gallery").get_visible());
  EXPECT_FALSE(named("scan.message").get_visible());
  for (const char* key : {"scan.title", "scan.close", "scan.gallery", "scan.notRecognized"})
    EXPECT_NE(AppLanguage::localizedIn("zh-Hans", key), AppLanguage::localizedIn("en", key)) << key;
  // Activating a GTK button emits its click only after a short delay, hence the wait.
  close.activate();
  TALVO_WAIT_UNTIL(dismissed == 1);
  EXPECT_TRUE(results.empty());
}

TEST_F(ScannerPanelTest, AFoundCodeShowsUntilConfirmedThenGoesToTheCallerOnceAndNoneShowsTheMessageForAWhile) {
  EXPECT_FALSE(named("scan.result").get_visible());
  EXPECT_FALSE(named("scan.confirm").get_visible());
  // The count of running scans returning to zero is the sign that the answer has reached the
  // panel.
  panel->scanPicture(folder.write("two.png", twoCodesPNG("one", "two")));
  TALVO_WAIT_UNTIL(panel->scansRunning() == 0);
  // What the code says shows first; nothing is done with it yet.
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(panel->result(), "one");
  EXPECT_TRUE(named("scan.result").get_visible());
  EXPECT_EQ(dynamic_cast<Gtk::Label&>(named("scan.result")).get_text().raw(), "one");
  auto& confirm = dynamic_cast<Gtk::Button&>(named("scan.confirm"));
  EXPECT_EQ(confirm.get_label().raw(), AppLanguage::localized("collection.open"));
  // Emitting the signal directly runs its handlers before returning, so the result can be checked
  // at once without a wait.
  g_signal_emit_by_name(confirm.gobj(), "clicked");
  ASSERT_EQ(results, std::vector<std::string>{"one"});
  EXPECT_FALSE(panel->errorMessage());

  panel->scanPicture(folder.write("plain.png", testsupport::plainImage(64, 64)));
  TALVO_WAIT_UNTIL(panel->scansRunning() == 0);
  // Still the one entry from the confirmed code: a picture without a code sends nothing to the
  // caller.
  EXPECT_EQ(results.size(), 1u);
  const std::string expected = AppLanguage::localized("scan.notRecognized");
  EXPECT_EQ(panel->errorMessage(), expected);
  auto& message = dynamic_cast<Gtk::Label&>(named("scan.message"));
  EXPECT_TRUE(message.get_visible());
  EXPECT_EQ(message.get_text().raw(), expected);
  // It goes on its own.
  TALVO_WAIT_UNTIL(!panel->errorMessage());
  EXPECT_FALSE(message.get_visible());
}

// Text that is no web address is offered for copying, in the app language.
TEST(ScannerPanel, TextThatIsNoAddressIsOfferedForCopying) {
  std::vector<std::string> results;
  // The third argument decides between opening and copying. The fixture above leaves it out, and
  // there even the plain text "one" gets the open label.
  TalvoQRScannerView panel([] {}, [&](const std::string& text) { results.push_back(text); },
                           [](const std::string& text) { return text.starts_with("https://"); });
  panel.showResult("plain words");
  auto* confirm = dynamic_cast<Gtk::Button*>(testsupport::findWidget(panel, "scan.confirm"));
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->get_label().raw(), AppLanguage::localized("common.copy"));
  // The same button is relabelled for each new result, so the pointer found earlier stays in use.
  panel.showResult("https://a.example/");
  EXPECT_EQ(confirm->get_label().raw(), AppLanguage::localized("collection.open"));
  for (const char* key : {"collection.open", "common.copy"})
    EXPECT_NE(AppLanguage::localizedIn("zh-Hans", key), AppLanguage::localizedIn("en", key)) << key;
  EXPECT_TRUE(results.empty());
}

// The panel is destroyed right after the scan starts. The half second of spinning gives a late
// answer time to arrive, and the results list belongs to the fixture, so it can still be checked.
// TearDown then resets a pointer that is already empty, which does nothing.
TEST_F(ScannerPanelTest, AScanStillRunningWhenThePanelGoesReportsNothing) {
  panel->scanPicture(folder.write("qr.png", testimages::qrPNG("late")));
  window->unset_child();
  panel.reset();
  testsupport::spinFor(std::chrono::milliseconds(500));
  EXPECT_TRUE(results.empty());
}

} // namespace
