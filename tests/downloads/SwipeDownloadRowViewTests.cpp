// The swipe download row through its widgets: drags and presses on the row's
// own gesture, clicks on its buttons, a clock of the test's own for the long
// press; and its status texts in more than one app language, with a
// temporary file for the size of a finished download without a total.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/compat/CompatibleShareLink.h"
#include "downloads/views/SwipeDownloadRowText.h"
#include "downloads/views/TalvoSwipeDownloadRow.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/ManualGestureClock.h"
#include "support/TempTalvoHome.h"

namespace {

using testsupport::namedButton;

using Log = std::vector<std::string>;
using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;
using testsupport::ManualGestureClock;
using testsupport::namedWidget;

// Only the status must be given; left-out byte counts stay unknown rather than zero. The parsed
// source is dereferenced without a check, so a test must pass an address that parses. Each call
// draws a new random id, so a row updated with a second record from here gets one with another id.
BrowserDownloadRecord record(BrowserDownloadStatus status, std::optional<std::int64_t> done = std::nullopt,
                             std::optional<std::int64_t> total = std::nullopt, double progress = 0,
                             std::string name = "movie.mkv", std::string source = "https://media.example.org/m.mkv") {
  return BrowserDownloadRecord(foundation::UUID::random(), std::move(name), *foundation::URL::parse(source),
                               std::nullopt, progress, done, total, status, foundation::Date::now(), std::nullopt,
                               std::nullopt);
}

// Emits the button's signal directly, without any pointer event. The row's own gesture therefore
// sees nothing of it, and a click says nothing about whether a real press would reach the button.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Records what the row asked its owner.
struct Shown : TalvoSwipeDownloadRowOwner {
  // The owner's calls in the order they came. Tests compare the whole list, so an extra call fails
  // them as much as a lacking one.
  Log log;
  // Declared before the row because the row's constructor takes this clock, and members are built
  // in the order they are declared.
  ManualGestureClock time;
  Gtk::Window window;
  // Stays the last member: its constructor gets this object as owner, so the log and clock must
  // exist by then. It is also destroyed first, before the window that holds it.
  TalvoSwipeDownloadRow row;

  explicit Shown(BrowserDownloadRecord shown, std::optional<foundation::URL> file = std::nullopt)
      : row(std::move(shown), std::move(file), *this, "collection.share", TalvoSwipeDownloadRow::actionStripWidth,
            time.clock()) {}

