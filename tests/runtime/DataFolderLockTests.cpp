// One program per data folder: a second taker is told who holds the folder,
// a holder that was killed leaves nothing that blocks the next start, and
// nothing in the lock file's place lets a second program in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "runtime/DataFolderLock.h"
#include "runtime/FileStorage.h"
#include "support/RefusingDisk.h"
#include "support/TempTalvoHome.h"

using runtime::DataFolderLock;

namespace {

// What a second program's take of the folder's own lock would get.
bool otherProgramCouldLock(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return locked;
}

} // namespace

TEST(DataFolderLock, TakersInOneProcessShareTheLockUntilTheLastLetsGo) {
  testsupport::TempFolder folder;
  const auto data = folder.path() / "data";
  {
    auto first = DataFolderLock::take(data);
    ASSERT_TRUE(first && first->holds());
    const auto second = DataFolderLock::take(data);
    ASSERT_TRUE(second && second->holds()) << "a second window of one program is no second program";
  }
  const auto again = DataFolderLock::take(data);
  ASSERT_TRUE(again && again->holds());
}

TEST(DataFolderLock, AnotherProcessIsToldWhoHoldsTheFolderAndAKilledHolderNeverBlocks) {
  testsupport::TempFolder folder;
  const auto file = folder.path() / DataFolderLock::fileName;
  // The holder says when it has the lock: a take of ours before that would hold
  // the folder itself and leave the holder waiting.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls after fork: the holder takes the lock, names itself and waits.
    ::close(ready[0]);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
    char text[16];
    int length = 0;
    for (pid_t pid = ::getpid(); pid > 0; pid /= 10) text[length++] = static_cast<char>('0' + pid % 10);
    for (int i = 0; i < length / 2; ++i) std::swap(text[i], text[length - 1 - i]);
    if (::write(fd, text, static_cast<std::size_t>(length)) != length) ::_exit(1);
    if (::write(ready[1], "r", 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  // Ended whatever the checks say: a holder left waiting would keep the suite's output open.
  auto holder = std::unique_ptr<const pid_t, void (*)(const pid_t*)>(&child, [](const pid_t* pid) {
    ::kill(*pid, SIGKILL);
    int status = 0;
    ::waitpid(*pid, &status, 0);
  });
  char said = 0;
  const auto got = ::read(ready[0], &said, 1);
  ::close(ready[0]);
  ASSERT_EQ(got, 1) << "the holder could not take the lock";
  const auto taken = DataFolderLock::take(folder.path());
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().holder, child);
  holder.reset(); // killed
  const auto next = DataFolderLock::take(folder.path());
  ASSERT_TRUE(next && next->holds());
}

TEST(DataFolderLock, AReadOnlyDiskIsLockedThroughItsFolder) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  std::filesystem::create_directories(disk.path() / "present");
  disk.makeReadOnly();
  {
    const auto taken = DataFolderLock::take(disk.path() / "present");
    ASSERT_TRUE(taken && taken->holds()) << "no lock file can be made, but the folder itself is locked";
    EXPECT_FALSE(otherProgramCouldLock(disk.path() / "present"));
  }
  const auto missing = DataFolderLock::take(disk.path() / "data");
  ASSERT_TRUE(missing) << "a folder that cannot be made does not stop the program";
  EXPECT_FALSE(missing->holds());
  disk.giveSpaceBack();
}

// Whatever is in the lock file's place, a second program is refused: the
// folder itself is locked, and the lock file is made again where nothing of
// the person's would be lost.
TEST(DataFolderLock, ALockFileThatIsNoRegularFileDoesNotSidestepTheLock) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    bool madeAgain;
  };
  const Case cases[] = {
      {"an empty directory", [](const auto& lock) { std::filesystem::create_directory(lock); }, true},
      {"a directory with a file in it",
       [](const auto& lock) {
         std::filesystem::create_directory(lock);
         std::ofstream(lock / "note") << "kept";
       },
       false},
      {"a FIFO", [](const auto& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, true},
      {"a dangling link", [](const auto& lock) { std::filesystem::create_symlink("nowhere", lock); }, true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    testsupport::TempFolder folder;
    const auto lock = folder.path() / DataFolderLock::fileName;
    each.make(lock);
    {
      // Another program holds the folder: this one is refused.
      const int other = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
      EXPECT_FALSE(DataFolderLock::take(folder.path()));
      ::close(other);
    }
    const auto taken = DataFolderLock::take(folder.path());
    ASSERT_TRUE(taken && taken->holds());
    EXPECT_FALSE(otherProgramCouldLock(folder.path()));
    EXPECT_EQ(std::filesystem::is_regular_file(std::filesystem::symlink_status(lock)), each.madeAgain);
    if (!each.madeAgain) {
      EXPECT_TRUE(std::filesystem::exists(lock / "note"));
    }
  }
}

// A folder that allows no lock at all is used read-only: nothing of this
// program is written over what a second one keeps there.
TEST(DataFolderLock, AFolderThatAllowsNoLockIsUsedReadOnly) {
  testsupport::TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                                  std::filesystem::perms::group_exec);
  const auto data = folder.path() / "data";
  std::filesystem::create_directory(data);
  const bool root = ::geteuid() == 0;
  {
    // Root opens every folder: the take runs as nobody instead.
    if (root) {
      ::chmod(data.c_str(), 0700);
      ASSERT_EQ(::seteuid(65534), 0);
    } else {
      ::chmod(data.c_str(), 0);
    }
    const auto taken = DataFolderLock::take(data);
    if (root) {
      ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(data.c_str(), 0700);
    ASSERT_TRUE(taken) << "no lock is not another program";
    EXPECT_FALSE(taken->holds());
  }
  const auto written = runtime::writeFileAtomically(data / "settings.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), runtime::FileError::folderNotLocked);
  EXPECT_FALSE(std::filesystem::exists(data / "settings.json"));
  EXPECT_TRUE(runtime::writeFileAtomically(folder.path() / "elsewhere.json", "{}")) << "only that folder is refused";
}
