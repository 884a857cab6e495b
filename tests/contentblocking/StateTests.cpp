/*
 * Checks how the ad-block state is stored, loaded and repaired. Settings live as JSON in the
 * defaults store and the custom rules in a file beside it; load joins the two, adds missing
 * built-in lists and may turn the built-in rules on where nothing else would block. Most tests
 * save or plant a value, load it, often through a reopened store, and compare the result with the
 * raw stored data. Rules writes and store notices are shared by the whole process, so tests that
 * depend on them first flush writes or collect old notices.
 */
#include <gtest/gtest.h>

#include <functional>

#include "contentblocking/AdBlockCustomRulesFile.h"
#include "contentblocking/AdBlockRuleCache.h"
#include "contentblocking/AdBlockState.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/RefusingDisk.h"
#include "support/TempTalvoHome.h"

namespace {

// Gives each test its own home folder and store. The order of the members matters: file is built
// from home's path and defaults from file.
class StateStore : public ::testing::Test {
protected:
  testsupport::TempTalvoHome home;
  std::filesystem::path file = home.path() / "defaults.json";
  std::unique_ptr<runtime::UserDefaults> defaults = std::make_unique<runtime::UserDefaults>(file);

  void storeText(const std::string& json) { defaults->setData(AdBlockState::defaultsKey, json); }
  // A new store over the same file stands for the next start of the app.
  void reopen() { defaults = std::make_unique<runtime::UserDefaults>(file); }
};

std::vector<std::string> idsOf(const AdBlockState& state) {
  std::vector<std::string> ids;
  for (const auto& subscription : state.subscriptions) ids.push_back(subscription.id);
  return ids;
}

TEST_F(StateStore, FirstStartGivesTheDefaultAndWritesNothing) {
  const auto state = AdBlockState::load(*defaults);
  EXPECT_EQ(state, AdBlockState{});
  EXPECT_FALSE(state.isEnabled);
  EXPECT_FALSE(state.usesBuiltInRules);
  EXPECT_EQ(idsOf(state),
            (std::vector<std::string>{"easylist", "easylist-china", "omvik-annoyance", "easyprivacy", "anti-adblock"}));
  for (const auto& subscription : state.subscriptions) {
    EXPECT_TRUE(subscription.isBuiltIn);
    EXPECT_FALSE(subscription.isEnabled);
    EXPECT_TRUE(subscription.url.string().starts_with("https://"));
  }
  // Loading alone must not create the value, so a first start leaves no trace in the store.
  EXPECT_FALSE(defaults->contains(AdBlockState::defaultsKey));
}

TEST_F(StateStore, RoundTripsEveryField) {
  AdBlockState state;
  state.isEnabled = true;
  state.usesBuiltInRules = true;
  state.customRules = "||a.net^\n例子.com##.ad";
  state.subscriptions[0].isEnabled = true;
  state.subscriptions[0].ruleCount = 4;
  // Zero is a real time here and must not be taken for a list that was never updated, which is
  // stored without the field.
  state.subscriptions[0].lastUpdatedAt = 0.0;
  state.subscriptions[1].lastError = "offline";
  state.subscriptions[2].lastDownloadStatus = AdBlockSubscriptionDownloadStatus::cancelled;
  // The three sites cover three different meanings: an empty set turns every list off for the
  // site, no set follows the global lists, and a filled set names its own.
  state.domainSettings["a.com"] = {true, false, std::set<std::string>{}};
  state.domainSettings["b.com"] = {false, true, std::nullopt};
  state.domainSettings["c.com"] = {true, true, std::set<std::string>{"easylist"}};
  state.save(*defaults);
  reopen();
  EXPECT_EQ(AdBlockState::load(*defaults), state);

  const auto json = nlohmann::json::parse(*defaults->dataValue(AdBlockState::defaultsKey));
  // The difference has to survive in the JSON as well: the empty set is written as an empty array,
  // and a missing set leaves the key out.
  EXPECT_EQ(json["domainSettings"]["a.com"]["enabledSubscriptionIDs"], nlohmann::json::array());
  EXPECT_FALSE(json["domainSettings"]["b.com"].contains("enabledSubscriptionIDs"));
  EXPECT_EQ(json["subscriptions"][0]["lastUpdatedAt"], 0.0);
  EXPECT_FALSE(json["subscriptions"][0].contains("lastError"));
  EXPECT_EQ(json["subscriptions"][2]["lastDownloadStatus"], "cancelled");
}

TEST_F(StateStore, UnreadableValuesGiveTheDefaultButAreKept) {
  // Each broken value is the valid one with a single thing changed, so a failure points at that
  // field.
  const std::string valid = AdBlockState{}.encode();
  auto withField = [&](const char* pointer, nlohmann::json value) {
    auto json = nlohmann::json::parse(valid);
    json[nlohmann::json::json_pointer(pointer)] = std::move(value);
    return json.dump();
  };
  auto without = [&](const char* key) {
    auto json = nlohmann::json::parse(valid);
    json.erase(key);
    return json.dump();
  };
  const std::vector<std::string> unreadable = {
      "{\"isEnabled\":tru",   // cut short
      without("customRules"), // missing required key
      withField("/subscriptions/0/lastDownloadStatus", "failed"),
      withField("/subscriptions/0/ruleCount", 1.5),
      withField("/subscriptions/0/url", "not a url"),
      withField("/subscriptions/0/url", "relative/list.txt"),
      withField("/isEnabled", "true"),
      withField("/domainSettings", nlohmann::json::array()),
      std::string("\xff\xfe"),
  };
  for (const auto& bytes : unreadable) {
    storeText(bytes);
    // The backup of the case before is removed, so the backup found below can only come from this
    // load.
    defaults->remove(AdBlockState::unreadableBackupKey);
    EXPECT_EQ(AdBlockState::load(*defaults), AdBlockState{}) << bytes;
    EXPECT_EQ(defaults->dataValue(AdBlockState::unreadableBackupKey), bytes);
    EXPECT_EQ(defaults->dataValue(AdBlockState::defaultsKey), bytes); // not rewritten by the load
  }
}

TEST_F(StateStore, CustomRulesSurviveAnUnreadableValue) {
  // The value is treated as unreadable, as the backup key shows at the end, but its custom rules
  // can still be picked out. They are the user's own text, so they are kept while the rest goes
  // back to the default.
  storeText(R"({"isEnabled":true,"customRules":"||mine.net^","subscriptions":[]})");
  const auto state = AdBlockState::load(*defaults);
  EXPECT_EQ(state.customRules, "||mine.net^");
  EXPECT_EQ(state.subscriptions, AdBlockSubscription::builtIns());
  state.save(*defaults);
  reopen();
  EXPECT_EQ(AdBlockState::load(*defaults).customRules, "||mine.net^");
  EXPECT_TRUE(defaults->contains(AdBlockState::unreadableBackupKey));
}

TEST_F(StateStore, CustomRulesAreKeptInAFileOfTheirOwn) {
  const auto rulesFile = AdBlockCustomRulesFile::beside(*defaults);
  // A value stored before the rules were kept apart still gives its rules.
  AdBlockState older;
  older.isEnabled = true;
  older.customRules = "||older.net^";
  storeText(older.encode());
  EXPECT_EQ(AdBlockState::load(*defaults).customRules, "||older.net^");

  AdBlockState state = older;
  state.customRules = "||mine.net^\n例子.com##.ad";
  state.save(*defaults);
  // The file is read straight after save without a flush, so save must have the rules on disk by
  // the time it returns.
  EXPECT_EQ(runtime::readWholeFile(rulesFile), state.customRules);
  // The settings value keeps an empty customRules field. The rules text is in the file alone, so
  // the two can't disagree.
  EXPECT_EQ(AdBlockState::decode(*defaults->dataValue(AdBlockState::defaultsKey))->customRules, "");
  reopen();
  EXPECT_EQ(AdBlockState::load(*defaults), state);

  // A switch saves the settings alone; the rules stay as they were.
  state.isEnabled = false;
  state.saveSettings(*defaults);
  reopen();
  EXPECT_EQ(AdBlockState::load(*defaults), state);
  // A Save writes the rules alone, and the next load reads them even before they reach the disk.
  state.customRules = "||newer.net^";
  state.saveCustomRules(*defaults);
  EXPECT_EQ(AdBlockState::load(*defaults).customRules, "||newer.net^");

  // No settings value: the default settings, with the rules of the file beside them.
  defaults->remove(AdBlockState::defaultsKey);
  AdBlockState rulesAlone;
  rulesAlone.customRules = "||newer.net^";
  EXPECT_EQ(AdBlockState::load(*defaults), rulesAlone);
  // saveCustomRules may still be writing. The write is finished here, before the temporary home is
  // removed.
  AdBlockCustomRulesFile::flush();
}

// The rules file is read as a write would replace it: through a link, with or
// without a settings value. One that is there but cannot be read is said so and
// never written over, whatever else is saved.
TEST_F(StateStore, ALinkedRulesFileIsReadThroughTheLinkOrLeftAlone) {
  const auto rulesFile = AdBlockCustomRulesFile::beside(*defaults);
  const auto elsewhere = home.path() / "dotfiles";
  std::filesystem::create_directories(elsewhere);
  const std::string lines = "||mine.net^\n##.banner\n";
  struct Case {
    const char* name;
    bool withSettings;
    std::function<void()> place; // what the link leads to
    std::optional<runtime::FileError> unreadable;
  };
  // remove takes away the link and not what it leads to. It has to come first, because
  // create_symlink fails when the path already exists.
  const auto linkTo = [&](const std::filesystem::path& target) {
    std::filesystem::remove(rulesFile);
    std::filesystem::create_symlink(target, rulesFile);
  };
  const auto linkedLines = [&] {
    ASSERT_TRUE(runtime::writeFileAtomically(elsewhere / "rules.txt", lines));
    linkTo(elsewhere / "rules.txt");
  };
  // Sparse: its size alone refuses it.
  const auto linkedHugeFile = [&] {
    ASSERT_TRUE(runtime::writeFileAtomically(elsewhere / "huge.txt", lines));
    std::filesystem::resize_file(elsewhere / "huge.txt", AdBlockCustomRulesFile::maximumBytes + 1);
    linkTo(elsewhere / "huge.txt");
  };
  const auto linkedFolder = [&] {
    std::filesystem::create_directories(elsewhere / "folder");
    linkTo(elsewhere / "folder");
  };
  const Case cases[] = {
      {"lines, no settings yet", false, linkedLines, std::nullopt},
      {"lines, with settings", true, linkedLines, std::nullopt},
      {"a file over the size limit", false, linkedHugeFile, runtime::FileError::tooLarge},
      {"a folder", true, linkedFolder, runtime::FileError::notRegular},
  };
  // The last check compares the whole list of notices, so those left by earlier tests are
  // collected first.
  ASSERT_TRUE(testsupport::runQueuedWork());
  (void)runtime::takeStoreNotices();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // A write still waiting from the case before could otherwise land on the new link's target.
    AdBlockCustomRulesFile::flush();
    defaults->remove(AdBlockState::defaultsKey);
    if (each.withSettings) storeText(AdBlockState{}.encode(""));
    each.place();
    const auto target = std::filesystem::canonical(rulesFile);
    // A folder has no file size, so 0 stands in for it and the size is compared only for regular
    // files.
    const auto before = std::filesystem::is_regular_file(target) ? std::filesystem::file_size(target) : 0;
    auto state = AdBlockState::load(*defaults);
    EXPECT_EQ(state.customRulesUnreadable, each.unreadable);
    if (each.unreadable) {
      EXPECT_EQ(state.customRules, "");
      // A switch saves everything; the file it could not read stays as it was.
      state.isEnabled = true;
      // Different rules are set on purpose: if save wrote them, the size of the target would
      // change or the link would be replaced.
      state.customRules = "||other.net^";
      state.save(*defaults);
      EXPECT_TRUE(std::filesystem::is_symlink(rulesFile));
      EXPECT_EQ(std::filesystem::canonical(rulesFile), target);
      if (std::filesystem::is_regular_file(target)) {
        EXPECT_EQ(std::filesystem::file_size(target), before);
      }
      continue;
    }
    EXPECT_EQ(state.customRules, lines);
    state.customRules += "||added.net^";
    state.save(*defaults);
    EXPECT_TRUE(std::filesystem::is_symlink(rulesFile)) << "the link stays";
    // The new text is in the link's target, so the write followed the link.
    EXPECT_EQ(runtime::readWholeFile(elsewhere / "rules.txt"), lines + "||added.net^");
  }
  AdBlockCustomRulesFile::flush();
  // Told once: the first file that could not be read.
  ASSERT_TRUE(testsupport::runQueuedWork());
  EXPECT_EQ(runtime::takeStoreNotices(), (std::vector{runtime::StoreNotice{runtime::StoreNotice::Kind::unreadable,
                                                                           runtime::StoredData::customRules,
                                                                           runtime::FileError::tooLarge,
                                                                           {}}}));
}