  void openDownload(const BrowserDownloadRecord&) override { log.push_back("open"); }
  void deleteDownload(const BrowserDownloadRecord&) override { log.push_back("delete"); }
  void longPressDownload(const BrowserDownloadRecord&) override { log.push_back("longPress"); }
  void togglePause(const BrowserDownloadRecord&) override { log.push_back("togglePause"); }
  // Lays the row out in a real window and waits until it has its full 600 width. Tests assert the
  // result, because later steps rely on allocated sizes and positions.
  bool show() {
    window.set_default_size(600, 200);
    window.set_child(row);
    window.present();
    return testsupport::spinUntil([&] { return row.get_width() == 600; });
  }
  // A press at (x, y) in the row, moved through the steps, then released.
  void drag(const std::vector<std::pair<double, double>>& steps, double x = 300, double y = 39) {
    // The signals are emitted on the gesture itself, with GTK's meaning of their numbers:
    // drag-begin takes the start point in the row, while drag-update and drag-end take the
    // distance from that start, not from the previous step.
    auto* gesture = row.swipeGestureForTesting().gobj();
    g_signal_emit_by_name(gesture, "drag-begin", x, y);
    for (const auto& [dx, dy] : steps) g_signal_emit_by_name(gesture, "drag-update", dx, dy);
    // The release repeats the last step's distance. With no steps it is (0, 0), which makes
    // drag({}) a press without movement, so a tap.
    const auto last = steps.empty() ? std::pair<double, double>{0, 0} : steps.back();
    g_signal_emit_by_name(gesture, "drag-end", last.first, last.second);
  }
};

// The revealed width is 108, so the turning point is 54. Each case checks where the row rests
// after the release, not where it was during the drag.
TEST(SwipeDownloadRowView, DragsLeftPastHalfTheRevealedWidthOpenTheRow) {
  struct Case {
    const char* what;
    double settledBefore;
    std::vector<std::pair<double, double>> steps;
    double settledAfter;
  };
  // From closed, -54 is exactly half and falls back to 0, while -55 settles at -108. From open,
  // -108 + 60 = -48 is less than half revealed, so the row closes. Equal movement on both axes
  // does not count as a swipe and leaves the row as it was.
  const Case cases[] = {
      {"right on a closed row", 0, {{40, 0}, {80, 0}}, 0},
      {"exactly half", 0, {{-30, 0}, {-54, 0}}, 0},
      {"a little more", 0, {{-30, 0}, {-55, 0}}, -108},
      {"far beyond", 0, {{-300, 0}}, -108},
      {"diagonal", 0, {{-40, 40}}, 0},
      {"diagonal on an open row", -108, {{60, 60}}, -108},
      {"back right on an open row", -108, {{60, 5}}, 0},
  };
  for (const auto& c : cases) {
    // A new row for each case, so no offset or log entry carries over from the one before.
    Shown shown(record(BrowserDownloadStatus::completed, 10, 10, 1));
    ASSERT_TRUE(shown.show());
    // Opens the row by a swipe of its own: -200 is held at -108 and settles there.
    if (c.settledBefore != 0) shown.drag({{-200, 0}});
    ASSERT_EQ(shown.row.offsets().settledOffset, c.settledBefore) << c.what;
    shown.drag(c.steps);
    EXPECT_EQ(shown.row.offsets().settledOffset, c.settledAfter) << c.what;
    EXPECT_EQ(shown.row.isActionStripShown(), c.settledAfter < 0) << c.what;
    // Even the diagonal drags, which move nothing, must not be taken for taps that open the
    // download.
    EXPECT_TRUE(shown.log.empty()) << c.what;
  }
}

// Looks at the row in the middle of a drag, between the signals, where the offset follows the
// pointer but may not pass -108.
TEST(SwipeDownloadRowView, TheContentStopsAtTheRevealedWidthWhileDragged) {
  Shown shown(record(BrowserDownloadStatus::completed, 10, 10, 1));
  ASSERT_TRUE(shown.show());
  auto* gesture = shown.row.swipeGestureForTesting().gobj();
  g_signal_emit_by_name(gesture, "drag-begin", 300.0, 39.0);
  g_signal_emit_by_name(gesture, "drag-update", -20.0, 0.0);
  EXPECT_EQ(shown.row.currentOffset(), -20);
  EXPECT_TRUE(shown.row.isActionStripShown()); // shown as soon as the content moves left
  g_signal_emit_by_name(gesture, "drag-update", -500.0, 0.0);
  EXPECT_EQ(shown.row.currentOffset(), -108);
  // The offset changes at once, but the content widget gets its new place only in a later layout
  // pass, so the main loop has to run before its allocation can be compared.
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Widget>(shown.row, "downloads.swipeRow.content").get_allocation().get_x() == -108);
  g_signal_emit_by_name(gesture, "drag-end", -500.0, 0.0);
  EXPECT_EQ(shown.row.currentOffset(), -108);
}

TEST(SwipeDownloadRowView, TapsOpenAClosedRowAndCloseAnOpenOne) {
  Shown shown(record(BrowserDownloadStatus::completed, 10, 10, 1));
  ASSERT_TRUE(shown.show());
  // Two taps, one without movement and one that wanders. (5, 6) is about 7.8 from the start, so it
  // is not yet a drag.
  shown.drag({});
  shown.drag({{5, 6}}); // under 12: still a tap
  EXPECT_EQ(shown.log, (Log{"open", "open"}));
  shown.drag({{-100, 0}});
  ASSERT_EQ(shown.row.currentOffset(), -108);
  // Emptied so that the check below speaks only of the closing tap. That tap is used up by closing
  // the row and must not also open the download.
  shown.log.clear();
  shown.drag({});
  EXPECT_EQ(shown.row.currentOffset(), 0);
  EXPECT_TRUE(shown.log.empty());
}

