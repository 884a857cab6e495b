/*
 * Checks how the userscript state is loaded, saved and changed by installs. load reads one key of
 * the defaults, falls back to the built-in scripts when it finds nothing readable, and puts
 * unreadable data aside under a second key. install returns a changed state and leaves the one it
 * is called on alone, which lets the last test start several installs from the same state. The
 * storage tests work in temporary folders of their own, so no stored value passes from one to
 * another.
 */
#include <gtest/gtest.h>

#include <functional>

#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "UserScriptTestValues.h"
#include "userscripts/UserScriptState.h"

namespace {

UserScriptRecord script(const std::string& name, bool enabled = false) {
  // The name also gives the host, so "on" matches on.example. None of these scripts is therefore
  // confined to x.example or y.example, the sites used below.
  return userscripttest::scriptMatching(name, name + ".example", enabled);
}

using userscripttest::scope;

} // namespace

TEST(UserScriptState, NothingStoredGivesTheBuiltInScripts) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  const auto state = UserScriptState::load(defaults);
  ASSERT_EQ(state.scripts.size(), 3u);
  // Built-in scripts have ids made from their name key, not digests as parsed scripts do.
  EXPECT_EQ(state.scripts[0].id, "seed-script.seed.adCleaner.name");
  EXPECT_EQ(state.scripts[1].id, "seed-script.seed.originalImage.name");
  EXPECT_EQ(state.scripts[2].id, "seed-script.seed.reader.name");
  for (const auto& record : state.scripts) {
    EXPECT_FALSE(record.isEnabled);
    EXPECT_FALSE(record.code.empty());
    // A fixed date keeps two sets of seeds equal; the test for unreadable data compares them as
    // whole records.
    EXPECT_EQ(record.updatedAt, UserScriptRecord::distantPast());
  }
  EXPECT_TRUE(state.domainEnabledScriptIDs.empty());
  // Loading the built-ins does not write them to the defaults.
  EXPECT_FALSE(defaults.contains(UserScriptState::defaultsKey));
}

TEST(UserScriptState, SavedStateRoundTripsAndLeavesAbsentKeysOut) {
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults(folder.path() / "defaults.json");
  UserScriptState state;
  auto bare = script("bare", true);
  bare.scriptNamespace.reset();
  // 1234.5 has an exact binary form, so the date can be compared for equality after the trip
  // through JSON.
  bare.updatedAt = foundation::Date::sinceReferenceDate(1234.5);
  state.scripts = {bare};
  // An empty set must not be lost on saving: it means that everything is off on a.example, whereas
  // a site without an entry follows the global switches.
  state.domainEnabledScriptIDs = {{"a.example", {}}, {"b.example", {bare.id}}};
  state.save(defaults);

  const auto document = nlohmann::json::parse(defaults.dataValue(UserScriptState::defaultsKey).value());
  const auto& stored = document["scripts"][0];
  EXPECT_FALSE(stored.contains("namespace"));
  EXPECT_FALSE(stored.contains("homepageURL"));
  EXPECT_FALSE(stored.contains("updateURL"));
  EXPECT_EQ(stored["updatedAt"], 1234.5);
  EXPECT_EQ(stored["runAt"], "document-end");
  EXPECT_EQ(UserScriptState::load(defaults), state);
}

