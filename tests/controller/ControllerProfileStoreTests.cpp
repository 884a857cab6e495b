#include <gtest/gtest.h>

#include <sys/stat.h>

#include "controller/ControllerProfileStore.h"
#include "foundation/JsonCoding.h"
#include "runtime/AppFolders.h"
#include "support/TempTalvoHome.h"

namespace {

namespace fs = std::filesystem;
using foundation::UUID;
using Error = ControllerProfileError;

ControllerProfile userProfile(std::string name, ControllerProfileScope scope = ControllerProfileScope::browser) {
  auto profile = isEmulatorScope(scope) ? ControllerProfile::defaultEmulatorProfile(scope)
                                        : ControllerProfile::builtInDefaults().front();
  profile.id = UUID::random();
  profile.name = std::move(name);
  return profile;
}

std::string snapshotText(const std::vector<foundation::Json>& profiles, std::int64_t version = 1) {
  foundation::Json snapshot = foundation::Json::object();
  snapshot["schemaVersion"] = version;
  snapshot["profiles"] = profiles;
  return foundation::jsonText(snapshot);
}

foundation::Json json(const ControllerProfile& profile) { return foundation::encodeToJson(profile).value(); }

std::vector<std::string> names(const std::vector<ControllerProfile>& profiles) {
  std::vector<std::string> result;
  for (const auto& p : profiles) result.push_back(p.name);
  return result;
}

class StoreTest : public testing::Test {
protected:
  testsupport::TempFolder folder;
  fs::path directory() const { return folder.path() / "VirtualController"; }
  fs::path file() const { return directory() / "profiles-v1.json"; }
  void writeFile(const std::string& bytes) const {
    fs::create_directories(directory());
    folder.write("VirtualController/profiles-v1.json", bytes);
  }
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> found;
    if (!fs::exists(directory())) return found;
    for (const auto& entry : fs::directory_iterator(directory()))
      if (entry.path().filename().string().find(".unreadable-") != std::string::npos) found.push_back(entry.path());
    return found;
  }
  const std::vector<ControllerProfile>& builtIns() const { return ControllerProfile::builtInDefaults(); }
};

TEST(ControllerProfileStoreFolder, DefaultsToTheApplicationSupportFolder) {
  testsupport::TempTalvoHome home;
  ControllerProfileStore store;
  EXPECT_EQ(store.fileURL(), runtime::AppFolders::data() / "VirtualController" / "profiles-v1.json");
  ASSERT_TRUE(store.save(userProfile("Mine"), false));
  EXPECT_TRUE(fs::exists(store.fileURL()));
}

TEST_F(StoreTest, WithoutAFileLoadingKeepsTheBuiltIns) {
  ControllerProfileStore store(directory());
  EXPECT_EQ(store.normalProfiles(), builtIns());
  ASSERT_TRUE(store.loadNormalProfiles());
  EXPECT_EQ(store.normalProfiles(), builtIns());
  EXPECT_EQ(store.lastLoadError(), std::nullopt);
  EXPECT_FALSE(fs::exists(directory()));
}

TEST_F(StoreTest, SavedProfilesReadBackInOrderWithSortedKeys) {
  ControllerProfileStore store(directory());
  auto first = userProfile("First");
  first.matchRule = ControllerMatchRule{"https://game.example", "/play"};
  ASSERT_TRUE(store.save(first, false));
  ASSERT_TRUE(store.save(userProfile("Second", ControllerProfileScope::emulatorGBA), false));
  EXPECT_EQ(names(store.normalProfiles()), (std::vector<std::string>{"WASD + \u516d\u952e", "\u65b9\u5411\u952e + \u516d\u952e", "First", "Second"}));

  const auto bytes = runtime::readWholeFile(file()).value();
  EXPECT_EQ(bytes.rfind(R"({"profiles":[{"adapter":"keyboard","buttonOrientation":"portrait","buttons":[{"binding")", 0), 0u);
  EXPECT_NE(bytes.find(R"(],"schemaVersion":1})"), std::string::npos);
  EXPECT_EQ(bytes.find('\n'), std::string::npos);

  ControllerProfileStore other(directory());
  ASSERT_TRUE(other.loadNormalProfiles());
  EXPECT_EQ(other.normalProfiles(), store.normalProfiles());
}