TEST(SwipeDownloadRowView, SwipeOpenAndDeleteThenShareOnlyWithAFile) {
  Shown shown(record(BrowserDownloadStatus::completed, 10, 10, 1));
  ASSERT_TRUE(shown.show());
  // -80 is past half of 108, so the row rests open with its buttons revealed.
  shown.drag({{-80, 0}});
  ASSERT_TRUE(shown.row.isActionStripShown());
  click(namedButton(shown.row, "downloads.swipeRow.delete"));
  EXPECT_EQ(shown.log, Log{"delete"});
  EXPECT_EQ(shown.row.currentOffset(), -108); // deleting leaves the row where it is
  // No file: the share circle is dimmed and takes no press.
  auto& dimmed = namedWidget<Gtk::Widget>(shown.row, "downloads.swipeRow.shareDimmed");
  EXPECT_EQ(dynamic_cast<CompatibleShareLink*>(&dimmed), nullptr);
  // A widget that cannot be a target is passed over when GTK looks for what lies under the
  // pointer, so a press there does not land on the dimmed circle.
  EXPECT_FALSE(dimmed.get_can_target());

  testsupport::TempFolder folder;
  const auto path = folder.path() / "movie.mkv";
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before the row is told of it.
  std::ofstream(path) << "data";
  const auto file = foundation::URL::fileURL(path.string());
  // The same row gets the file later, as when a download finishes while it is shown. The dimmed
  // circle must then give way to a real share link.
  shown.row.update(record(BrowserDownloadStatus::completed, 10, 10, 1), file);
  // The cast gives null both when no widget has this name and when it is of another type, so the
  // assertion below covers both.
  auto* link = dynamic_cast<CompatibleShareLink*>(testsupport::findWidget(shown.row, "downloads.swipeRow.share"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->item(), file.string());
  EXPECT_EQ(link->get_name(), "downloads.swipeRow.share");
}

TEST(SwipeDownloadRowView, PauseAndResumeOnlyWhileActiveAndPressesOnThemAreNoTaps) {
  Shown shown(record(BrowserDownloadStatus::downloading, 100, 1000, 0.1));
  ASSERT_TRUE(shown.show());
  ASSERT_TRUE(namedButton(shown.row, "downloads.swipeRow.pause").get_visible());
  EXPECT_TRUE(namedWidget<Gtk::ProgressBar>(shown.row, "downloads.swipeRow.progress").get_visible());
  // The button needs a size before a point inside it can be translated.
  TALVO_WAIT_UNTIL(namedButton(shown.row, "downloads.swipeRow.pause").get_width() > 0);
  double x = 0, y = 0;
  // The gesture reports its start in the row's coordinates, so the point (17, 17) inside the
  // button is translated into them first.
  ASSERT_TRUE(namedButton(shown.row, "downloads.swipeRow.pause").translate_coordinates(shown.row, 17, 17, x, y));
  // If the row took this press for a tap, "open" would stand before "togglePause" in the log and
  // the comparison below would fail.
  shown.drag({}, x, y); // the row's gesture lets a press on the button go
  click(namedButton(shown.row, "downloads.swipeRow.pause"));
  EXPECT_EQ(shown.log, Log{"togglePause"});

  // The same row goes through all four states, starting from one with both widgets visible, so the
  // first update has to hide them and the later ones must not bring them back.
  for (auto status : {BrowserDownloadStatus::failed, BrowserDownloadStatus::cancelled,
                      BrowserDownloadStatus::fileRemoved, BrowserDownloadStatus::completed}) {
    shown.row.update(record(status), std::nullopt);
    EXPECT_FALSE(namedButton(shown.row, "downloads.swipeRow.pause").get_visible());
    EXPECT_FALSE(namedWidget<Gtk::ProgressBar>(shown.row, "downloads.swipeRow.progress").get_visible());
  }
}

// The clock moves only when the test advances it, so the half second is exact and does not depend
// on how fast the machine runs.
TEST(SwipeDownloadRowView, APressHeldHalfASecondIsALongPressAndNoTap) {
  Shown shown(record(BrowserDownloadStatus::completed, 10, 10, 1));
  ASSERT_TRUE(shown.show());
  auto* gesture = shown.row.swipeGestureForTesting().gobj();
  g_signal_emit_by_name(gesture, "drag-begin", 300.0, 39.0);
  // The square root of 36 + 64 is exactly 10, the furthest a press may wander and still become a
  // long press.
  g_signal_emit_by_name(gesture, "drag-update", 6.0, 8.0); // 10: still held
  shown.time.advance(0.49);
  EXPECT_TRUE(shown.log.empty());
  // 0.49 + 0.01 reaches the half second. The owner is told while the press is still held, not on
  // release.
  shown.time.advance(0.01);
  EXPECT_EQ(shown.log, Log{"longPress"});
  // The release after a long press must add no "open".
  g_signal_emit_by_name(gesture, "drag-end", 6.0, 8.0);
  EXPECT_EQ(shown.log, Log{"longPress"});

  // Moved more than 10 before the half second: no long press; released, a tap.
  shown.log.clear();
  g_signal_emit_by_name(gesture, "drag-begin", 300.0, 39.0);
  // The square root of 49 + 64 is about 10.6: too far for a long press, yet under the 12 that
  // makes a drag. The release can therefore still be a tap.
  g_signal_emit_by_name(gesture, "drag-update", 7.0, 8.0);
  shown.time.advance(0.6);
  g_signal_emit_by_name(gesture, "drag-end", 0.0, 0.0);
  EXPECT_EQ(shown.log, Log{"open"});
}

TEST(SwipeDownloadRowView, BadgesFromTheFileName) {
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"photo.PNG", true, ""},         {"photo.jpeg", true, ""}, {"image.webp", true, ""},
      {"archive.tar.gz", false, "GZ"}, {"README", false, "REA"}, {"...", false, "FILE"},
  };
  for (const auto& [name, isImage, text] : cases) {
    // The row is never put in a window here: the label text, style class and requested size are
    // there without a layout pass.
    Shown shown(record(BrowserDownloadStatus::completed, 1, 1, 1, name));
    EXPECT_EQ(namedWidget<Gtk::Label>(shown.row, "downloads.swipeRow.badgeText").get_text(), text) << name;
    EXPECT_EQ(namedWidget<Gtk::Widget>(shown.row, "downloads.swipeRow.badge").has_css_class("talvo-swipe-image"),
              isImage)
        << name;
    int height = 0, width = 0;
    // GTK hands back the width first, then the height. Image badges ask for 42 by 34, the others
    // for 42 by 46.
    namedWidget<Gtk::Widget>(shown.row, "downloads.swipeRow.badge").get_size_request(width, height);
    EXPECT_EQ(width, 42);
    EXPECT_EQ(height, isImage ? 34 : 46) << name;
  }
}

