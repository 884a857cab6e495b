/*
 * Turns browser sessions into snapshot text and back, then stores such texts per scene. The codec
 * tests damage a good document piece by piece to separate what makes decoding fail, what is
 * repaired, and what costs a tab just its history. The scene store tests treat snapshots as plain
 * strings and let two store objects share one file, with direct and background saves. A snapshot
 * saved in the background counts for readers at once, while reading the file itself first needs a
 * flush.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LedrumTestValues.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

using namespace ledrum;
using namespace ledrumtest;
using ostrel::BrowserSession;
using ostrel::BrowserTab;
using ostrel::TabPrivacy;

namespace {

// Tests address these tabs by position: 0 is "Home", 1 is the private tab with a URL and the
// selection, 2 is a standard tab with an empty title.
BrowserSession threeTabs() {
  BrowserSession session(BrowserTab(foundation::UUID(), "Home", std::nullopt, TabPrivacy::standard,
                                    foundation::Date(1700000000.1), foundation::Date(1700000100.7)));
  const auto second = session.addTab(TabPrivacy::privateBrowsing, "Private «ü»");
  session.updateTab(second, std::nullopt, url("https://example.org/a%20b?q=1#top"));
  session.addTab(TabPrivacy::standard, "");
  // The literal has more digits than a double can hold. The round trip must return the same
  // rounded double, so the text may not shorten it.
  session.selectTab(second, foundation::Date(1712345678.123456789));
  return session;
}

} // namespace

TEST(BrowserSessionSnapshotCodec, RoundTripKeepsTabsOrderFieldsAndSelection) {
  const auto session = threeTabs();
  const auto text = BrowserSessionSnapshotCodec::encode(session);
  ASSERT_TRUE(text);
  const auto decoded = BrowserSessionSnapshotCodec::decode(*text);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, session);
}

TEST(BrowserSessionSnapshotCodec, UnreadableTextIsAnErrorNotAnEmptySession) {
  const auto good = nlohmann::json::parse(BrowserSessionSnapshotCodec::encode(threeTabs()).value());
  // Changes a copy, so every case differs from a good document in one respect and none inherits
  // damage from the case before.
  const auto variant = [&](auto change) {
    auto copy = good;
    change(copy);
    return copy.dump();
  };
  struct Case {
    std::string name;
    std::string text;
    SnapshotError error;
  };
  // An unknown privacy word or a missing title in one tab fails the whole decode instead of being
  // filled with a default. A newer version has its own error, apart from damaged text.
  const std::vector<Case> cases{
      {"empty", "", SnapshotError::unreadable},
      {"not json", "{\"tabs\":[", SnapshotError::unreadable},
      {"not an object", "[1,2]", SnapshotError::unreadable},
      {"no version", variant([](auto& j) { j.erase("version"); }), SnapshotError::unreadable},
      {"newer version", variant([](auto& j) { j["version"] = 2; }), SnapshotError::unknownVersion},
      {"tabs missing", variant([](auto& j) { j.erase("tabs"); }), SnapshotError::unreadable},
      {"bad privacy", variant([](auto& j) { j["tabs"][1]["privacy"] = "Private"; }), SnapshotError::unreadable},
      {"bad id", variant([](auto& j) { j["tabs"][0]["id"] = "not-a-uuid"; }), SnapshotError::unreadable},
      {"time as text", variant([](auto& j) { j["tabs"][2]["createdAt"] = "yesterday"; }), SnapshotError::unreadable},
      {"title missing", variant([](auto& j) { j["tabs"][0].erase("title"); }), SnapshotError::unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = BrowserSessionSnapshotCodec::decode(c.text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error);
  }
}

TEST(BrowserSessionSnapshotCodec, DecodingRepairsLikeAnyRestore) {
  auto document = nlohmann::json::parse(BrowserSessionSnapshotCodec::encode(threeTabs()).value());
  document["tabs"].push_back(document["tabs"][0]); // a repeated identifier
  document["tabs"].back()["title"] = "duplicate";
  document["selectedTabID"] = foundation::UUID().uuidString(); // names no tab
  const auto decoded = BrowserSessionSnapshotCodec::decode(document.dump());
  ASSERT_TRUE(decoded);
  // Four entries carry three identifiers, so three tabs come back. The selection names none of
  // them and falls to the first.
  ASSERT_EQ(decoded->tabs().size(), 3u);
  EXPECT_EQ(decoded->selectedTabID(), decoded->tabs()[0].id);

  // An empty list is repaired with one new tab, whereas a document without the "tabs" key is an
  // error.
  document["tabs"] = nlohmann::json::array();
  const auto empty = BrowserSessionSnapshotCodec::decode(document.dump());
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->tabs().size(), 1u);
  EXPECT_EQ(empty->tabs()[0].title, "New Tab");
}

TEST(BrowserSessionSnapshotCodec, TabHistoriesTravelWithStandardTabsWithinTheirLimits) {
  const auto session = threeTabs();
  const auto& tabs = session.tabs();
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end: three binary bytes and the seven letters of "history" make 10.
  const std::string binary("\0\x01\xffhistory", 10);
  const std::string oversized(BrowserSessionSnapshotCodec::tabHistoryByteLimit + 1, 'x');

  const auto kept = BrowserSessionSnapshotCodec::decodeSnapshot(
      BrowserSessionSnapshotCodec::encode(session, {{tabs[0].id, binary}, {tabs[1].id, "private"}}).value());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->session, session);
  EXPECT_EQ(kept->histories, (TabHistories{{tabs[0].id, binary}})); // a private tab's history is never written

  // One byte over the limit drops that tab's history alone; the later tab still gets its own.
  const auto dropped = BrowserSessionSnapshotCodec::decodeSnapshot(
      BrowserSessionSnapshotCodec::encode(session, {{tabs[0].id, oversized}, {tabs[2].id, "third"}}).value());
  EXPECT_EQ(dropped->histories, (TabHistories{{tabs[2].id, "third"}}));

  // Once the kept histories reach the session's limit, later tabs go without.
  const std::string large(BrowserSessionSnapshotCodec::tabHistoryByteLimit, 'y');
  BrowserSession many(BrowserTab::fresh("", TabPrivacy::standard));
  TabHistories all;
  // The bound is inclusive, so one more tab gets a history than fits: if the session limit held
  // four of this size, five would be offered. The first tab of the session has none, which puts
  // the first history at index 1.
  for (std::size_t i = 0; i <= BrowserSessionSnapshotCodec::sessionHistoryByteLimit / large.size(); ++i)
    all.emplace(many.addTab(TabPrivacy::standard, ""), large);
  const auto capped =
      BrowserSessionSnapshotCodec::decodeSnapshot(BrowserSessionSnapshotCodec::encode(many, all).value());
  // A history of exactly the per-tab limit is accepted, and so are as many as fit into the session
  // limit.
  EXPECT_EQ(capped->histories.size(), BrowserSessionSnapshotCodec::sessionHistoryByteLimit / large.size());
  EXPECT_TRUE(capped->histories.contains(many.tabs()[1].id));

  // A damaged history costs the tab its history, never the tab or the session.
  auto document = nlohmann::json::parse(BrowserSessionSnapshotCodec::encode(session, {{tabs[0].id, binary}}).value());
  // Characters outside the base64 alphabet, a number where text belongs, and base64 one padding
  // sign short, with three characters instead of four.
  for (const auto& damaged : {nlohmann::json("@@@@"), nlohmann::json(7), nlohmann::json("QQ=")}) {
    document["tabs"][0]["history"] = damaged;
    const auto decoded = BrowserSessionSnapshotCodec::decodeSnapshot(document.dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->session, session);
    EXPECT_TRUE(decoded->histories.empty());
  }
}

TEST(BrowserSessionSnapshotCodec, TimesThatAreNotNumbersCannotBeEncoded) {
  BrowserSession session(BrowserTab(foundation::UUID(), "x", std::nullopt, TabPrivacy::standard,
                                    foundation::Date(std::numeric_limits<double>::quiet_NaN()), std::nullopt));
  // JSON has no form for NaN, so encoding reports an error rather than writing a text that could
  // not be read back.
  EXPECT_EQ(BrowserSessionSnapshotCodec::encode(session).error(), SnapshotError::encodingFailed);
}

TEST(BrowserSceneSessionStore, EachSceneKeepsItsOwnSnapshotAcrossWindows) {
  testsupport::TempTalvoHome home;
  BrowserSceneSessionStore windowA;
  BrowserSceneSessionStore windowB;
  EXPECT_EQ(windowA.loadSnapshot("scene-a"), std::nullopt);

  ASSERT_TRUE(windowA.saveSnapshot("snapshot A1", "scene-a"));
  ASSERT_TRUE(windowB.saveSnapshot("snapshot B1", "scene-b"));
  // A replaces its own scene after B has written to the same file. The save may touch scene-a
  // alone, or B's snapshot would be lost.
  ASSERT_TRUE(windowA.saveSnapshot("snapshot A2", "scene-a"));
  // An empty text (a session that failed to encode) does not wipe the stored one.
  ASSERT_TRUE(windowB.saveSnapshot("", "scene-b"));

  BrowserSceneSessionStore later;
  EXPECT_EQ(later.loadSnapshot("scene-a"), "snapshot A2");
  EXPECT_EQ(later.loadSnapshot("scene-b"), "snapshot B1");
  EXPECT_EQ(later.loadSnapshot("scene-c"), std::nullopt);
}

// A window's saves go to disk on a worker thread: every reader in the process
// sees them at once, and a later change made in place is never undone by them.
TEST(BrowserSceneSessionStore, BackgroundSavesCountAtOnceAndLandInOrder) {
  testsupport::TempTalvoHome home;
  BrowserSceneSessionStore windowA;
  BrowserSceneSessionStore windowB;
  ASSERT_TRUE(windowA.saveSnapshotInBackground("snapshot A1", "scene-a"));
  ASSERT_TRUE(windowB.saveSnapshotInBackground("snapshot B1", "scene-b"));
  ASSERT_TRUE(windowA.saveSnapshotInBackground("snapshot A2", "scene-a"));
  // B's snapshot may still be waiting for the worker when A removes it. The removal has to take
  // effect after that queued save, or the closed window's scene would return.
  ASSERT_TRUE(windowA.removeSnapshot("scene-b")); // window B closed for good
  // Nothing has been flushed here, so a new store must also see what is still queued.
  EXPECT_EQ(BrowserSceneSessionStore().loadSnapshot("scene-a"), "snapshot A2");
  EXPECT_EQ(BrowserSceneSessionStore().loadSnapshot("scene-b"), std::nullopt);

  ASSERT_TRUE(windowB.saveSnapshotInBackground("snapshot B2", "scene-b"));
  // The file is read directly next, past the stores, so the queued saves have to be on disk first.
  ledrum::detail::FileSlot::flushAll();
  const auto onDisk = runtime::readWholeFile(windowA.filePath(), 1 << 20);
  ASSERT_TRUE(onDisk);
  // Comparing parsed documents leaves spacing and key order out of it. Nested braces of
  // string-first pairs become JSON objects, so the expected value is one "snapshots" object with
  // two scenes.
  EXPECT_EQ(nlohmann::json::parse(*onDisk),
            (nlohmann::json{{"snapshots", {{"scene-a", "snapshot A2"}, {"scene-b", "snapshot B2"}}}}));
}

TEST(BrowserSceneSessionStore, DamagedFileIsSetAsideAndSavingStillWorks) {
  testsupport::TempFolder folder;
  BrowserSceneSessionStore store(folder.path());
  ASSERT_TRUE(runtime::writeFileAtomically(store.filePath(), R"({"snapshots":{"a":"kept","b":7}})"));

  // The first read meets the number under "b", moves the damaged file aside and keeps what it can
  // use.
  EXPECT_EQ(store.loadSnapshot("a"), "kept"); // the readable snapshot survives
  ASSERT_TRUE(store.lastIssue());
  ASSERT_TRUE(store.saveSnapshot("new", "c"));
  EXPECT_EQ(store.loadSnapshot("a"), "kept");
  EXPECT_EQ(store.loadSnapshot("c"), "new");
  // Still one copy: the later save and loads met readable content, so nothing more was moved
  // aside.
  EXPECT_EQ(setAsideFiles(folder.path()).size(), 1u);
}
