#include "grivlo/HelperProcess.h"

#include "GrivloPaths.h"
#include "grivlo/CoreDirectory.h"
#include "grivlo/HelperSandbox.h"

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

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace grivlo::helper {
namespace fs = std::filesystem;

namespace {

// Above the helper's fixed numbers, so moving them into place never clobbers one.
constexpr int scratchDescriptorFloor = 10;
// Where bubblewrap writes the helper's process id, in bubblewrap only.
constexpr int infoDescriptor = sharedDescriptor + 1;
constexpr int execFailedStatus = 127;
// Answers up to this long after their header are read with it at once.
constexpr std::size_t shortAnswerBytes = 64;
// How long ending a sandboxed helper waits for bubblewrap to reap it and leave.
constexpr std::chrono::milliseconds sandboxExitWait{2000};

// A helper asks the kernel to end it when the thread that started it ends, so
// helpers start from one thread that lives as long as the browser.
class Spawner {
public:
  static Spawner& shared() {
    static Spawner* spawner = new Spawner(); // never destroyed: its thread runs until exit
    return *spawner;
  }

  void run(std::function<void()> job) {
    std::packaged_task<void()> task(std::move(job));
    auto done = task.get_future();
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(task));
    }
    wake.notify_one();
    done.get();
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
  std::deque<std::packaged_task<void()>> jobs;
};

// Runs in the forked child before exec: async-signal-safe calls only.
void prepareChild(gpointer browser) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(GPOINTER_TO_INT(browser))) ::_exit(execFailedStatus); // already gone
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A copy above the fixed numbers; the original is closed.
int movedUp(int fd) {
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, scratchDescriptorFloor);
  ::close(fd);
  return moved;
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

// The helper's process id from bubblewrap's info ({"child-pid": N, ...}), read
// until bubblewrap closes it; 0 when it never came.
pid_t sandboxedPid(int info, std::int64_t deadline) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(info, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN && waitFor(info, POLLIN, deadline)) continue;
    break;
  }
  constexpr std::string_view key = "\"child-pid\":";
  const auto at = text.find(key);
  if (at == std::string::npos) return 0;
  const long pid = std::strtol(text.c_str() + at + key.size(), nullptr, 10);
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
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
  if (::access(executable.c_str(), X_OK) != 0) return nullptr;
  std::unique_ptr<HelperProcess> helper(new HelperProcess());

  const runtime::GLibText folder(g_dir_make_tmp("grivlo-XXXXXX", nullptr));
  if (!folder) return nullptr;
  helper->coreFolder_ = folder.get();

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
  helper->channel = ends[0];
  if (!helper->launch(executable, ends[1], shared)) return nullptr;
  ::fcntl(helper->channel, F_SETFL, ::fcntl(helper->channel, F_GETFL) | O_NONBLOCK);
  return helper;
}

// Takes both descriptors.
bool HelperProcess::launch(const fs::path& executable, int channelEnd, int sharedBlock) {
  const SandboxPlaces places{executable, coreFolder_, coreDirectory()};
  const auto bubblewrap = usableBubblewrap(places);
  std::vector<std::string> command =
      bubblewrap ? sandboxedCommand(*bubblewrap, places, infoDescriptor) : std::vector{executable.string()};
  std::vector<const gchar*> argv;
  for (const auto& word : command) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  int info[2] = {-1, -1};
  if (bubblewrap && ::pipe2(info, O_CLOEXEC) != 0) {
    ::close(channelEnd);
    ::close(sharedBlock);
    return false;
  }
  if (bubblewrap) ::fcntl(info[0], F_SETFL, O_NONBLOCK);
  // stdin from /dev/null
  auto launcher = runtime::GObjectRef<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
  g_subprocess_launcher_set_child_setup(launcher.get(), prepareChild, GINT_TO_POINTER(::getpid()), nullptr);
  const auto environment = helperEnvironment();
  std::vector<const gchar*> envp;
  for (const auto& variable : environment) envp.push_back(variable.c_str());
  envp.push_back(nullptr);
  g_subprocess_launcher_set_environ(launcher.get(), const_cast<gchar**>(envp.data()));
  g_subprocess_launcher_set_cwd(launcher.get(), coreFolder_.c_str());
  g_subprocess_launcher_take_fd(launcher.get(), movedUp(channelEnd), channelDescriptor);
  g_subprocess_launcher_take_fd(launcher.get(), movedUp(sharedBlock), sharedDescriptor);
  if (bubblewrap) g_subprocess_launcher_take_fd(launcher.get(), movedUp(info[1]), infoDescriptor);
  Spawner::shared().run([&] {
    runtime::GLibError error;
    process =
        runtime::GObjectRef<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), error.out()));
  });
  launcher.reset(); // closes the helper's ends here
  if (bubblewrap) {
    const pid_t inside = process ? sandboxedPid(info[0], deadlineAfter(CallDeadlines::start)) : 0;
    ::close(info[0]);
    if (inside > 0) sandboxedHelper = static_cast<int>(::syscall(SYS_pidfd_open, inside, 0));
    if (process && sandboxedHelper < 0) {
      end();
      return false;
    }
    confinement_ = Confinement::namespaces;
  }
  return static_cast<bool>(process);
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
  if (!process) return;
  if (sandboxedHelper >= 0) endSandbox();
  g_subprocess_force_exit(process.get());
  g_subprocess_wait(process.get(), nullptr, nullptr);
  process.reset();
}