TEST_F(StoreTest, RejectedFilesAreMovedAsideAndReported) {
  struct Case {
    const char* what;
    std::function<void()> make;
    Error error;
  };
  const auto valid = json(userProfile("Valid"));
  auto thirteen = userProfile("Thirteen buttons");
  for (int i = 0; i < 7; ++i) {
    ControllerButtonProfile button{fmt::format("b{}", i), "B", {{ControllerKey::letter('b')}}};
    thirteen.buttons.push_back(button);
    thirteen.portrait.buttons[button.id] = thirteen.landscape.buttons[button.id] = {0.5, 0.5, 56};
  }
  auto duplicate = valid;
  auto unknownRaw = valid;
  unknownRaw["trigger"] = "sometimes";
  unknownRaw["adapter"] = "joypad";
  const std::vector<Case> cases = {
      {"too large", [&] { writeFile(std::string(262145, ' ')); }, Error::snapshotTooLarge},
      {"a folder", [&] { fs::create_directories(file()); }, Error::snapshotTooLarge},
      {"not JSON", [&] { writeFile("{profiles"); }, Error::invalidSnapshot},
      {"not an object", [&] { writeFile("[]"); }, Error::invalidSnapshot},
      {"deeply nested", [&] { writeFile(std::string(100000, '[') + std::string(100000, ']')); }, Error::invalidSnapshot},
      {"nested profiles",
       [&] { writeFile(R"({"schemaVersion":1,"profiles":[)" + std::string(50000, '[') + std::string(50000, ']') + "]}"); },
       Error::invalidSnapshot},
      {"missing profiles", [&] { writeFile(R"({"schemaVersion":1})"); }, Error::invalidSnapshot},
      {"newer schema", [&] { writeFile(snapshotText({valid}, 2)); }, Error::unsupportedSchema},
      {"33 profiles",
       [&] {
         std::vector<foundation::Json> many;
         for (int i = 0; i < 33; ++i) many.push_back(json(userProfile(fmt::format("P{}", i))));
         writeFile(snapshotText(many));
       },
       Error::invalidSnapshot},
      {"duplicate ids", [&] { writeFile(snapshotText({valid, duplicate})); }, Error::invalidSnapshot},
      {"one invalid profile", [&] { writeFile(snapshotText({valid, json(thirteen)})); }, Error::invalidSnapshot},
      {"unknown raw value", [&] { writeFile(snapshotText({unknownRaw})); }, Error::invalidSnapshot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(directory());
    c.make();
    ControllerProfileStore store(directory());
    const auto result = store.loadNormalProfiles();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().profileError(), c.error);
    EXPECT_EQ(store.lastLoadError(), c.error);
    EXPECT_EQ(store.normalProfiles(), builtIns());
    ASSERT_EQ(asideFiles().size(), 1u);
    EXPECT_EQ(store.lastMovedAsidePath(), asideFiles().front());
    EXPECT_FALSE(fs::exists(file()));

    // The next save writes a fresh file; the rejected one stays aside.
    ASSERT_TRUE(store.save(userProfile("After"), false));
    EXPECT_EQ(asideFiles().size(), 1u);
    EXPECT_EQ(store.normalProfiles().size(), 3u);
  }
}

TEST_F(StoreTest, ExactlyTheSizeLimitIsRead) {
  std::string text = snapshotText({json(userProfile("Padded"))});
  text.append(262144 - text.size(), ' ');
  writeFile(text);
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.loadNormalProfiles());
  EXPECT_EQ(names(store.normalProfiles()), std::vector<std::string>{"Padded"});
}

TEST_F(StoreTest, RetiredArcadeProfilesAreDroppedAndNotCounted) {
  std::vector<foundation::Json> profiles;
  for (int i = 0; i < 32; ++i) profiles.push_back(json(userProfile(fmt::format("P{}", i))));
  auto arcade = json(userProfile("Arcade"));
  arcade["scope"] = "emulator.arcade";
  arcade.erase("buttons"); // would not even read as a profile
  profiles.insert(profiles.begin() + 5, arcade);
  writeFile(snapshotText(profiles));
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.loadNormalProfiles());
  EXPECT_EQ(store.normalProfiles().size(), 32u);
  EXPECT_EQ(store.normalProfiles()[5].name, "P5");

  writeFile(snapshotText({}));
  ASSERT_TRUE(store.loadNormalProfiles());
  EXPECT_TRUE(store.normalProfiles().empty());
}