TEST(SwipeDownloadRowText, StatusLinesInTheAppLanguage) {
  testsupport::TempFolder folder;
  const auto path = folder.path() / "report.pdf";
  // 1536 bytes are one and a half times 1024, which gives the "1.5 KB" expected below.
  std::ofstream(path, std::ios::binary) << std::string(1536, 'x');
  const auto file = foundation::URL::fileURL(path.string());
  const auto missing = foundation::URL::fileURL((folder.path() / "gone.pdf").string());
  using swipedownloadrow::localFileSize;
  EXPECT_EQ(localFileSize(file), 1536);
  // A file that is gone gives no size at all, not zero, so the status line can fall back to
  // "Completed".
  EXPECT_EQ(localFileSize(missing), std::nullopt);
  EXPECT_EQ(localFileSize(std::nullopt), std::nullopt);

  struct Case {
    BrowserDownloadRecord shown;
    std::optional<foundation::URL> file;
    const char* english;
    const char* chinese;
  };
  // The first factor is 64 bits wide so the product is too; 1024 to the fourth power does not fit
  // a 32-bit int. Two of these read as 2048.0 GB, since GB is the largest unit used.
  const std::int64_t tera = std::int64_t{1024} * 1024 * 1024 * 1024;
  // A running download shows done and total when both are known, only the done bytes when there is
  // no total, and the percentage when nothing has arrived yet. A paused one keeps its word in
  // front of the bytes. Failed, cancelled and removed ones ignore their counts.
  const Case cases[] = {
      {record(BrowserDownloadStatus::downloading, 0, std::nullopt, 0), {}, "Downloading - 0%", "正在下载 - 0%"},
      {record(BrowserDownloadStatus::downloading, 3 << 20, 10 << 20, 0.3), {}, "3.0 MB / 10.0 MB", "3.0 MB / 10.0 MB"},
      {record(BrowserDownloadStatus::downloading, 1023, std::nullopt, 0.3),
       {},
       "Downloading - 1023 B",
       "正在下载 - 1023 B"},
      {record(BrowserDownloadStatus::paused, 1024, 2 * tera, 0.3),
       {},
       "Paused - 1.0 KB / 2048.0 GB",
       "已暂停 - 1.0 KB / 2048.0 GB"},
      {record(BrowserDownloadStatus::completed, 1, 0, 1), file, "Completed", "已完成"}, // 0: no size asked
      {record(BrowserDownloadStatus::completed, 1, std::nullopt, 1), file, "1.5 KB", "1.5 KB"},
      {record(BrowserDownloadStatus::completed, 1, std::nullopt, 1), missing, "Completed", "已完成"},
      {record(BrowserDownloadStatus::failed, 5, 10), {}, "Failed", "失败"},
      {record(BrowserDownloadStatus::cancelled, 5, 10), {}, "Cancelled", "已取消"},
      {record(BrowserDownloadStatus::fileRemoved, 5, 10), {}, "File removed", "文件已移除"},
  };
  for (const auto& c : cases) {
    // Counts the file size lookups of both languages together, anew for each case.
    int asked = 0;
    auto size = [&] {
      ++asked;
      return localFileSize(c.file);
    };
    EXPECT_EQ(swipedownloadrow::statusText(c.shown, size, "en"), c.english);
    EXPECT_EQ(swipedownloadrow::statusText(c.shown, size, "zh-Hans"), c.chinese);
    // A known total, even zero, must be enough without touching the disk. The two completed cases
    // without a total do need the lookup.
    if (c.shown.totalBytes) {
      EXPECT_EQ(asked, 0) << c.english;
    }
  }
  // The percentage follows the app language's own style, not the process locale.
  const auto french = swipedownloadrow::statusText(record(BrowserDownloadStatus::downloading, {}, {}, 0.42), {}, "fr");
  EXPECT_EQ(french, AppLanguage::localizedIn("fr", "collection.downloading") + " - " + percentText(0.42, "fr"));
  // French puts a space before the percent sign, so a plain "42%" would mean the language was
  // ignored.
  EXPECT_NE(percentText(0.42, "fr"), "42%");

  // The source line is the whole address, or the imported-file text.
  EXPECT_EQ(swipedownloadrow::sourceLine(record(BrowserDownloadStatus::failed), "en"),
            "https://media.example.org/m.mkv");
  // A file address as source stands for an imported file, and its path is not shown.
  EXPECT_EQ(swipedownloadrow::sourceLine(
                record(BrowserDownloadStatus::completed, 1, 1, 1, "a.txt", "file:///home/user/a.txt"), "zh-Hans"),
            "导入的文件");
}

} // namespace
