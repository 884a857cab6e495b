#include <gtest/gtest.h>

#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"

using namespace runtime;
namespace fs = std::filesystem;

namespace {

fs::path defaultsFile(const testsupport::TempFolder& folder) { return folder.path() / "config" / "defaults.json"; }

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> result;
  for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path());
  return result;
}

} // namespace

TEST(UserDefaults, ValuesSurviveReloadWithTheirTypes) {
  testsupport::TempFolder folder;
  {
    UserDefaults defaults(defaultsFile(folder));
    defaults.setBool("talvo.a.bool.v1", true);
    defaults.setInteger("talvo.a.int.v1", -9007199254740993LL);
    defaults.setDouble("talvo.a.double.v1", 1.5);
    defaults.setString("talvo.a.text.v1", "Grüße \"quoted\"");
    defaults.setData("talvo.a.data.v1", std::string("\0\x01\xff binary", 10));
    defaults.setJson("talvo.a.json.v1", nlohmann::json{{"list", {1, 2}}});
    EXPECT_FALSE(defaults.lastWriteError());
  }
  UserDefaults reloaded(defaultsFile(folder));
  EXPECT_TRUE(reloaded.boolValue("talvo.a.bool.v1"));
  EXPECT_EQ(reloaded.integerValue("talvo.a.int.v1"), -9007199254740993LL);
  EXPECT_DOUBLE_EQ(reloaded.doubleValue("talvo.a.double.v1"), 1.5);
  EXPECT_EQ(reloaded.stringValue("talvo.a.text.v1"), "Grüße \"quoted\"");
  EXPECT_EQ(reloaded.dataValue("talvo.a.data.v1"), std::string("\0\x01\xff binary", 10));
  EXPECT_EQ(reloaded.jsonValue("talvo.a.json.v1"), (nlohmann::json{{"list", {1, 2}}}));
  EXPECT_FALSE(reloaded.movedAsidePath());
}

TEST(UserDefaults, MissingOrWronglyTypedValuesGiveTheFallback) {
  testsupport::TempFolder folder;
  UserDefaults defaults(defaultsFile(folder));
  defaults.setString("text", "yes");
  defaults.setDouble("fraction", 2.5);
  defaults.setInteger("number", 7);
  defaults.setData("bytes", "abc");

  EXPECT_TRUE(defaults.boolValue("missing", true));
  EXPECT_TRUE(defaults.boolValue("text", true));      // "yes" is not a bool
  EXPECT_EQ(defaults.integerValue("fraction", 3), 3); // 2.5 is not an integer
  EXPECT_EQ(defaults.integerValue("text", 4), 4);
  EXPECT_DOUBLE_EQ(defaults.doubleValue("number", 0), 7.0); // integers read as doubles
  EXPECT_EQ(defaults.stringValue("number", "fallback"), "fallback");
  EXPECT_EQ(defaults.optionalString("bytes"), std::nullopt); // data is not text
  EXPECT_EQ(defaults.dataValue("text"), std::nullopt);       // text is not data
  EXPECT_EQ(defaults.jsonValue("missing"), std::nullopt);
}

TEST(UserDefaults, HandEditedDataWithBadBase64IsNotData) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(writeFileAtomically(
      defaultsFile(folder), R"({"bad":{"$data":"no*base64"},"extra":{"$data":"YQ==","x":1},"ok":{"$data":"YQ=="}})"));
  UserDefaults defaults(defaultsFile(folder));
  EXPECT_EQ(defaults.dataValue("bad"), std::nullopt);
  EXPECT_EQ(defaults.dataValue("extra"), std::nullopt);
  EXPECT_EQ(defaults.dataValue("ok"), "a");
}

TEST(UserDefaults, ChangeSignalsFireOnlyForRealChanges) {
  testsupport::TempFolder folder;
  UserDefaults defaults(defaultsFile(folder));
  std::vector<std::string> anyKeys;
  int watchedCount = 0;
  defaults.signalChanged().connect([&](const std::string& key) { anyKeys.push_back(key); });
  defaults.signalChanged("watched").connect([&] { ++watchedCount; });

  defaults.setInteger("watched", 1);
  defaults.setInteger("watched", 1);  // same value: no signal
  defaults.setDouble("watched", 1.0); // same number, other type: stored, signalled
  defaults.setBool("other", true);
  defaults.remove("watched");
  defaults.remove("watched"); // already gone: no signal

  EXPECT_EQ(watchedCount, 3);
  EXPECT_EQ(anyKeys, (std::vector<std::string>{"watched", "watched", "other", "watched"}));
  EXPECT_FALSE(defaults.contains("watched"));

  // A positive integer read back from the file is the same value as before.
  defaults.setInteger("count", 5);
  UserDefaults reloaded(defaults.path());
  bool countChanged = false;
  reloaded.signalChanged("count").connect([&] { countChanged = true; });
  reloaded.setInteger("count", 5);
  EXPECT_FALSE(countChanged);
}