TEST_F(StoreTest, LegacyBuiltInsAreMigratedOnLoad) {
  const auto legacy = ControllerProfile::builtInDefault(false, ControllerProfile::legacyBuiltInLetters());
  auto edited = ControllerProfile::builtInDefault(true, ControllerProfile::legacyBuiltInLetters());
  edited.opacity = 0.8;
  writeFile(snapshotText({json(legacy), json(edited)}));
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.loadNormalProfiles());
  EXPECT_EQ(store.normalProfiles()[0], builtIns()[0]);
  EXPECT_EQ(store.normalProfiles()[1], edited);
}

TEST_F(StoreTest, CapacityAndReplacement) {
  ControllerProfileStore store(directory());
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(store.save(userProfile(fmt::format("P{}", i)), false));
  const auto before = runtime::readWholeFile(file()).value();
  const auto full = store.save(userProfile("One too many"), false);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().profileError(), Error::profileCapacity);
  EXPECT_EQ(runtime::readWholeFile(file()).value(), before);

  auto changed = store.normalProfiles()[7];
  changed.name = "Changed";
  ASSERT_TRUE(store.save(changed, false));
  EXPECT_EQ(store.normalProfiles()[7].name, "Changed");
  EXPECT_EQ(store.normalProfiles().size(), 32u);

  auto invalid = userProfile("");
  const auto refused = store.save(invalid, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().profileError(), Error::invalidProfile);
}

TEST_F(StoreTest, AListTooLargeToWriteIsRefused) {
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.save(userProfile("Small"), false));
  const auto before = runtime::readWholeFile(file()).value();
  // Sixty characters, each a letter with 3000 combining accents: valid, but 360 KB.
  std::string accented = "e";
  for (int m = 0; m < 3000; ++m) accented += "\u0301";
  std::string name;
  for (int i = 0; i < 60; ++i) name += accented;
  const auto huge = userProfile(name);
  ASSERT_TRUE(huge.isValid());
  const auto result = store.save(huge, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().profileError(), Error::snapshotTooLarge);
  EXPECT_EQ(store.normalProfiles().size(), 3u);
  EXPECT_EQ(runtime::readWholeFile(file()).value(), before);
}

TEST_F(StoreTest, AFailedWriteChangesNothing) {
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.save(userProfile("Kept"), false));
  ASSERT_EQ(::chmod(directory().c_str(), 0500), 0);
  const auto result = store.save(userProfile("Lost"), false);
  ::chmod(directory().c_str(), 0700);
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().fileError(), runtime::FileError::ioFailure);
  EXPECT_EQ(names(store.profiles(ControllerProfileScope::browser, false)).back(), "Kept");
}

TEST_F(StoreTest, AFolderThatCannotBeCreatedFailsTheSave) {
  folder.write("blocker", "a file where the folder should be");
  ControllerProfileStore store(folder.path() / "blocker" / "VirtualController");
  const auto result = store.save(userProfile("Nowhere"), false);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().fileError().has_value());
  EXPECT_EQ(store.normalProfiles(), builtIns());
}

TEST_F(StoreTest, StoresOfTwoWindowsKeepEachOthersProfiles) {
  ControllerProfileStore first(directory());
  ControllerProfileStore second(directory());
  ASSERT_TRUE(first.loadNormalProfiles());
  ASSERT_TRUE(second.loadNormalProfiles());
  const auto a = userProfile("From first");
  const auto b = userProfile("From second");
  ASSERT_TRUE(first.save(a, false));
  ASSERT_TRUE(second.save(b, false));
  ControllerProfileStore reader(directory());
  ASSERT_TRUE(reader.loadNormalProfiles());
  EXPECT_EQ(names(reader.normalProfiles()).size(), 4u);
  EXPECT_EQ(reader.normalProfiles()[2], a);
  EXPECT_EQ(reader.normalProfiles()[3], b);

  // A delete in one window does not bring back what the other deleted.
  ASSERT_TRUE(first.deleteProfile(b.id, false));
  ASSERT_TRUE(second.deleteProfile(builtIns()[0].id, false));
  ASSERT_TRUE(reader.loadNormalProfiles());
  EXPECT_EQ(names(reader.normalProfiles()), (std::vector<std::string>{"\u65b9\u5411\u952e + \u516d\u952e", "From first"}));
}

