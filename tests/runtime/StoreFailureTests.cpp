// Writes the system refuses (a full or read-only disk) and files that cannot
// be read: the failure is said once with its reason, nothing written before
// is lost, and what stays in memory is written once space comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/RefusingDisk.h"
#include "support/TempTalvoHome.h"

using namespace runtime;
namespace fs = std::filesystem;

namespace {

std::vector<StoreNotice> noticesNow() {
  EXPECT_TRUE(testsupport::runQueuedWork());
  return takeStoreNotices();
}

StoreNotice notSaved(StoredData what, FileError why) { return {StoreNotice::Kind::notSaved, what, why, {}}; }

std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(StoreReports, AFailureIsToldOnceUntilAWriteOfItSucceeds) {
  (void)noticesNow();
  reportStoreNotSaved(StoredData::history, FileError::diskFull);
  reportStoreNotSaved(StoredData::history, FileError::diskFull);
  reportStoreNotSaved(StoredData::bookmarks, FileError::readOnly);
  EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::history, FileError::diskFull),
                                       notSaved(StoredData::bookmarks, FileError::readOnly)}));
  EXPECT_TRUE(isStoreFailing(StoredData::history));
  reportStoreWritten(StoredData::history);
  reportStoreWritten(StoredData::bookmarks);
  EXPECT_FALSE(isStoreFailing(StoredData::history));
  reportStoreNotSaved(StoredData::history, FileError::notPermitted);
  EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::history, FileError::notPermitted)}));
  reportStoreWritten(StoredData::history);
}

TEST(StoreReports, TheLastTryAtQuitSaysWhatItCouldNotKeep) {
  int tries = 0;
  keepStoreRetry("kept", StoredData::bookmarks, [&]() -> std::optional<FileError> {
    ++tries;
    return tries == 1 ? std::optional(FileError::diskFull) : std::nullopt;
  });
  EXPECT_EQ(
      retryUnsavedStores(),
      (std::vector{StoreNotice{StoreNotice::Kind::notKeptAtQuit, StoredData::bookmarks, FileError::diskFull, {}}}));
  EXPECT_TRUE(retryUnsavedStores().empty());
  EXPECT_TRUE(retryUnsavedStores().empty()) << "a retry that worked is forgotten";
  EXPECT_EQ(tries, 2);
}

TEST(FileStorageRefused, AWriteSaysWhyAndLeavesTheFileAsItWas) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  const auto file = disk.path() / "store" / "file.json";
  ASSERT_TRUE(writeFileAtomically(file, "before"));

  disk.fill();
  EXPECT_EQ(writeFileAtomically(file, "after").error(), FileError::diskFull);
  EXPECT_EQ(writeFileAtomically(disk.path() / "new" / "file.json", "x").error(), FileError::diskFull);
  EXPECT_EQ(readWholeFile(file).value(), "before");
  EXPECT_EQ(entriesIn(file.parent_path()), 1u) << "no temporary file left behind";

  disk.giveSpaceBack();
  disk.makeReadOnly();
  EXPECT_EQ(writeFileAtomically(file, "after").error(), FileError::readOnly);
  EXPECT_EQ(readWholeFile(file).value(), "before") << "reading does not need writing";

  disk.giveSpaceBack();
  EXPECT_TRUE(writeFileAtomically(file, "after"));
  EXPECT_EQ(readWholeFile(file).value(), "after");
}

TEST(FileStorageRefused, AFolderReplacedByAFileIsAFailureNotAMissingFile) {
  testsupport::TempFolder folder;
  folder.write("data", "not a folder");
  EXPECT_EQ(writeFileAtomically(folder.path() / "data" / "defaults.json", "{}").error(), FileError::ioFailure);
  EXPECT_EQ(readWholeFile(folder.path() / "data" / "defaults.json").error(), FileError::ioFailure);
}

