// The invisible probes behind the reader's page area, in real shown windows.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "reader/layout/ReaderReservedRegions.h"
#include "reader/layout/ReaderWindowSafeAreaReader.h"
#include "support/MainLoopWait.h"

namespace {

using namespace std::chrono_literals;
using reader::ReaderReservedRegionSnapshot;

// A shown window holding one probe; the probe fills it.
struct ProbeWindow {
  ProbeWindow(int width, int height) {
    window.set_default_size(width, height);
    window.present();
  }
  ~ProbeWindow() { window.destroy(); }
  Gtk::Window window;
};

TEST(ReservedRegionReader, ReportsBoundsOnlyOncePerChange) {
  std::vector<ReaderReservedRegionSnapshot> reports;
  auto* probe = Gtk::make_managed<reader::ReaderReservedRegionReader>(
      [&](const ReaderReservedRegionSnapshot& snapshot) { reports.push_back(snapshot); });
  ProbeWindow first(420, 300);
  first.window.set_child(*probe);
  TALVO_WAIT_UNTIL(reports.size() == 1);
  EXPECT_EQ(reports[0].boundsSize, (reader::ReaderSize{420, 300}));
  EXPECT_TRUE(reports[0].divisionRegions.empty());
  EXPECT_TRUE(reports[0].occlusionRegions.empty());
  EXPECT_FALSE(reports[0].keyboardFrame);

  // Layouts with the same bounds report nothing new.
  probe->queue_resize();
  probe->refreshSnapshot();
  testsupport::spinFor(200ms);
  EXPECT_EQ(reports.size(), 1u);

  first.window.set_default_size(500, 320);
  TALVO_WAIT_UNTIL(probe->get_width() == 500);
  TALVO_WAIT_UNTIL(reports.size() == 2);
  EXPECT_EQ(reports[1].boundsSize, (reader::ReaderSize{500, 320}));

  // Another window with the same size hears the values again.
  ProbeWindow second(500, 320);
  first.window.unset_child();
  auto* moved = Gtk::make_managed<reader::ReaderReservedRegionReader>(
      [&](const ReaderReservedRegionSnapshot& snapshot) { reports.push_back(snapshot); });
  second.window.set_child(*moved);
  TALVO_WAIT_UNTIL(reports.size() == 3);
  EXPECT_EQ(reports[2], reports[1]);

  // Once observing stops, nothing more is heard, also from a refresh already queued.
  moved->refreshSnapshot();
  moved->stopObserving();
  second.window.set_default_size(600, 330);
  testsupport::spinFor(300ms);
  EXPECT_EQ(reports.size(), 3u);
}

TEST(ReservedRegionReader, NewerSnapshotReplacesAPendingOne) {
  std::vector<ReaderReservedRegionSnapshot> reports;
  auto* probe = Gtk::make_managed<reader::ReaderReservedRegionReader>(
      [&](const ReaderReservedRegionSnapshot& snapshot) { reports.push_back(snapshot); });
  ProbeWindow shown(300, 200);
  shown.window.set_child(*probe);
  TALVO_WAIT_UNTIL(reports.size() == 1);
  // Two resizes before the main loop idles: only the second is heard.
  shown.window.set_default_size(310, 210);
  shown.window.set_default_size(320, 220);
  TALVO_WAIT_UNTIL(!reports.empty() && reports.back().boundsSize == (reader::ReaderSize{320, 220}));
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_NE(reports[i], reports[i - 1]);
}

TEST(WindowSafeAreaReader, ReportsZeroInsetsOncePerWindow) {
  std::vector<reader::ReaderEdgeInsets> reports;
  auto* probe = Gtk::make_managed<reader::ReaderWindowSafeAreaReader>(
      [&](const reader::ReaderEdgeInsets& insets) { reports.push_back(insets); });
  {
    ProbeWindow first(300, 200);
    first.window.set_child(*probe);
    TALVO_WAIT_UNTIL(reports.size() == 1);
    EXPECT_EQ(reports[0], reader::ReaderEdgeInsets{});
    first.window.set_default_size(340, 220);
    testsupport::spinFor(200ms);
    EXPECT_EQ(reports.size(), 1u);
    first.window.unset_child();
  }
  auto* again = Gtk::make_managed<reader::ReaderWindowSafeAreaReader>(
      [&](const reader::ReaderEdgeInsets& insets) { reports.push_back(insets); });
  ProbeWindow second(300, 200);
  second.window.set_child(*again);
  TALVO_WAIT_UNTIL(reports.size() == 2);

  // Right to left: leading is the right inset.
  EXPECT_EQ(reader::ReaderEdgeInsets::directional(1, 20, 3, 0, true), (reader::ReaderEdgeInsets{1, 0, 3, 20}));
  EXPECT_EQ(reader::ReaderEdgeInsets::directional(1, 20, 3, 0, false), (reader::ReaderEdgeInsets{1, 20, 3, 0}));
}

} // namespace
