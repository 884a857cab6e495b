#include "runtime/DataFolderLock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <string>

#include "runtime/FileStorage.h"

namespace runtime {

struct DataFolderLock::Held {
  Held(int folder, int file) : folder(folder), file(file) {}
  ~Held() {
    if (folder >= 0) ::close(folder);
    if (file >= 0) ::close(file);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int folder;
  int file;
};

namespace {

std::mutex takenMutex;

enum class Locked { held, busy, impossible };

// Both descriptors close on exec: the engine's helper processes must not keep
// the lock after the program that started them was killed.
Locked lockExclusively(int fd) {
  if (fd < 0) return Locked::impossible;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Locked::held;
  return errno == EWOULDBLOCK ? Locked::busy : Locked::impossible;
}

// The lock file, held open for reading only: a file open for writing would
// keep its disk from being remounted read-only. Never waits on a FIFO in its
// place.
int openLockFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Under the folder's lock nobody else changes the lock file: one that is not
// a regular file (a directory, a FIFO, a link) is taken away so the file can
// name this process again. A directory with something in it is left alone.
void replaceIrregularLockFile(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
  const bool removed = S_ISDIR(info.st_mode) ? ::rmdir(file.c_str()) == 0 : ::unlink(file.c_str()) == 0;
  if (removed) g_message("data folder lock %s was no regular file; made again", file.c_str());
}

pid_t holderNamedIn(const std::filesystem::path& file) {
  // Read without creating anything: the folder is another program's.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  ::close(fd);
  int pid = 0;
  if (n <= 0) return 0;
  const auto parsed = std::from_chars(text, text + n, pid);
  return parsed.ec == std::errc() && pid > 0 ? pid : 0;
}

void nameThisProcess(const std::filesystem::path& file) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  const int named = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (named < 0 || ::write(named, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()))
    g_warning("data folder lock %s could not name this process", file.c_str());
  if (named >= 0) ::close(named);
}

} // namespace

std::expected<DataFolderLock, DataFolderLock::InUse> DataFolderLock::take(const std::filesystem::path& folder) {
  static std::map<std::string, std::weak_ptr<Held>> taken;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string key = std::filesystem::weakly_canonical(folder, ec).string();
  std::lock_guard lock(takenMutex);
  if (auto shared = taken[key].lock()) return DataFolderLock(std::move(shared));

  // The folder itself is locked first: no file put in the lock file's place
  // can sidestep that lock, and it holds on a read-only disk too.
  const auto file = folder / fileName;
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const Locked folderLocked = lockExclusively(folderFd);
  if (folderLocked == Locked::busy) {
    ::close(folderFd);
    return std::unexpected(InUse{holderNamedIn(file)});
  }
  if (folderLocked == Locked::impossible && folderFd >= 0) {
    ::close(folderFd);
    folderFd = -1;
  }

  // The lock file names the holder, and is the lock a program that locks only
  // the file holds.
  int fileFd = openLockFile(file);
  if (fileFd < 0 && folderLocked == Locked::held) {
    replaceIrregularLockFile(file);
    fileFd = openLockFile(file);
  }
  const Locked fileLocked = lockExclusively(fileFd);
  if (fileLocked == Locked::busy) {
    const pid_t holder = holderNamedIn(file);
    ::close(fileFd);
    if (folderFd >= 0) ::close(folderFd);
    return std::unexpected(InUse{holder});
  }
  if (fileLocked == Locked::impossible && fileFd >= 0) {
    ::close(fileFd);
    fileFd = -1;
  }

  if (folderFd < 0 && fileFd < 0) {
    // A folder that is there but allows no lock at all is used read-only:
    // unlocked, a second program would write its stores over this one's.
    // A folder that could not even be made holds nothing to write over.
    if (std::filesystem::is_directory(folder, ec)) {
      g_warning("data folder %s could not be locked; it is used read-only", folder.c_str());
      refuseWritesInto(folder);
    } else {
      g_warning("data folder %s could not be made; nothing is kept in it", folder.c_str());
    }
    return DataFolderLock(nullptr);
  }
  if (fileFd >= 0)
    nameThisProcess(file);
  else
    g_warning("data folder lock %s cannot name this process; the folder itself is locked", file.c_str());
  auto held = std::make_shared<Held>(folderFd, fileFd);
  taken[key] = held;
  return DataFolderLock(std::move(held));
}

} // namespace runtime
