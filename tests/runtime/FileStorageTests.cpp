#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"

using namespace runtime;
namespace fs = std::filesystem;

TEST(FileStorage, AtomicWriteCreatesFoldersAndReplacesWholeFile) {
  testsupport::TempFolder folder;
  const fs::path target = folder.path() / "a" / "b" / "store.json";
  ASSERT_TRUE(writeFileAtomically(target, "first version, longer"));
  ASSERT_TRUE(writeFileAtomically(target, "second"));
  EXPECT_EQ(readWholeFile(target).value(), "second");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(FileStorage, ReadErrorsAreTyped) {
  testsupport::TempFolder folder;
  EXPECT_EQ(readWholeFile(folder.path() / "missing").error(), FileError::notFound);
  EXPECT_EQ(readWholeFile(folder.path()).error(), FileError::notRegular);
  const auto big = folder.write("big", std::string(1025, 'x'));
  EXPECT_EQ(readWholeFile(big, 1024).error(), FileError::tooLarge);
  EXPECT_EQ(readWholeFile(big, 1025).value().size(), 1025u);
}

TEST(FileStorage, WriteOverADirectoryFails) {
  testsupport::TempFolder folder;
  fs::create_directories(folder.path() / "taken");
  EXPECT_EQ(writeFileAtomically(folder.path() / "taken", "x").error(), FileError::notRegular);
}

TEST(FileStorage, ACopyReplacesTheTargetWholeAndRefusesWhatIsNotAFile) {
  testsupport::TempFolder folder;
  // Larger than one copy block, so the loop runs more than once.
  std::string book;
  for (int i = 0; book.size() < 200'000; ++i) book += "line " + std::to_string(i) + "\n";
  const auto source = folder.write("book.epub", book);
  const fs::path target = folder.path() / "copies" / "book.epub";
  folder.write("copies/book.epub", "an older copy");
  ASSERT_TRUE(copyFileAtomically(source, target));
  EXPECT_EQ(readWholeFile(target).value(), book);
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);

  const fs::path fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<fs::path, FileError> refused[] = {
      {folder.path() / "missing.epub", FileError::notFound},
      {fifo, FileError::notRegular}, // returns at once: nothing waits for a writer
      {folder.path(), FileError::notRegular},
  };
  for (const auto& [from, error] : refused) {
    EXPECT_EQ(copyFileAtomically(from, target).error(), error) << from;
    EXPECT_EQ(readWholeFile(target).value(), book) << "the copy there stays: " << from;
  }
}

TEST(FileStorage, UnreadableFileIsMovedAsideNotLost) {
  testsupport::TempFolder folder;
  const auto file = folder.write("library.json", "{garbage");
  const auto aside = moveAsideUnreadable(file);
  ASSERT_TRUE(aside);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_NE(aside->filename().string().find("library.json.unreadable-"), std::string::npos);
  EXPECT_EQ(readWholeFile(*aside).value(), "{garbage");
  // A second failure on the same name never overwrites the first copy.
  folder.write("library.json", "{again");
  const auto second = moveAsideUnreadable(file);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *aside);
  EXPECT_EQ(moveAsideUnreadable(file).error(), FileError::notFound);
}

TEST(FileStorage, AStorePathThatIsALinkIsWrittenThrough) {
  testsupport::TempFolder folder;
  // The user keeps the real file elsewhere, in a folder of its own, and links to it.
  const auto real = folder.write("synced/settings.json", "old");
  const fs::path link = folder.path() / "config" / "settings.json";
  fs::create_directories(link.parent_path());
  fs::create_symlink(real, link);
  fs::permissions(real,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(writeFileAtomically(link, "new"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask, fs::perms(0644)) << "the target keeps its permissions";
  EXPECT_EQ(fs::read_symlink(link), real);
  EXPECT_EQ(readWholeFile(real).value(), "new");
  EXPECT_EQ(readWholeFile(link).value(), "new");
  // A link to a link to a file: the last file is the one written.
  const fs::path second = folder.path() / "second.json";
  fs::create_symlink(link, second);
  ASSERT_TRUE(writeFileAtomically(second, "newer"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(second)));
  EXPECT_EQ(readWholeFile(real).value(), "newer");
  // Nothing was left beside the links.
  EXPECT_EQ(std::distance(fs::directory_iterator(link.parent_path()), fs::directory_iterator()), 1);
  // A file written for the first time is the user's alone.
  const fs::path fresh = folder.path() / "fresh.json";
  ASSERT_TRUE(writeFileAtomically(fresh, "x"));
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::mask, fs::perms(0600));
}
