// The arithmetic of full-page captures and which temporary files are ours.
#include "export/FullPageScreenshotPlan.h"
#include "export/ScreenshotFiles.h"

#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

struct Pass {
  double y;
  double top;
  double height;
};

// Runs the plan against a page that scrolls to min(target, maxOffset) — or
// nowhere — and returns the passes, or none when the limit was reached.
std::optional<std::vector<Pass>> simulate(const FullPageScreenshotPlan& plan, bool scrolls) {
  std::vector<Pass> passes;
  double target = 0, covered = 0;
  while (static_cast<int>(passes.size()) < plan.passLimit()) {
    const double y = scrolls ? std::min(target, plan.maxOffset()) : 0;
    const auto slice = plan.slice(target, y, covered);
    if (slice.height <= 0) return std::nullopt;
    passes.push_back({y, slice.top, slice.height});
    if (slice.isLast) return passes;
    const auto next = plan.advance(slice, y, covered);
    covered = next.coveredBottom;
    if (!next.targetY) return passes;
    target = *next.targetY;
  }
  return std::nullopt;
}

} // namespace

TEST(FullPageScreenshotPlan, PagesAreCoveredOnceAtOnePixelPerPointUpToTheHeightLimit) {
  // Shorter than the view: one snapshot, the whole view.
  const FullPageScreenshotPlan shortPage{1000, 800, 600};
  const auto one = simulate(shortPage, true);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(shortPage.outputHeight(), 800);
  EXPECT_EQ((*one)[0].height, 800);

  // 3000 in 800: positions 0, 533⅓, 1066⅔, 1600, 2133⅓, 2200; the last keeps 2666⅔ to 3000.
  const FullPageScreenshotPlan longPage{1000, 800, 3000};
  const auto six = simulate(longPage, true);
  ASSERT_TRUE(six);
  const std::vector<double> positions{0, 1600.0 / 3, 3200.0 / 3, 1600, 6400.0 / 3, 2200};
  ASSERT_EQ(six->size(), positions.size());
  double covered = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    EXPECT_NEAR((*six)[i].y, positions[i], 1e-9) << i;
    EXPECT_NEAR((*six)[i].top, covered, 1e-9) << "slices meet without gaps, pass " << i;
    covered = (*six)[i].top + (*six)[i].height;
  }
  EXPECT_NEAR(covered, 3000, 1e-9);
  EXPECT_EQ(longPage.outputHeight(), 3000);
  EXPECT_EQ(longPage.outputWidth(), 1000);

  // Twice the limit: half size in both directions.
  const FullPageScreenshotPlan tallPage{800, 800, 32768};
  EXPECT_EQ(tallPage.scale(), 0.5);
  EXPECT_EQ(tallPage.outputHeight(), 16384);
  EXPECT_EQ(tallPage.outputWidth(), 400);
  EXPECT_TRUE(simulate(tallPage, true));
}

TEST(FullPageScreenshotPlan, APageThatDoesNotScrollEndsWithinThePassLimit) {
  const FullPageScreenshotPlan stuck{1000, 800, 3000};
  EXPECT_EQ(stuck.passLimit(), 8);
  EXPECT_FALSE(simulate(stuck, false)) << "the limit stops it instead of covering a point per pass";
  // A position above the top counts as the top.
  const auto slice = stuck.slice(0, -40, 0);
  EXPECT_EQ(slice.top, 0);
}