TEST_F(StateStore, OptionalNullIsAbsent) {
  auto json = nlohmann::json::parse(AdBlockState{}.encode());
  // A null must load like a missing field, so the result equals the plain default.
  json["subscriptions"][0]["lastError"] = nullptr;
  json["subscriptions"][0]["lastUpdatedAt"] = nullptr;
  storeText(json.dump());
  EXPECT_EQ(AdBlockState::load(*defaults), AdBlockState{});
}

TEST_F(StateStore, MergesMissingBuiltInsAndKeepsStoredOnes) {
  AdBlockState stored;
  // The second and fifth built-in lists are left out. The stored lists keep their places, the
  // custom one included, and the missing two are added at the end in their usual order.
  stored.subscriptions = {AdBlockSubscription::builtIns()[0], AdBlockSubscription::builtIns()[2],
                          AdBlockSubscription::builtIns()[3]};
  // A stored built-in list is recognised by its ID, so its changed address is kept and no second
  // easylist is added.
  stored.subscriptions[0].url = *foundation::URL::parse("https://mirror.example/list.txt");
  stored.subscriptions[0].isBuiltIn = false;
  AdBlockSubscription custom;
  custom.id = "0b9c";
  custom.name = "Mine";
  custom.url = *foundation::URL::parse("https://lists.example/mine.txt");
  stored.subscriptions.push_back(custom);
  stored.save(*defaults);
  const auto loaded = AdBlockState::load(*defaults);
  EXPECT_EQ(idsOf(loaded), (std::vector<std::string>{"easylist", "omvik-annoyance", "easyprivacy", "0b9c",
                                                     "easylist-china", "anti-adblock"}));
  EXPECT_EQ(loaded.subscriptions[0].url.string(), "https://mirror.example/list.txt");
  // Nothing reconciled, so the merged list is not written yet.
  EXPECT_EQ(AdBlockState::decode(*defaults->dataValue(AdBlockState::defaultsKey))->subscriptions.size(), 4u);
}