TEST(UserDefaults, UnparsableFileIsMovedAsideBeforeAnythingIsWritten) {
  for (const std::string& garbage : {std::string("{not json"), std::string("[1,2,3]"), std::string("\"text\"")}) {
    SCOPED_TRACE(garbage);
    testsupport::TempFolder folder;
    const auto file = defaultsFile(folder);
    ASSERT_TRUE(writeFileAtomically(file, garbage));

    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.movedAsidePath());
    EXPECT_EQ(readWholeFile(*defaults.movedAsidePath()).value(), garbage);
    EXPECT_FALSE(defaults.contains("anything"));

    defaults.setBool("talvo.flag", true);
    EXPECT_EQ(filesIn(file.parent_path()).size(), 2u); // the new file and the one moved aside
    EXPECT_EQ(readWholeFile(*defaults.movedAsidePath()).value(), garbage);
    EXPECT_TRUE(UserDefaults(file).boolValue("talvo.flag"));
  }
}

TEST(UserDefaults, StandardInstanceLivesInTheConfigFolder) {
  testsupport::TempTalvoHome home;
  UserDefaults::resetStandard();
  UserDefaults::standard().setString("talvo.test.key", "value");
  EXPECT_TRUE(fs::exists(AppFolders::config() / "defaults.json"));
  EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());

  UserDefaults::resetStandard();
  EXPECT_EQ(UserDefaults::standard().stringValue("talvo.test.key"), "value");
  UserDefaults::resetStandard();
}

TEST(UserDefaultsBackground, LargeWritesLandInOrderBehindTheWindow) {
  testsupport::TempFolder folder;
  const auto path = folder.path() / "defaults.json";
  {
    runtime::UserDefaults defaults(path);
    const std::string big(4 * 1024 * 1024, 'b');
    defaults.setJsonInBackground("big", runtime::UserDefaults::storedData(big));
    EXPECT_EQ(defaults.dataValue("big"), big) << "in memory at once";
    // Later writes, quick ones too, go behind it and are not overtaken.
    defaults.setString("small", "one");
    defaults.setJsonInBackground("big", runtime::UserDefaults::storedData("newest"));
    defaults.setString("small", "two");
    defaults.flush();
    runtime::UserDefaults reread(path);
    EXPECT_EQ(reread.dataValue("big"), "newest");
    EXPECT_EQ(reread.stringValue("small"), "two");
    defaults.setJsonInBackground("last", nlohmann::json(1));
  }
  // Going away waits for the write.
  runtime::UserDefaults reread(path);
  EXPECT_EQ(reread.integerValue("last"), 1);
}

TEST(UserDefaults, TextThatIsNotUtf8IsLeftOutAndTheRestIsStored) {
  testsupport::TempFolder folder;
  {
    UserDefaults defaults(defaultsFile(folder));
    defaults.setString("talvo.kept.v1", "kept");
    // Straight from a page or a file name in another encoding.
    defaults.setString("talvo.latin1.v1", "caf\xe9");
    defaults.setJson("talvo.nested.v1", nlohmann::json{{"name", "a\xff"}});
    defaults.setInteger("talvo.after.v1", 7);
    EXPECT_FALSE(defaults.lastWriteError());
    EXPECT_EQ(defaults.lastUnstoredKeys(), (std::vector<std::string>{"talvo.latin1.v1", "talvo.nested.v1"}));
    // The values stay in memory for this run.
    EXPECT_EQ(defaults.stringValue("talvo.latin1.v1"), "caf\xe9");
  }
  UserDefaults reloaded(defaultsFile(folder));
  EXPECT_EQ(reloaded.stringValue("talvo.kept.v1"), "kept");
  EXPECT_EQ(reloaded.integerValue("talvo.after.v1"), 7);
  EXPECT_FALSE(reloaded.contains("talvo.latin1.v1"));
  EXPECT_FALSE(reloaded.contains("talvo.nested.v1"));
  EXPECT_FALSE(reloaded.movedAsidePath()) << "the file written is valid JSON";
}