TEST(UserDefaultsRefused, AValueThatCouldNotBeWrittenIsToldKeptAndWrittenLater) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  const auto file = disk.path() / "config" / UserDefaults::fileName;
  (void)noticesNow();
  {
    UserDefaults defaults(file);
    defaults.setString("talvo.before", "kept");
    disk.fill();
    defaults.setString("talvo.search", "engine");
    defaults.setInteger("talvo.text-size", 120);
    EXPECT_EQ(defaults.lastWriteError(), FileError::diskFull);
    EXPECT_EQ(defaults.stringValue("talvo.search"), "engine") << "kept in memory";
    defaults.setData("talvo.scripts", "script", StoredData::userScripts);
    EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::settings, FileError::diskFull),
                                         notSaved(StoredData::userScripts, FileError::diskFull)}))
        << "one notice for each kind of data, not one per change";
    EXPECT_EQ(UserDefaults(file).stringValue("talvo.before"), "kept");

    // Space comes back only at quit: the last try writes everything.
    disk.giveSpaceBack();
    EXPECT_TRUE(retryUnsavedStores().empty());
    EXPECT_FALSE(isStoreFailing(StoredData::settings));
    EXPECT_FALSE(isStoreFailing(StoredData::userScripts));

    disk.makeReadOnly();
    defaults.setBool("talvo.read-only", true);
    EXPECT_EQ(noticesNow(), (std::vector{notSaved(StoredData::settings, FileError::readOnly)}));
    disk.giveSpaceBack();
    defaults.setBool("talvo.after", true); // the next change writes the earlier one too
  }
  UserDefaults reloaded(file);
  EXPECT_EQ(reloaded.stringValue("talvo.search"), "engine");
  EXPECT_EQ(reloaded.integerValue("talvo.text-size"), 120);
  EXPECT_EQ(reloaded.dataValue("talvo.scripts"), "script");
  EXPECT_TRUE(reloaded.boolValue("talvo.read-only"));
  EXPECT_TRUE(retryUnsavedStores().empty());
}

TEST(UserDefaultsRefused, ASettingsFileDamagedHalfwayKeepsTheValuesBeforeTheDamage) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / UserDefaults::fileName;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"cut short", R"({"talvo.a": 1, "talvo.script": {"on": true}, "talvo.b": [1, 2)"},
      {"damaged byte", "{\"talvo.a\": 1, \"talvo.script\": {\"on\": true}, \"talvo.b\": \x01}"},
      {"deeply nested", R"({"talvo.a": 1, "talvo.script": {"on": true}, "talvo.b": )" + deep + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)noticesNow();
    ASSERT_TRUE(writeFileAtomically(file, c.text));
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.integerValue("talvo.a"), 1);
    EXPECT_EQ(defaults.jsonValue("talvo.script"), (nlohmann::json{{"on", true}}));
    EXPECT_FALSE(defaults.contains("talvo.b"));
    ASSERT_TRUE(defaults.movedAsidePath());
    EXPECT_EQ(readWholeFile(*defaults.movedAsidePath()).value(), c.text);
    EXPECT_EQ(noticesNow(), (std::vector{StoreNotice{StoreNotice::Kind::setAside, StoredData::settings,
                                                     FileError::ioFailure, *defaults.movedAsidePath(), 2}}))
        << "the notice counts the values kept";
    EXPECT_EQ(UserDefaults(file).integerValue("talvo.a"), 1) << "what was kept is on disk again";
    fs::remove(*defaults.movedAsidePath());
  }
}