TEST_F(StateStore, FallbackTurnsBuiltInRulesOnWhereNothingElseBlocks) {
  AdBlockState state;
  state.isEnabled = true;
  // The result says whether anything changed. The second call finds the built-in rules already on
  // and returns false, so a caller can save only when needed.
  EXPECT_TRUE(state.reconcileSubscriptionCaches());
  EXPECT_TRUE(state.usesBuiltInRules);
  EXPECT_FALSE(state.reconcileSubscriptionCaches());

  AdBlockState cachedList;
  cachedList.isEnabled = true;
  cachedList.subscriptions[0].isEnabled = true;
  // An enabled list counts as blocking once its rules are in the cache, so the built-in rules stay
  // off.
  ASSERT_TRUE(AdBlockRuleCache::storeRules("||a.net^", "easylist"));
  EXPECT_FALSE(cachedList.reconcileSubscriptionCaches());
  AdBlockRuleCache::removeRules("easylist");

  AdBlockState custom;
  custom.isEnabled = true;
  custom.customRules = "||example.com^";
  EXPECT_FALSE(custom.reconcileSubscriptionCaches());
  // A text with only a comment blocks nothing and so doesn't hold back the fallback.
  custom.customRules = "! only a comment";
  EXPECT_TRUE(custom.reconcileSubscriptionCaches());
}

