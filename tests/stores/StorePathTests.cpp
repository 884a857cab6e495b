/*
 * Puts a FIFO, a folder or a dangling link where a store expects its file, then checks that the
 * store reports it and leaves it unharmed. Each StoreCase gives a store's path and a load-and-save
 * run that returns true when the store reacted as it should. For every pair of obstacle and store,
 * the test makes a temporary home, places the obstacle, runs the store and looks for the obstacle
 * at its path or set aside beside it. The home has to exist before a path is asked for, as paths
 * are looked up afresh each time. A second test checks the same rules directly on the file
 * functions that read and write whole files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "contentblocking/AdBlockRuleCache.h"
#include "controller/ControllerProfileStore.h"
#include "emulator/EmulatorSaveStore.h"
#include "ledrum/BrowserDownloadStore.h"
#include "ledrum/BrowserLibraryStore.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "ledrum/ExternalRedirectRuleStore.h"
#include "runtime/AppFolders.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebCustomFontStore.h"
#include "support/TempTalvoHome.h"

namespace {

namespace fs = std::filesystem;

// What a person (or another program) left at a store's path.
enum class Obstacle { fifo, folder, danglingLink };

// Used in failure messages and also as file names in ReadWholeFileTellsEachKindApart, so the names
// have to differ and contain no slash.
const char* nameOf(Obstacle obstacle) {
  switch (obstacle) {
  case Obstacle::fifo: return "FIFO";
  case Obstacle::folder: return "folder";
  case Obstacle::danglingLink: return "dangling link";
  }
  return "";
}

constexpr const char* keptFileName = "keep.txt";
constexpr const char* keptText = "the user's own";
// No test creates this file, so finding it means that something was written through the link.
constexpr const char* linkTarget = "nowhere-yet.json";

// The parent folder is created first, since a new home may not have it yet. The folder obstacle
// gets a file inside, so emptying or replacing the folder can be noticed. A failed ASSERT returns
// from this function only, and the calling test goes on.
void place(Obstacle obstacle, const fs::path& path) {
  fs::create_directories(path.parent_path());
  switch (obstacle) {
  case Obstacle::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
  case Obstacle::folder:
    fs::create_directories(path);
    ASSERT_TRUE(runtime::writeFileAtomically(path / keptFileName, keptText));
    break;
  case Obstacle::danglingLink: fs::create_symlink(path.parent_path() / linkTarget, path); break;
  }
}

bool isIntact(Obstacle obstacle, const fs::path& path) {
  // symlink_status looks at the link itself. Plain status would follow the dangling link and
  // report that nothing is there.
  const auto status = fs::symlink_status(path);
  switch (obstacle) {
  case Obstacle::fifo: return fs::is_fifo(status);
  case Obstacle::folder:
    return fs::is_directory(status) && runtime::readWholeFile(path / keptFileName).value_or("") == keptText;
  case Obstacle::danglingLink: return fs::is_symlink(status) && fs::read_symlink(path).filename() == linkTarget;
  }
  return false;
}

// The obstacle, at its path or set aside beside it ("<name>.unreadable-<time>").
std::optional<fs::path> whereIs(Obstacle obstacle, const fs::path& path) {
  if (isIntact(obstacle, path)) return path;
  // For a file named a.json this finds any neighbour whose name starts with "a.json.unreadable-".
  // It also has to be the same kind of obstacle, still intact, so a set-aside copy with lost
  // content does not count.
  const std::string prefix = path.filename().string() + ".unreadable-";
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    if (entry.path().filename().string().starts_with(prefix) && isIntact(obstacle, entry.path())) return entry.path();
  return std::nullopt;
}

// Both members are functions rather than values, so a path is worked out when the test asks for
// it, under the temporary home of that round.
struct StoreCase {
  const char* name;
  std::function<fs::path()> path;
  // Reads as at start, then saves a change; true when the store said it could not read the file.
  std::function<bool()> loadAndSave;
};

const std::string romHash(64, 'a');

// Builds a new store on each call, so the default root is looked up again for each round's home.
emulator::EmulatorSaveStore emulatorSaves() {
  return {emulator::EmulatorSystem::gba, romHash, "core 1", emulator::EmulatorSaveStore::defaultRoot()};
}

std::vector<StoreCase> storeCases() {
  return {
      {"user defaults", [] { return runtime::AppFolders::config() / runtime::UserDefaults::fileName; },
       [] {
         runtime::UserDefaults defaults(runtime::AppFolders::config() / runtime::UserDefaults::fileName);
         defaults.setBool("changed", true);
         return defaults.movedAsidePath().has_value();
       }},
      {"library", [] { return ledrum::BrowserLibraryStore().filePath(); },
       [] {
         // The store loads first, as at program start, and then saves what it got. The issue is
         // read after both steps, so it must still be there once the save is done.
         ledrum::BrowserLibraryStore store;
         (void)store.save(store.load());
         return store.lastIssue().has_value();
       }},
      {"downloads", [] { return ledrum::BrowserDownloadStore().filePath(); },
       [] {
         ledrum::BrowserDownloadStore store;
         (void)store.save(store.load());
         return store.lastIssue().has_value();
       }},
      {"scene sessions", [] { return ledrum::BrowserSceneSessionStore().filePath(); },
       [] {
         ledrum::BrowserSceneSessionStore store;
         (void)store.loadSnapshot("A");
         (void)store.saveSnapshot("{}", "A");
         return store.lastIssue().has_value();
       }},
      {"redirect rules", [] { return ledrum::ExternalRedirectRuleStore().filePath(); },
       [] {
         ledrum::ExternalRedirectRuleStore store;
         (void)store.save(store.load());
         return store.lastIssue().has_value();
       }},
      {"controller profiles", [] { return ControllerProfileStore().fileURL(); },
       [] {
         ControllerProfileStore store;
         (void)store.loadNormalProfiles();
         auto profile = ControllerProfile::builtInDefaults().front();
         // A new id keeps the profile from being saved under the id of a built-in one.
         profile.id = foundation::UUID::random();
         (void)store.save(profile, false);
         return store.lastMovedAsidePath().has_value();
       }},
      // A cache: what is in the way counts as absent, and a new list is not written over it.
      {"filter-list cache", [] { return AdBlockRuleCache::fileURL("easylist"); },
       [] {
         // Three things have to hold: the rules read as absent, the new list is refused, and the
         // refusal names the cause. This cache does not move the obstacle aside.
         const bool absent = !AdBlockRuleCache::cachedRules("easylist");
         const auto stored = AdBlockRuleCache::storeRules("||ads.example^\n", "easylist");
         return absent && !stored && stored.error() == runtime::FileError::notRegular;
       }},
      // A save slot: an unusable save to the player, and a new save is not written over it.
      {"emulator save", [] { return *emulatorSaves().fileURL(1); },
       [] {
         const auto store = emulatorSaves();
         const auto read = store.read(1);
         const auto written = store.write({1, 2, 3}, 1);
         // The two errors differ on purpose: reading gives invalidState, as for an unusable save,
         // while writing passes on the file error notRegular.
         return !read && read.error() == emulator::EmulatorSaveError(emulator::EmulatorFailure::invalidState) &&
                !written && written.error() == emulator::EmulatorSaveError(runtime::FileError::notRegular);
       }},
      // Fonts are only read: a font file that is not a regular file is passed over.
      {"custom font", [] { return WebCustomFontStore::fontFilePath("ttf"); },
       [] {
         // The font's path depends on this stored extension. Without it the store might find no
         // font simply because none is set, and the obstacle would go untested.
         runtime::UserDefaults::standard().setString(WebCustomFontStore::fileExtensionKey, "ttf");
         return !WebCustomFontStore::currentResource().has_value();
       }},
  };
}

TEST(StorePaths, WhatIsNotARegularFileIsReportedAndNeverWrittenOver) {
  for (const auto obstacle : {Obstacle::fifo, Obstacle::folder, Obstacle::danglingLink}) {
    for (const auto& store : storeCases()) {
      SCOPED_TRACE(fmt::format("{} at the {} path", nameOf(obstacle), store.name));
      // A new home for each pair keeps one obstacle, or a file set aside, from being seen by the
      // next store. It has to come before store.path().
      testsupport::TempTalvoHome home;
      const fs::path path = store.path();
      place(obstacle, path);
      // A blocking open of the FIFO would never come back from here.
      EXPECT_TRUE(store.loadAndSave());
      EXPECT_TRUE(whereIs(obstacle, path));
      // Nothing was written through the link.
      EXPECT_FALSE(fs::exists(fs::symlink_status(path.parent_path() / linkTarget)));
    }
  }
}

TEST(StorePaths, ReadWholeFileTellsEachKindApart) {
  testsupport::TempFolder folder;
  const auto file = folder.write("file.json", "{}");
  for (const auto obstacle : {Obstacle::fifo, Obstacle::folder, Obstacle::danglingLink}) {
    const auto path = folder.path() / nameOf(obstacle);
    place(obstacle, path);
    // All three kinds give the same error for reading and for writing, and neither call may change
    // the obstacle. Unlike some stores, these functions do not set anything aside, so isIntact
    // checks the original path.
    EXPECT_EQ(runtime::readWholeFile(path).error(), runtime::FileError::notRegular) << nameOf(obstacle);
    EXPECT_EQ(runtime::writeFileAtomically(path, "x").error(), runtime::FileError::notRegular) << nameOf(obstacle);
    EXPECT_TRUE(isIntact(obstacle, path)) << nameOf(obstacle);
  }
  // A link to a regular file is read through, and a link loop is in the way.
  fs::create_symlink(file, folder.path() / "link.json");
  EXPECT_EQ(runtime::readWholeFile(folder.path() / "link.json").value(), "{}");
  // The link points to itself, so following it never reaches a file.
  fs::create_symlink(folder.path() / "loop", folder.path() / "loop");
  EXPECT_EQ(runtime::readWholeFile(folder.path() / "loop").error(), runtime::FileError::notRegular);
  // A name with nothing at it is notFound, which differs from a dangling link: there the link
  // itself occupies the path, so it is notRegular.
  EXPECT_EQ(runtime::readWholeFile(folder.path() / "missing").error(), runtime::FileError::notFound);
}

} // namespace