TEST(UserScriptState, UnreadableStoredStateIsKeptAsideAndTheBuiltInsReturn) {
  UserScriptState good;
  good.scripts = {script("one")};
  // Each variant below breaks one thing in this valid document, so a failure points to a single
  // cause.
  const auto valid = nlohmann::json::parse(good.encoded());
  auto missingDomains = valid;
  missingDomains.erase("domainEnabledScriptIDs");
  auto badRunAt = valid;
  badRunAt["scripts"][0]["runAt"] = "whenever";
  auto missingCode = valid;
  missingCode["scripts"][0].erase("code");

  // One bad part is enough to reject the whole state: broken JSON, a missing key, an unknown run
  // time, a script without code, or a value stored as a string instead of data.
  const std::vector<std::function<void(runtime::UserDefaults&)>> damage = {
      [](auto& d) { d.setData(UserScriptState::defaultsKey, "{not json"); },
      [&](auto& d) { d.setData(UserScriptState::defaultsKey, missingDomains.dump()); },
      [&](auto& d) { d.setData(UserScriptState::defaultsKey, badRunAt.dump()); },
      [&](auto& d) { d.setData(UserScriptState::defaultsKey, missingCode.dump()); },
      [](auto& d) { d.setString(UserScriptState::defaultsKey, "text, not data"); },
  };
  for (std::size_t i = 0; i < damage.size(); ++i) {
    testsupport::TempFolder folder;
    runtime::UserDefaults defaults(folder.path() / "defaults.json");
    damage[i](defaults);
    // Taken before load in its raw form, so that the string variant can be compared with its
    // backup as well.
    const auto stored = defaults.jsonValue(UserScriptState::defaultsKey);
    EXPECT_EQ(UserScriptState::load(defaults).scripts, UserScriptState::seedScripts()) << i;
    // Kept before any save replaces it, and a later save leaves the copy alone.
    EXPECT_EQ(defaults.jsonValue(UserScriptState::unreadableBackupKey), stored) << i;
    good.save(defaults);
    EXPECT_EQ(UserScriptState::load(defaults), good) << i;
    EXPECT_EQ(defaults.jsonValue(UserScriptState::unreadableBackupKey), stored) << i;
  }
}

TEST(UserScriptState, InstallingGloballyAndForASite) {
  UserScriptState state;
  const auto on = script("on", true);
  const auto off = script("off");
  state.scripts = {on, off};
  // An empty set of its own: every script is off on x.example.
  state.domainEnabledScriptIDs = {{"x.example", {}}};

  // A new script installed globally is on everywhere, also on sites with their own set.
  const auto added = script("new");
  // The record passed in is off; installing a new script switches it on.
  auto global = state.install(added, std::nullopt);
  EXPECT_EQ(global.scripts.front().id, added.id);
  EXPECT_TRUE(global.scripts.front().isEnabled);
  EXPECT_EQ(global.domainEnabledScriptIDs.at("x.example"), std::set<std::string>{added.id});

  // For a site it stays off globally; the site's set starts from what is on there now.
  auto site = state.install(added, scope("y.example"));
  EXPECT_FALSE(site.scripts.front().isEnabled);
  EXPECT_EQ(site.domainEnabledScriptIDs.at("y.example"), (std::set<std::string>{on.id, added.id}));
  // The set of another site is untouched by an install for y.example.
  EXPECT_EQ(site.domainEnabledScriptIDs.at("x.example"), std::set<std::string>{});

  // Reinstalling the same namespace and name keeps identity and switch and moves it first.
  auto again = script("off");
  // Id and switch differ from the installed record on purpose. The match is by namespace and name,
  // and both values of the installed record win, while the version comes from the new one.
  again.id = "other";
  again.isEnabled = true;
  again.version = "9";
  auto replaced = state.install(again, std::nullopt);
  ASSERT_EQ(replaced.scripts.size(), 2u);
  EXPECT_EQ(replaced.scripts.front().id, off.id);
  EXPECT_EQ(replaced.scripts.front().version, "9");
  EXPECT_FALSE(replaced.scripts.front().isEnabled);
  // Unlike a new script, a replaced one is not added to the sets of sites.
  EXPECT_EQ(replaced.domainEnabledScriptIDs.at("x.example"), std::set<std::string>{});

  // The starting state is unchanged after three installs. z.example has no set, so the global
  // switches decide there.
  EXPECT_EQ(state.enabledScriptIDs(scope("x.example")), std::set<std::string>{});
  EXPECT_EQ(state.enabledScriptIDs(scope("z.example")), std::set<std::string>{on.id});
}