TEST_F(StateStore, FallbackPerDomainAndLoadSavesIt) {
  AdBlockState state;
  // The site has easylist on but no cached rules for it, so its built-in rules are turned on while
  // its choice of lists stays. The other site has blocking off and is left as it is.
  state.domainSettings["a.com"] = {true, false, std::set<std::string>{"easylist"}};
  state.domainSettings["off.com"] = {false, false, std::set<std::string>{}};
  state.save(*defaults);
  const auto loaded = AdBlockState::load(*defaults);
  EXPECT_TRUE(loaded.domainSettings.at("a.com").usesBuiltInRules);
  EXPECT_EQ(loaded.domainSettings.at("a.com").enabledSubscriptionIDs, std::set<std::string>{"easylist"});
  EXPECT_EQ(loaded.domainSettings.at("off.com"), (AdBlockDomainSettings{false, false, std::set<std::string>{}}));
  EXPECT_FALSE(loaded.usesBuiltInRules); // blocking is off globally
  // Here the fallback changed the state, so load has written it back, unlike a load that only adds
  // missing built-in lists.
  EXPECT_EQ(AdBlockState::decode(*defaults->dataValue(AdBlockState::defaultsKey)), loaded);
}

} // namespace

TEST(CustomRulesRefused, RulesTheDiskRefusedAreToldStillReadAndWrittenAtTheLastTry) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  const auto rulesFile = disk.path() / AdBlockCustomRulesFile::fileName;
  ASSERT_TRUE(testsupport::runQueuedWork());
  (void)runtime::takeStoreNotices();
  disk.fill();
  AdBlockCustomRulesFile::write(rulesFile, "||refused.net^");
  // The write runs apart from the caller, so it is waited for here. It fails on the full disk, and
  // the read that follows gets the text kept in memory.
  AdBlockCustomRulesFile::flush();
  EXPECT_EQ(AdBlockCustomRulesFile::read(rulesFile), "||refused.net^") << "the rules stay for this run";
  ASSERT_TRUE(testsupport::runQueuedWork());
  EXPECT_EQ(
      runtime::takeStoreNotices(),
      (std::vector{runtime::StoreNotice{
          runtime::StoreNotice::Kind::notSaved, runtime::StoredData::customRules, runtime::FileError::diskFull, {}}}));
  disk.giveSpaceBack();
  // The retry returns the stores that still fail, so an empty result means the kept rules reached
  // the disk, as the file confirms.
  EXPECT_TRUE(runtime::retryUnsavedStores().empty());
  EXPECT_EQ(runtime::readWholeFile(rulesFile), "||refused.net^");
  EXPECT_FALSE(runtime::isStoreFailing(runtime::StoredData::customRules)) << "nothing left failing";
}