// A long value is kept as the text it was read as until it is read itself,
// and written back as it was: whatever path it takes, every value reads as a
// full parse of the file gives it, a change of another setting keeps it, and
// a damaged long value still sets the file aside with the values before it.
TEST(UserDefaults, LongValuesReadAndWriteBackAsTheFileHeldThem) {
  const std::string longText(UserDefaults::longValueBytes + 10, 'q');
  const std::string base64(UserDefaults::longValueBytes + 4, 'A');
  std::string escaped;
  while (escaped.size() <= UserDefaults::longValueBytes) escaped += R"(line \"quoted\"\n\t\/)";
  std::string accented;
  while (accented.size() <= UserDefaults::longValueBytes) accented += R"(caf\u00e9 )";
  std::string nested = "[";
  for (int i = 0; nested.size() <= UserDefaults::longValueBytes; ++i)
    nested += (i ? "," : "") + std::string(R"({"n": -1.5e3, "on": true, "off": false, "none": null, "list": [0, []]})");
  nested += "]";
  const struct {
    const char* name;
    std::string text;
    bool damaged;
  } cases[] = {
      {"data", R"({"talvo.a": 1, "talvo.chats": {"$data": ")" + base64 + R"("}, "talvo.z": "z"})", false},
      {"escapes", R"({"talvo.a": 1, "talvo.text": ")" + escaped + R"("})", false},
      {"unicode escapes", R"({"talvo.a": 1, "talvo.text": ")" + accented + R"("})", false},
      {"nested", "{\n\"talvo.list\" :\t" + nested + R"( , "talvo.a": 1 })", false},
      {"repeated key", R"({"talvo.a": ")" + longText + R"(", "talvo.a": 2})", false},
      {"cut short", R"({"talvo.a": 1, "talvo.text": ")" + longText, true},
      {"not UTF-8", R"({"talvo.a": 1, "talvo.text": ")" + longText + "\xff\"}", true},
      {"after the object", R"({"talvo.a": 1, "talvo.text": ")" + longText + R"("} x)", true},
      {"number past the double range",
       R"({"talvo.a": 1, "talvo.list": )" + nested.substr(0, nested.size() - 1) + ", 3e3133111423358]}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempFolder folder;
    const auto file = defaultsFile(folder);
    ASSERT_TRUE(writeFileAtomically(file, c.text));
    {
      UserDefaults defaults(file);
      EXPECT_EQ(defaults.movedAsidePath().has_value(), c.damaged);
      if (c.damaged) {
        EXPECT_EQ(defaults.integerValue("talvo.a"), 1) << "the value before the damage is kept";
        EXPECT_EQ(readWholeFile(*defaults.movedAsidePath()).value(), c.text);
        continue;
      }
      const auto whole = nlohmann::json::parse(c.text);
      for (const auto& [key, value] : whole.items()) EXPECT_EQ(defaults.jsonValue(key), value) << key;
      defaults.setString("talvo.changed", "yes");
    }
    auto whole = nlohmann::json::parse(c.text);
    whole["talvo.changed"] = "yes";
    EXPECT_EQ(nlohmann::json::parse(readWholeFile(file).value()), whole) << "every value written back";
    // Values that were never read are written again as well.
    {
      UserDefaults unread(file);
      unread.setInteger("talvo.count", 3);
    }
    whole["talvo.count"] = 3;
    EXPECT_EQ(nlohmann::json::parse(readWholeFile(file).value()), whole);
  }
}

TEST(UserDefaults, LongValuesSetHereAreWrittenAndRemoved) {
  testsupport::TempFolder folder;
  const auto file = defaultsFile(folder);
  const std::string chats(UserDefaults::longValueBytes * 3, 'c');
  {
    UserDefaults defaults(file);
    defaults.setData("talvo.chats", chats);
    defaults.setJsonInBackground("talvo.session", std::string(UserDefaults::longValueBytes + 1, 's'));
    defaults.setBool("talvo.flag", true);
    defaults.flush(); // a write on this thread, which says what it left out
    defaults.setString("talvo.latin1", std::string(UserDefaults::longValueBytes + 1, '\xe9'));
    EXPECT_EQ(defaults.lastUnstoredKeys(), (std::vector<std::string>{"talvo.latin1"}));
  }
  {
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.dataValue("talvo.chats"), chats);
    EXPECT_EQ(defaults.stringValue("talvo.session").size(), UserDefaults::longValueBytes + 1);
    EXPECT_TRUE(defaults.boolValue("talvo.flag"));
    EXPECT_FALSE(defaults.contains("talvo.latin1"));
    defaults.remove("talvo.chats");
    defaults.setString("talvo.session", "short");
  }
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.contains("talvo.chats"));
  EXPECT_EQ(defaults.stringValue("talvo.session"), "short");
  EXPECT_FALSE(defaults.movedAsidePath());
}
