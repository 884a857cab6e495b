#include "grivlo/HelperProcess.h"

#include "GrivloPaths.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

extern char** environ;

namespace grivlo::helper {
namespace fs = std::filesystem;

namespace {

// Descriptors at or above this are closed in the helper when close_range is missing.
constexpr int fallbackDescriptorLimit = 65536;
constexpr int firstFreeDescriptor = sharedDescriptor + 1;
// Above the helper's fixed numbers, so moving them into place never clobbers one.
constexpr int scratchDescriptorFloor = 10;
constexpr int execFailedStatus = 127;

// A helper asks the kernel to end it when the thread that started it ends, so
// helpers start from one thread that lives as long as the browser.
class Spawner {
public:
  static Spawner& shared() {
    static Spawner* spawner = new Spawner(); // never destroyed: its thread runs until exit
    return *spawner;
  }

  pid_t run(std::function<pid_t()> job) {
    std::packaged_task<pid_t()> task(std::move(job));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(task));
    }
    wake.notify_one();
    return result.get();
  }

private:
  Spawner() {
    std::thread([this] { loop(); }).detach();
  }

  void loop() {
    for (;;) {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return !jobs.empty(); });
      auto task = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      task();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::packaged_task<pid_t()>> jobs;
};

// Runs in the forked child: async-signal-safe calls only.
[[noreturn]] void becomeHelper(const char* program, pid_t browser, int channel, int shared, int devNull) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != browser) ::_exit(execFailedStatus); // the browser is already gone
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int channelCopy = ::fcntl(channel, F_DUPFD, scratchDescriptorFloor);
  const int sharedCopy = ::fcntl(shared, F_DUPFD, scratchDescriptorFloor);
  if (channelCopy < 0 || sharedCopy < 0 || ::dup2(devNull, STDIN_FILENO) < 0 ||
      ::dup2(channelCopy, channelDescriptor) < 0 || ::dup2(sharedCopy, sharedDescriptor) < 0)
    ::_exit(execFailedStatus);
  if (::syscall(SYS_close_range, firstFreeDescriptor, ~0U, 0) != 0)
    for (int fd = firstFreeDescriptor; fd < fallbackDescriptorLimit; ++fd) ::close(fd);
  char* const argv[] = {const_cast<char*>(program), nullptr};
  ::execve(program, argv, environ);
  ::_exit(execFailedStatus);
}

std::int64_t deadlineAfter(std::chrono::milliseconds wait) {
  return g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
}

// Waits for the channel to be ready; false once the deadline has passed.
bool waitFor(int fd, short events, std::int64_t deadline) {
  for (;;) {
    const std::int64_t left = deadline - g_get_monotonic_time();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    const int timeout = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, INT_MAX));
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

} // namespace

fs::path HelperProcess::program() {
  if (const char* chosen = std::getenv("TALVO_GRIVLO_HELPER"); chosen && *chosen) return chosen;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&HelperProcess::program), &info) && info.dli_fname) {
    const fs::path libraryFolder = fs::absolute(fs::path(info.dli_fname)).parent_path();
    for (const fs::path& candidate : {libraryFolder / kGrivloHelperName, libraryFolder / kGrivloHelperFromLibrary})
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
  }
  return kGrivloHelperInstalled;
}

