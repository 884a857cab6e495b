// One program per data folder: a second taker is told who holds the folder,
// and a holder that was killed leaves nothing that blocks the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "runtime/DataFolderLock.h"
#include "support/RefusingDisk.h"
#include "support/TempTalvoHome.h"

using runtime::DataFolderLock;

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

TEST(DataFolderLock, AReadOnlyDiskIsUsedUnlocked) {
  testsupport::RefusingDisk disk;
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  disk.makeReadOnly();
  const auto taken = DataFolderLock::take(disk.path() / "data");
  ASSERT_TRUE(taken) << "a disk that allows no lock file does not stop the program";
  EXPECT_FALSE(taken->holds());
  disk.giveSpaceBack();
}
