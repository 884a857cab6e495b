#include "grivlo/HelperSandbox.h"

#include "grivlo/HelperProtocol.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace grivlo::helper {
namespace fs = std::filesystem;

namespace {

// Top-level folders that hold the system's programs and libraries: links on a
// merged /usr, folders elsewhere.
constexpr const char* systemFolders[] = {"/bin", "/sbin", "/lib", "/lib64", "/lib32", "/libx32"};

void add(std::vector<std::string>& command, std::initializer_list<std::string> words) {
  command.insert(command.end(), words);
}

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? "no reason given" : line;
}

// Runs the sandbox once with the helper's probe argument; empty when it
// started, else why not.
std::string probe(const fs::path& bubblewrap, const SandboxPlaces& places) {
  // A folder for the probe like a game's, so the mounts are the same.
  GError* error = nullptr;
  gchar* folder = g_dir_make_tmp("grivlo-XXXXXX", &error);
  if (!folder) {
    std::string reason = error ? error->message : "no temporary folder";
    g_clear_error(&error);
    return reason;
  }
  SandboxPlaces probed = places;
  probed.coreFolder = folder;
  g_free(folder);
  std::vector<std::string> command = sandboxedCommand(bubblewrap, probed, -1);
  command.push_back(probeArgument);
  std::vector<const gchar*> argv;
  for (const auto& word : command) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  std::string reason;
  const auto flags = GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE);
  GSubprocess* process = g_subprocess_newv(argv.data(), flags, &error);
  if (!process) {
    reason = error ? error->message : "cannot be started";
    g_clear_error(&error);
  } else {
    gchar* errors = nullptr;
    if (!g_subprocess_communicate_utf8(process, nullptr, nullptr, nullptr, &errors, &error)) {
      reason = error ? error->message : "no answer";
      g_clear_error(&error);
    } else if (!g_subprocess_get_if_exited(process) || g_subprocess_get_exit_status(process) != 0) {
      reason = firstLine(errors ? errors : "");
    }
    g_free(errors);
    g_object_unref(process);
  }
  std::error_code ignored;
  fs::remove_all(probed.coreFolder, ignored);
  return reason;
}

void logOnce(const std::string& message) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  if (logged.insert(message).second) g_warning("%s", message.c_str());
}

void logOutsideSandbox(const char* why) {
  gchar* message = g_strdup_printf("Game cores run outside their sandbox: %s; each core still runs under its own "
                                   "system call filter, and file rules where the kernel has them",
                                   why);
  logOnce(message);
  g_free(message);
}

fs::path bubblewrapProgram() {
  if (const char* chosen = std::getenv("TALVO_GRIVLO_BWRAP"); chosen && *chosen) return chosen;
  gchar* found = g_find_program_in_path("bwrap");
  fs::path program = found ? found : "";
  g_free(found);
  return program;
}

} // namespace

std::vector<std::string> sandboxedCommand(const fs::path& bubblewrap, const SandboxPlaces& places, int infoDescriptor) {
  std::vector<std::string> command{bubblewrap.string()};
  // Every namespace (network, processes, mounts, IPC, host name, user where it
  // can), no capabilities even for root, a session of its own (no typing into
  // the terminal), ended with the browser, the helper itself as the first
  // process of its namespace so ending it ends the sandbox.
  add(command, {"--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL", "--as-pid-1"});
  add(command, {"--ro-bind", "/usr", "/usr"});
  for (const char* folder : systemFolders) {
    std::error_code error;
    if (fs::is_symlink(folder, error))
      add(command, {"--symlink", fs::read_symlink(folder, error).string(), folder});
    else if (fs::is_directory(folder, error))
      add(command, {"--ro-bind", folder, folder});
  }
  add(command, {"--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache"});
  add(command, {"--ro-bind-try", "/etc/localtime", "/etc/localtime"});
  add(command, {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});
  add(command, {"--ro-bind-try", places.coreDirectory.string(), places.coreDirectory.string()});
  add(command, {"--ro-bind", places.program.string(), places.program.string()});
  add(command, {"--bind", places.coreFolder.string(), places.coreFolder.string()});
  if (infoDescriptor >= 0) add(command, {"--info-fd", std::to_string(infoDescriptor)});
  add(command, {"--", places.program.string()});
  return command;
}

std::optional<fs::path> usableBubblewrap(const SandboxPlaces& places) {
  const fs::path bubblewrap = bubblewrapProgram();
  if (bubblewrap.empty()) {
    logOutsideSandbox("bwrap (bubblewrap) is not installed");
    return std::nullopt;
  }
  static std::mutex mutex;
  static std::map<std::pair<fs::path, fs::path>, bool> known;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(bubblewrap, places.program);
  auto found = known.find(key);
  if (found == known.end()) {
    const std::string reason = probe(bubblewrap, places);
    if (!reason.empty()) {
      gchar* why = g_strdup_printf("%s cannot start here (%s)", bubblewrap.c_str(), reason.c_str());
      logOutsideSandbox(why);
      g_free(why);
    }
    found = known.emplace(key, reason.empty()).first;
  }
  return found->second ? std::optional(bubblewrap) : std::nullopt;
}

void reportConfinement(std::uint32_t layers) {
  if (!(layers & Confinement::noNewPrivileges))
    logOnce("Game cores run unconfined: the kernel refused to take new privileges away from their helpers");
  if ((layers & Confinement::noNewPrivileges) && !(layers & Confinement::systemCallFilter))
    logOnce("Game cores run without a system call filter: the kernel has no seccomp filters");
  if (!(layers & (Confinement::namespaces | Confinement::fileRules)))
    logOnce("Game cores can read the user's files: neither a sandbox nor Landlock file rules are available");
  if (!(layers & (Confinement::namespaces | Confinement::networkRules | Confinement::systemCallFilter)))
    logOnce("Game cores can reach the network: neither a sandbox nor a system call filter is available");
}

} // namespace grivlo::helper
