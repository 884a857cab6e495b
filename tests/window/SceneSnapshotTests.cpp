/*
 * Checks how a window's tab session is restored and saved under its scene identifier. A keeper
 * first hands the stored text to a restore callback, and only then does it accept saves, which go
 * both to the scene store and to one shared entry in the user defaults. That shared entry is the
 * fallback for a window without a snapshot of its own, provided it is alone. Text that cannot be
 * decoded is moved to a side file before new saves replace it.
 */
#include "window/SceneSnapshotKeeper.h"

#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"

#include <gtest/gtest.h>

namespace {

// A session starts with one tab, so the loop adds count - 1 more: 3 gives one plus two. The tab
// count is what tells the snapshots apart.
std::string snapshotWithTabs(int count) {
  ostrel::BrowserSession session(ostrel::BrowserTab::fresh("", ostrel::TabPrivacy::standard));
  for (int i = 1; i < count; ++i) session.addTab(ostrel::TabPrivacy::standard, "");
  return ledrum::BrowserSessionSnapshotCodec::encode(session).value();
}

struct SceneSnapshotTest : ::testing::Test {
  std::filesystem::path defaultsFile = runtime::AppFolders::config() / "scene-test-defaults.json";
  std::unique_ptr<runtime::UserDefaults> defaults = std::make_unique<runtime::UserDefaults>(defaultsFile);
  ledrum::BrowserSceneSessionStore store;
  std::vector<std::string> restoredTexts;
  // Collects each text handed over, so a test sees both how often a restore ran and with what.
  std::function<void(std::string_view)> restore = [this](std::string_view text) { restoredTexts.emplace_back(text); };

  // Each call makes a keeper for another window over the same store and defaults.
  SceneSnapshotKeeper keeper() { return SceneSnapshotKeeper(store, *defaults); }
};

} // namespace

TEST_F(SceneSnapshotTest, RestoresOnceAndSavesOnlyAfterwards) {
  const auto two = snapshotWithTabs(2);
  store.saveSnapshot(two, "A").value();
  auto window = keeper();
  window.save(snapshotWithTabs(5));  // before the restore: dropped
  EXPECT_EQ(store.loadSnapshot("A"), two);
  ASSERT_TRUE(window.restoreIfNeeded("A", 1, restore));
  EXPECT_FALSE(window.restoreIfNeeded("A", 1, restore));
  ASSERT_EQ(restoredTexts.size(), 1u);
  EXPECT_EQ(ledrum::BrowserSessionSnapshotCodec::decode(restoredTexts[0])->tabs().size(), 2u);

  const auto three = snapshotWithTabs(3);
  window.save(three);
  EXPECT_EQ(store.loadSnapshot("A"), three);
  EXPECT_EQ(defaults->stringValue(SceneSnapshotKeeper::regularSessionKey), three);

  // An empty text (encoding failed) replaces nothing.
  window.save("");
  EXPECT_EQ(store.loadSnapshot("A"), three);
  EXPECT_EQ(defaults->stringValue(SceneSnapshotKeeper::regularSessionKey), three);
}

TEST_F(SceneSnapshotTest, FallbackTextOnlyForAWindowAlone) {
  const auto four = snapshotWithTabs(4);
  defaults->setString(SceneSnapshotKeeper::regularSessionKey, four);
  auto alone = keeper();
  alone.restoreIfNeeded("new-1", 1, restore);
  auto beside = keeper();
  // The 2 says that another window is open. The callback still runs, but with an empty text, so
  // the four tabs are not opened twice.
  beside.restoreIfNeeded("new-2", 2, restore);
  ASSERT_EQ(restoredTexts.size(), 2u);
  EXPECT_EQ(restoredTexts[0], four);
  EXPECT_EQ(restoredTexts[1], "");
}

TEST_F(SceneSnapshotTest, UndecodableStoredTextIsKeptAside) {
  const std::string damaged = R"({"version":1,"tabs":"not a list"})";
  store.saveSnapshot(damaged, "B").value();
  auto window = keeper();
  window.restoreIfNeeded("B", 1, restore);
  ASSERT_TRUE(window.setAsidePath());
  EXPECT_EQ(runtime::readWholeFile(*window.setAsidePath(), 1 << 20).value(), damaged);
  // Setting the damaged text aside must not block the scene: the next save is stored under the
  // same identifier.
  const auto one = snapshotWithTabs(1);
  window.save(one);
  EXPECT_EQ(store.loadSnapshot("B"), one);
}

TEST_F(SceneSnapshotTest, OddSceneIdentifierNeverLeavesTheStoreFolder) {
  // The identifier looks like a path that climbs two folders up. The side file must still land
  // next to the store's own file.
  store.saveSnapshot("garbage", "../../escape").value();
  auto window = keeper();
  window.restoreIfNeeded("../../escape", 1, restore);
  ASSERT_TRUE(window.setAsidePath());
  EXPECT_EQ(window.setAsidePath()->parent_path(), store.filePath().parent_path());
}
