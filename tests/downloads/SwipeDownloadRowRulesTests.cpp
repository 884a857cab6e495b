// The swipe download row's rules as tables: badges, byte texts in any process
// locale, and the swipe, tap and long-press decisions.
#include <gtest/gtest.h>

#include <clocale>

#include "downloads/views/SwipeDownloadRowRules.h"

namespace {

using Rules = SwipeDownloadRowRules;

TEST(SwipeDownloadRow, FileBadges) {
  const std::pair<const char*, SwipeDownloadBadge> cases[] = {
      {"photo.PNG", {true, ""}},         {"photo.jpeg", {true, ""}},
      {"image.webp", {true, ""}},        {"anim.gif", {true, ""}},
      {"archive.tar.gz", {false, "GZ"}}, {"README", {false, "REA"}},
      {"...", {false, "FILE"}},          {"", {false, "FILE"}},
      {"report.pdf.", {false, "PDF"}},   {"notes.\u00e9t\u00e9s", {false, "\u00c9T\u00c9"}},
  };
  for (const auto& [name, badge] : cases) EXPECT_EQ(Rules::fileBadge(name), badge) << name;
}

TEST(SwipeDownloadRow, ByteTextsIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string restore = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a comma locale where the system has it
  const std::pair<std::optional<std::int64_t>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {0, std::nullopt},
      {-5, std::nullopt},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1'048'576, "1.0 MB"},
      {5LL * 1024 * 1024 * 1024 * 1024, "5120.0 GB"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(Rules::byteCountText(count), text) << count.value_or(-1);
  std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(SwipeDownloadRow, SwipesOpenPastHalfTheRevealedWidth) {
  struct Case {
    double settled;
    double dx, dy;
    double during;
    double after;
  };
  const Case cases[] = {
      {0, 40, 0, 0, 0},           // to the right: does not move
      {0, -54, 0, -54, 0},        // exactly half: stays closed
      {0, -55, 0, -55, -108},     // a little more: opens fully
      {0, -300, 0, -108, -108},   // never past the revealed width
      {-108, 30, 30, -108, -108}, // diagonal: no movement, stays open
      {-108, 60, 5, -48, 0},      // back past half: closes
  };
  for (const auto& c : cases) {
    SwipeDownloadRowOffsets row{108, c.settled, 0};
    row.dragChanged(c.dx, c.dy);
    EXPECT_DOUBLE_EQ(row.currentOffset(), c.during) << c.dx << "," << c.dy;
    row.dragEnded(c.dx, c.dy);
    EXPECT_DOUBLE_EQ(row.currentOffset(), c.after) << c.dx << "," << c.dy;
    EXPECT_DOUBLE_EQ(row.dragOffset, 0);
  }
  EXPECT_FALSE(SwipeDownloadRowOffsets::isDrag(8, 8));
  EXPECT_TRUE(SwipeDownloadRowOffsets::isDrag(12, 0));
}

TEST(SwipeDownloadRow, TapsOpenAClosedRowAndCloseAnOpenOne) {
  SwipeDownloadRowOffsets row{108, -108, 0};
  EXPECT_FALSE(row.tap());
  EXPECT_DOUBLE_EQ(row.currentOffset(), 0);
  EXPECT_TRUE(row.tap());
  EXPECT_TRUE(Rules::isLongPress(0.5, 10));
  EXPECT_FALSE(Rules::isLongPress(0.49, 0));
  EXPECT_FALSE(Rules::isLongPress(2, 10.5));
}

} // namespace