TEST(ScreenshotFiles, OnlyOurOwnOldFilesGo) {
  const std::vector<std::pair<std::string, bool>> names{
      {"Talvo-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.png", true},
      {"Talvo-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.pdf", true},
      {"Talvo-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d.png", false},
      {"Talvo-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.jpg", false},
      {"Talvo-notes.png", false},
      {"Talvo-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", true},
      {"Talvo-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4", false},
      {"Other-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.png", false},
  };
  for (const auto& [name, ours] : names) EXPECT_EQ(ScreenshotFiles::isOurs(name), ours) << name;

  testsupport::TempFolder folder;
  const auto old = folder.write("Talvo-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.png", "png");
  const auto recent = folder.write("Talvo-1A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.pdf", "pdf");
  const auto foreign = folder.write("Talvo-notes.png", "mine");
  const auto oldFolder = folder.write("Talvo-2A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D/Page 2026-01-02 03.04.05.png", "png");
  std::filesystem::last_write_time(oldFolder.parent_path(),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  const auto twoDaysAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(old, twoDaysAgo);
  std::filesystem::last_write_time(foreign, twoDaysAgo);

  EXPECT_EQ(ScreenshotFiles::removeStale(folder.path(), foundation::Date::now()), 2);
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_FALSE(std::filesystem::exists(oldFolder.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(recent));
  EXPECT_TRUE(std::filesystem::exists(foreign));
}

// Each capture is a temporary copy of this run's: the run's folder stays while
// its program lives, goes as it quits, and one that a killed run left goes at
// the next start, however recent.
TEST(ScreenshotFiles, ARunsCopiesGoWhenItQuitsOrAtTheNextStart) {
  const auto made = ScreenshotFiles::temporaryFile("Quarterly report", "png");
  const auto second = ScreenshotFiles::temporaryFile("Quarterly report", "png");
  ASSERT_FALSE(made.empty());
  const auto run = made.parent_path().parent_path();
  EXPECT_TRUE(ScreenshotFiles::isOurs(run.filename().string())) << made;
  EXPECT_EQ(second.parent_path().parent_path(), run);
  EXPECT_NE(second.parent_path(), made.parent_path()) << "two captures of one second keep both names";
  EXPECT_TRUE(made.filename().string().starts_with("Quarterly report ")) << made;
  EXPECT_TRUE(std::filesystem::is_directory(made.parent_path()));

  // Another run's start leaves a living run's folder alone.
  (void)ScreenshotFiles::removeStale(run.parent_path(), foundation::Date::now());
  EXPECT_TRUE(std::filesystem::exists(run));

  ScreenshotFiles::removeOwn();
  EXPECT_FALSE(std::filesystem::exists(run));

  // What a killed run left: its folder, with a lock nobody holds any more.
  testsupport::TempFolder folder;
  const auto left = folder.write("Talvo-3A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D/1/Page 2026-01-02 03.04.05.png", "png");
  folder.write("Talvo-3A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D/.lock", "");
  EXPECT_EQ(ScreenshotFiles::removeStale(folder.path(), foundation::Date::now()), 1);
  EXPECT_FALSE(std::filesystem::exists(left.parent_path().parent_path()));
}

// A capture's file is named after its page and the time, with nothing in the
// title that would make another path or a hidden file.
TEST(ScreenshotFiles, NamesReadAsThePageTitleAndTheTime) {
  GDateTime* local = g_date_time_new_local(2026, 12, 15, 7, 5, 9);
  const foundation::Date at(static_cast<double>(g_date_time_to_unix(local)));
  g_date_time_unref(local);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Example Domain", "Example Domain 2026-12-15 07.05.09.png"},
      {"a/b\\c", "a b c 2026-12-15 07.05.09.png"},
      {"  ..hidden\ttitle\n ", "hidden title 2026-12-15 07.05.09.png"},
      {"", "Screenshot 2026-12-15 07.05.09.png"},
      {"///", "Screenshot 2026-12-15 07.05.09.png"},
      {"新闻 首页", "新闻 首页 2026-12-15 07.05.09.png"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(ScreenshotFiles::readableName(title, at, "png"), name) << title;
  const auto longName = ScreenshotFiles::readableName(std::string(100, 'x') + std::string(100, '\xC3'), at, "pdf");
  EXPECT_LE(longName.size(), ScreenshotFiles::maxTitleBytes + std::string(" 2026-12-15 07.05.09.pdf").size());
  EXPECT_TRUE(g_utf8_validate(longName.c_str(), -1, nullptr));
}