TEST_F(StoreTest, AFileThatTurnsBadBeforeASaveIsMovedAsideFirst) {
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.save(userProfile("Mine"), false));
  writeFile("{broken by hand");
  ASSERT_TRUE(store.save(userProfile("Next"), false));
  EXPECT_EQ(store.lastLoadError(), Error::invalidSnapshot);
  ASSERT_EQ(asideFiles().size(), 1u);
  EXPECT_EQ(runtime::readWholeFile(asideFiles().front()).value(), "{broken by hand");
  EXPECT_EQ(names(store.normalProfiles()).back(), "Next");
}

TEST_F(StoreTest, DeletingAnUnknownIdRewritesTheSameContent) {
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.save(userProfile("Mine"), false));
  const auto before = runtime::readWholeFile(file()).value();
  fs::remove(file());
  writeFile(before);
  ASSERT_TRUE(store.deleteProfile(UUID::random(), false));
  EXPECT_EQ(runtime::readWholeFile(file()).value(), before);
}

TEST_F(StoreTest, PrivateProfilesNeverReachTheFile) {
  ControllerProfileStore store(directory());
  ASSERT_TRUE(store.save(userProfile("Private"), true));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(store.profileCount(true), 3u);
  EXPECT_EQ(store.profileCount(false), 2u);
  ASSERT_TRUE(store.deleteProfile(builtIns()[0].id, true));
  EXPECT_EQ(store.profileCount(true), 2u);
  store.removePrivateProfiles();
  EXPECT_EQ(store.privateProfiles(), builtIns());
}

TEST_F(StoreTest, ProfilesOfAScope) {
  ControllerProfileStore store(directory());
  const auto gbaDefault = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorGBA);
  EXPECT_EQ(store.profiles(ControllerProfileScope::emulatorGBA, false), std::vector{gbaDefault});
  auto edited = gbaDefault;
  edited.opacity = 0.9;
  const auto extra = userProfile("My GBA", ControllerProfileScope::emulatorGBA);
  ASSERT_TRUE(store.save(extra, false));
  ASSERT_TRUE(store.save(edited, false));
  EXPECT_EQ(store.profiles(ControllerProfileScope::emulatorGBA, false), (std::vector{extra, edited}));

  ASSERT_TRUE(store.deleteProfile(builtIns()[0].id, false));
  ASSERT_TRUE(store.deleteProfile(builtIns()[1].id, false));
  EXPECT_TRUE(store.profiles(ControllerProfileScope::browser, false).empty());
  // With no browser profile left the WASD built-in still serves pages.
  EXPECT_EQ(store.matchingProfile(std::nullopt, false), builtIns()[0]);
}

TEST_F(StoreTest, MatchingProfileForAPage) {
  ControllerProfileStore store(directory());
  auto site = userProfile("Site");
  site.matchRule = ControllerMatchRule{"https://game.example", "/"};
  auto section = userProfile("Section");
  section.matchRule = ControllerMatchRule{"https://game.example", "/arcade"};
  auto sameLength = userProfile("Same length");
  sameLength.matchRule = ControllerMatchRule{"https://game.example", "/arcade"};
  ASSERT_TRUE(store.save(site, false));
  ASSERT_TRUE(store.save(section, false));
  ASSERT_TRUE(store.save(sameLength, false));
  const auto pick = [&](const char* url) { return store.matchingProfile(foundation::URL::parse(url).value(), false).name; };
  EXPECT_EQ(pick("https://game.example/arcade/snake"), "Section");
  EXPECT_EQ(pick("https://game.example/arcadeworld"), "Site");
  EXPECT_EQ(pick("https://other.example/"), builtIns()[0].name);
  EXPECT_EQ(store.matchingProfile(std::nullopt, false).name, builtIns()[0].name);
  ASSERT_TRUE(store.deleteProfile(builtIns()[0].id, false));
  EXPECT_EQ(pick("https://other.example/"), builtIns()[1].name);
}

} // namespace
