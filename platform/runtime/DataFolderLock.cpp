#include "runtime/DataFolderLock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <string>

namespace runtime {

struct DataFolderLock::Held {
  explicit Held(int fd) : fd(fd) {}
  ~Held() { ::close(fd); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int fd;
};

namespace {

std::mutex takenMutex;

} // namespace

std::expected<DataFolderLock, DataFolderLock::InUse> DataFolderLock::take(const std::filesystem::path& folder) {
  static std::map<std::string, std::weak_ptr<Held>> taken;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string key = std::filesystem::weakly_canonical(folder, ec).string();
  std::lock_guard lock(takenMutex);
  if (auto shared = taken[key].lock()) return DataFolderLock(std::move(shared));

  const auto file = folder / fileName;
  // Close on exec: the engine's helper processes must not keep the lock
  // after the program that started them was killed. Held open for reading
  // only: a file open for writing would keep its disk from being remounted
  // read-only.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    g_warning("data folder %s allows no lock file; it is used unlocked", folder.c_str());
    return DataFolderLock(nullptr);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    InUse busy;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (error != EWOULDBLOCK) {
      g_warning("data folder %s could not be locked; it is used unlocked", folder.c_str());
      return DataFolderLock(nullptr);
    }
    int pid = 0;
    if (n > 0) {
      const auto parsed = std::from_chars(text, text + n, pid);
      if (parsed.ec == std::errc() && pid > 0) busy.holder = pid;
    }
    return std::unexpected(busy);
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  const int named = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (named < 0 || ::write(named, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()))
    g_warning("data folder lock %s could not name this process", file.c_str());
  if (named >= 0) ::close(named);
  auto held = std::make_shared<Held>(fd);
  taken[key] = held;
  return DataFolderLock(std::move(held));
}

} // namespace runtime