// One damaged value costs only its own key: every setting after it reads, in
// the layout the program writes and on one line, and a value a stray quote
// ends early is not kept as half of itself.
TEST(UserDefaultsRefused, ADamagedValueCostsOnlyItsOwnKey) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / UserDefaults::fileName;
  const std::string half(UserDefaults::longValueBytes, 'q');
  const struct {
    const char* name;
    std::string value;
  } damages[] = {
      {"not UTF-8", half + "\xC3\x28" + half},
      {"raw NUL", half + std::string(1, '\0') + half},
      {"stray quote", half + "\"" + half},
      {"stray quote in a short value", "half\"half"},
      {"escape cut", "half\\x"},
  };
  for (const bool pretty : {true, false}) {
    for (const auto& damage : damages) {
      SCOPED_TRACE(std::string(damage.name) + (pretty ? ", one line each" : ", one line"));
      const std::string lead = pretty ? "\n  " : "";
      std::string text = "{" + lead + "\"talvo.before\": 1," + lead + "\"talvo.damaged\": \"" + damage.value + "\"";
      for (int i = 0; i < 11; ++i)
        text += "," + lead + "\"talvo.after." + std::to_string(i) + "\": " + std::to_string(i);
      text += pretty ? "\n}\n" : "}";
      (void)noticesNow();
      ASSERT_TRUE(writeFileAtomically(file, text));
      {
        UserDefaults defaults(file);
        EXPECT_EQ(defaults.integerValue("talvo.before"), 1);
        EXPECT_FALSE(defaults.contains("talvo.damaged"));
        for (int i = 0; i < 11; ++i)
          EXPECT_EQ(defaults.integerValue("talvo.after." + std::to_string(i), -1), i) << "the setting after the damage";
        ASSERT_TRUE(defaults.movedAsidePath());
        EXPECT_EQ(readWholeFile(*defaults.movedAsidePath()).value(), text);
        EXPECT_EQ(noticesNow(), (std::vector{StoreNotice{StoreNotice::Kind::setAside, StoredData::settings,
                                                         FileError::ioFailure, *defaults.movedAsidePath(), 12}}));
        fs::remove(*defaults.movedAsidePath());
      }
      EXPECT_EQ(UserDefaults(file).integerValue("talvo.after.10"), 10) << "what came back is on disk again";
    }
  }
}

TEST(UserDefaultsRefused, WhatCannotBeASettingsFileIsSetAsideWithoutWaiting) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / UserDefaults::fileName;
  const std::vector<std::pair<const char*, std::function<void()>>> obstacles = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
      {"2 GB file",
       [&] {
         std::ofstream(file).close();
         fs::resize_file(file, 2ull * 1024 * 1024 * 1024);
       }},
      {"100000 levels",
       [&] { ASSERT_TRUE(writeFileAtomically(file, std::string(100000, '[') + std::string(100000, ']'))); }},
  };
  for (const auto& [name, make] : obstacles) {
    SCOPED_TRACE(name);
    (void)noticesNow();
    make();
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.movedAsidePath());
    const auto notices = noticesNow();
    ASSERT_EQ(notices.size(), 1u);
    // A file refused for its size is said as too large, not as damaged.
    EXPECT_EQ(notices[0].why == FileError::tooLarge, std::string_view(name) == "2 GB file");
    defaults.setBool("talvo.flag", true);
    EXPECT_TRUE(UserDefaults(file).boolValue("talvo.flag"));
    fs::remove(*defaults.movedAsidePath());
    fs::remove(file);
  }
}

// A settings file that may not be read (mode 000, another owner) is said and
// never written over. Root reads every file, so the test runs the reader as
// another user in a child process.
TEST(UserDefaultsRefused, ASettingsFileThatMayNotBeReadIsSaidAndNeverWrittenOver) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / UserDefaults::fileName;
  ASSERT_TRUE(writeFileAtomically(file, R"({"talvo.kept": 7})"));
  const auto nobody = static_cast<uid_t>(65534);
  if (::geteuid() == 0) {
    fs::permissions(folder.path(), fs::perms::all);
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  }
  fs::permissions(file, fs::perms::none);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(10);
    UserDefaults defaults(file);
    if (defaults.contains("talvo.kept") || defaults.movedAsidePath()) ::_exit(11);
    if (!testsupport::runQueuedWork()) ::_exit(12);
    const auto told = takeStoreNotices();
    if (told.size() != 1 || told[0].kind != StoreNotice::Kind::unreadable || told[0].what != StoredData::settings ||
        told[0].why != FileError::notPermitted)
      ::_exit(13);
    defaults.setBool("talvo.changed", true);
    if (defaults.lastWriteError() != FileError::notPermitted) ::_exit(14);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no other user, 11 values or set aside, 12-13 notice, 14 written";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readWholeFile(file).value(), R"({"talvo.kept": 7})") << "the file is as it was";
  EXPECT_EQ(entriesIn(folder.path()), 1u) << "nothing set aside or written beside it";
}