std::unique_ptr<HelperProcess> HelperProcess::start() {
  const fs::path executable = program();
  std::unique_ptr<HelperProcess> helper(new HelperProcess());

  GError* error = nullptr;
  gchar* folder = g_dir_make_tmp("grivlo-XXXXXX", &error);
  if (!folder) {
    g_clear_error(&error);
    return nullptr;
  }
  helper->coreFolder_ = folder;
  g_free(folder);

  // Sealed at its size: a helper cannot shrink it under the browser's mapping.
  const int shared = ::memfd_create("grivlo-shared", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (shared < 0) return nullptr;
  void* mapping = MAP_FAILED;
  if (::ftruncate(shared, SharedLayout::totalBytes) == 0 &&
      ::fcntl(shared, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
    mapping = ::mmap(nullptr, SharedLayout::totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, shared, 0);
  if (mapping == MAP_FAILED) {
    ::close(shared);
    return nullptr;
  }
  helper->shared_ = static_cast<std::uint8_t*>(mapping);

  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    ::close(shared);
    return nullptr;
  }
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t browser = ::getpid();
  const std::string programText = executable.string();
  const pid_t pid = devNull < 0 ? -1 : Spawner::shared().run([&]() -> pid_t {
    const pid_t child = ::fork();
    if (child == 0) becomeHelper(programText.c_str(), browser, ends[1], shared, devNull);
    return child;
  });
  ::close(ends[1]);
  ::close(shared);
  if (devNull >= 0) ::close(devNull);
  helper->channel = ends[0];
  if (pid < 0) return nullptr;
  helper->pid_ = pid;
  ::fcntl(helper->channel, F_SETFL, ::fcntl(helper->channel, F_GETFL) | O_NONBLOCK);
  return helper;
}

HelperProcess::~HelperProcess() {
  if (!failed() && post(Command::quit, 0)) {
    // The helper closes its end as it exits; then it is ended for sure and reaped.
    std::uint8_t byte;
    receiveAll(&byte, 1, deadlineAfter(CallDeadlines::quit));
  }
  end();
  if (channel >= 0) ::close(channel);
  if (shared_) ::munmap(shared_, SharedLayout::totalBytes);
  if (!coreFolder_.empty()) {
    std::error_code ignored;
    fs::remove_all(coreFolder_, ignored);
  }
}

void HelperProcess::end() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  pid_ = -1;
}

bool HelperProcess::sendAll(const std::uint8_t* data, std::size_t size, std::int64_t deadline) {
  while (size > 0) {
    const ssize_t sent = ::send(channel, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(channel, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool HelperProcess::receiveAll(std::uint8_t* data, std::size_t size, std::int64_t deadline) {
  while (size > 0) {
    const ssize_t got = ::recv(channel, data, size, MSG_DONTWAIT);
    if (got > 0) {
      data += got;
      size -= static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(channel, POLLIN, deadline)) return false;
    } else {
      return false; // gone: the end of the stream or a broken connection
    }
  }
  return true;
}

bool HelperProcess::send(Command command, std::uint32_t value, std::span<const std::uint8_t> payload,
                         std::int64_t deadline) {
  std::uint8_t header[headerSize];
  writeHeader({std::uint32_t(command), value, payload.size()}, header);
  return sendAll(header, sizeof header, deadline) && sendAll(payload.data(), payload.size(), deadline);
}

bool HelperProcess::post(Command command, std::uint32_t value, std::span<const std::uint8_t> payload) {
  if (failed()) return false;
  if (send(command, value, payload, deadlineAfter(deadlineFor(command)))) return true;
  end();
  return false;
}

std::optional<Answer> HelperProcess::call(Command command, std::uint32_t value, std::span<const std::uint8_t> payload,
                                          std::uint64_t requestedSize) {
  if (failed()) return std::nullopt;
  const std::int64_t deadline = deadlineAfter(deadlineFor(command));
  std::uint8_t header[headerSize];
  std::optional<Header> checked;
  if (send(command, value, payload, deadline) && receiveAll(header, sizeof header, deadline))
    checked = checkedAnswer(readHeader(std::span<const std::uint8_t, headerSize>(header)), command, requestedSize);
  if (!checked) {
    end();
    return std::nullopt;
  }
  Answer answer{*checked, std::vector<std::uint8_t>(static_cast<std::size_t>(checked->length))};
  if (!receiveAll(answer.payload.data(), answer.payload.size(), deadline)) {
    end();
    return std::nullopt;
  }
  return answer;
}

} // namespace grivlo::helper