// Ends the helper inside bubblewrap first, so bubblewrap reaps it and leaves on
// its own: ending bubblewrap first would hand the dying helper to whoever
// adopts orphans here.
void HelperProcess::endSandbox() {
  ::syscall(SYS_pidfd_send_signal, sandboxedHelper, SIGKILL, nullptr, 0);
  ::close(sandboxedHelper);
  sandboxedHelper = -1;
  const char* identifier = g_subprocess_get_identifier(process.get());
  if (!identifier) return; // already gone
  const int bubblewrap = static_cast<int>(::syscall(SYS_pidfd_open, std::atoi(identifier), 0));
  if (bubblewrap < 0) return;
  waitFor(bubblewrap, POLLIN, deadlineAfter(sandboxExitWait));
  ::close(bubblewrap);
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

bool HelperProcess::receiveSome(std::uint8_t* data, std::size_t capacity, std::size_t& got, std::int64_t deadline) {
  for (;;) {
    const ssize_t read = ::recv(channel, data, capacity, MSG_DONTWAIT);
    if (read > 0) {
      got = static_cast<std::size_t>(read);
      return true;
    }
    if (read < 0 && errno == EINTR) continue;
    if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(channel, POLLIN, deadline)) continue;
    return false; // gone, or late
  }
}

bool HelperProcess::send(Command command, std::uint32_t value, std::span<const std::uint8_t> payload,
                         std::int64_t deadline) {
  std::uint8_t header[headerSize];
  writeHeader({std::uint32_t(command), value, payload.size()}, header);
  return sendAll(header, sizeof header, deadline) && sendAll(payload.data(), payload.size(), deadline);
}

bool HelperProcess::post(Command command, std::uint32_t value, std::span<const std::uint8_t> payload) {
  if (failed()) return false;
  // Sent while an answer is awaited: the helper reads it after the command it is answering.
  if (send(command, value, payload, deadlineAfter(deadlineFor(command)))) return true;
  end();
  return false;
}

std::optional<Answer> HelperProcess::call(Command command, std::uint32_t value, std::span<const std::uint8_t> payload,
                                          std::uint64_t requestedSize) {
  if (!begin(command, value, payload)) return std::nullopt;
  return finish(requestedSize);
}

bool HelperProcess::begin(Command command, std::uint32_t value, std::span<const std::uint8_t> payload) {
  if (failed() || pending) return false;
  const std::int64_t deadline = deadlineAfter(deadlineFor(command));
  if (!send(command, value, payload, deadline)) {
    end();
    return false;
  }
  pending = Pending{command, deadline};
  return true;
}

std::optional<Answer> HelperProcess::finish(std::uint64_t requestedSize) {
  if (!pending) return std::nullopt;
  const Pending asked = *std::exchange(pending, std::nullopt);
  if (failed()) return std::nullopt;
  // One read takes a short answer whole: nothing follows an answer until the
  // next command, so it cannot take bytes of another.
  std::uint8_t head[headerSize + shortAnswerBytes];
  std::size_t got = 0;
  std::optional<Header> checked;
  if (receiveSome(head, sizeof head, got, asked.deadline) &&
      (got >= headerSize || receiveAll(head + got, headerSize - got, asked.deadline))) {
    got = std::max(got, headerSize);
    checked = checkedAnswer(readHeader(std::span<const std::uint8_t, headerSize>(head, headerSize)), asked.command,
                            requestedSize);
  }
  if (!checked || got - headerSize > checked->length) {
    end();
    return std::nullopt;
  }
  Answer answer{*checked, std::vector<std::uint8_t>(static_cast<std::size_t>(checked->length))};
  const std::size_t early = got - headerSize;
  std::copy_n(head + headerSize, early, answer.payload.data());
  if (!receiveAll(answer.payload.data() + early, answer.payload.size() - early, asked.deadline)) {
    end();
    return std::nullopt;
  }
  return answer;
}

std::int64_t HelperProcess::pendingDeadline() const { return pending ? pending->deadline : 0; }

} // namespace grivlo::helper
