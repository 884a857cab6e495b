/*
 * Builds the bubblewrap command line a helper runs under, finds out by a trial run whether it
 * works here, and logs which protection is missing. usableBubblewrap looks for the program, tries
 * it and remembers the outcome for the life of the process. The trial uses the same
 * sandboxedCommand and helperEnvironment that serve a game, so it meets the same mounts and
 * variables. The remembered outcomes and the messages already logged are shared between threads,
 * each behind its own mutex.
 */
#include "grivlo/HelperSandbox.h"

#include "grivlo/CoreDirectory.h"
#include "grivlo/HelperProtocol.h"
#include "runtime/GLibOwnership.h"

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

// Without a line break, find gives npos and substr takes the whole text.
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? "no reason given" : line;
}

// Options the sanitizer runtimes of an instrumented build read; a release build ignores them.
constexpr const char* passedVariables[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// Filled by the callbacks in awaitProbe, which hold a plain pointer to it, so it must outlive
// them. `errors` is what the program wrote when communicating worked, `failure` why it did not.
struct ProbeRun {
  bool done = false;
  bool timedOut = false;
  std::string errors;
  std::string failure;
};

// The probe's exit and error output, waited for on a private main context for
// at most probeTimeLimit: a bubblewrap that hangs ends and counts as unusable.
void awaitProbe(GSubprocess* process, ProbeRun& run) {
  GMainContext* context = g_main_context_new();
  // Has to come before the asynchronous call, which delivers its result to the context that is the
  // thread's default when it starts. The caller's own main loop is thus not run meanwhile.
  g_main_context_push_thread_default(context);
  const auto cancellable = runtime::GObjectRef<GCancellable>::adopt(g_cancellable_new());
  g_subprocess_communicate_utf8_async(
      process, nullptr, cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& run = *static_cast<ProbeRun*>(data);
        runtime::GLibText errors;
        runtime::GLibError error;
        if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, nullptr, errors.out(), error.out()))
          run.errors = errors.str();
        else
          run.failure = error ? std::string(error.message()) : "no answer";
        run.done = true;
      },
      &run);
  GSource* timer = g_timeout_source_new(static_cast<guint>(probeTimeLimit.count()));
  g_source_set_callback(
      timer,
      [](gpointer data) {
        static_cast<ProbeRun*>(data)->timedOut = true;
        return G_SOURCE_REMOVE;
      },
      &run, nullptr);
  g_source_attach(timer, context);
  bool cancelled = false;
  // Even after a timeout the loop goes on until the callback has run, since that callback still
  // writes to `run`. `cancelled` keeps the kill from being repeated on later turns.
  while (!run.done) {
    if (run.timedOut && !cancelled) {
      cancelled = true;
      g_subprocess_force_exit(process);
      g_cancellable_cancel(cancellable.get());
    }
    g_main_context_iteration(context, TRUE);
  }
  // A timer that has fired is already destroyed and destroying it again does nothing, but the
  // reference taken at its creation must still be dropped.
  g_source_destroy(timer);
  g_source_unref(timer);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  // A cancelled call may return before the killed process is reaped, so it is waited for here.
  if (cancelled) g_subprocess_wait(process, nullptr, nullptr);
}

// Runs the sandbox once with the helper's probe argument; empty when it
// started, else why not.
std::string probe(const fs::path& bubblewrap, const SandboxPlaces& places) {
  // A folder for the probe like a game's, so the mounts are the same.
  runtime::GLibError error;
  const runtime::GLibText folder(g_dir_make_tmp("grivlo-XXXXXX", error.out()));
  if (!folder) return error ? std::string(error.message()) : "no temporary folder";
  SandboxPlaces probed = places;
  probed.coreFolder = folder.get();
  // -1 leaves out --info-fd, as the trial needs no report from bubblewrap.
  std::vector<std::string> command = sandboxedCommand(bubblewrap, probed, -1);
  command.push_back(probeArgument);
  std::vector<const gchar*> argv;
  // argv only points into `command`, which must not change or go away before the spawn.
  for (const auto& word : command) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  std::string reason;
  const auto flags = GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE);
  auto launcher = runtime::GObjectRef<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(flags));
  const auto environment = helperEnvironment();
  std::vector<const gchar*> envp;
  for (const auto& variable : environment) envp.push_back(variable.c_str());
  envp.push_back(nullptr);
  // Replaces the inherited environment as a whole, so only the listed variables reach the program.
  g_subprocess_launcher_set_environ(launcher.get(), const_cast<gchar**>(envp.data()));
  const auto process =
      runtime::GObjectRef<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), error.out()));
  launcher.reset();
  if (!process) {
    reason = error ? std::string(error.message()) : "cannot be started";
  } else {
    ProbeRun run;
    awaitProbe(process.get(), run);
    // The timeout is tested first because cancelling also fills `failure`, with a less telling
    // text. The exit status may be asked for only after a normal exit, hence the order in the last
    // test.
    if (run.timedOut)
      reason = "no answer within " + std::to_string(probeTimeLimit.count()) + " ms";
    else if (!run.failure.empty())
      reason = run.failure;
    else if (!g_subprocess_get_if_exited(process.get()) || g_subprocess_get_exit_status(process.get()) != 0)
      reason = firstLine(run.errors);
  }
  std::error_code ignored;
  // A folder that cannot be removed does not change the outcome, so the error is dropped.
  fs::remove_all(probed.coreFolder, ignored);
  return reason;
}

// Messages count as the same only when their whole text matches, so a new reason is logged again.
// The "%s" keeps percent signs in a message from being read as a format.
void logOnce(const std::string& message) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  if (logged.insert(message).second) g_warning("%s", message.c_str());
}

void logOutsideSandbox(const char* why) {
  const runtime::GLibText message(
      g_strdup_printf("Game cores run outside their sandbox: %s; each core still runs under its own "
                      "system call filter, and file rules where the kernel has them",
                      why));
  logOnce(message.str());
}

fs::path bubblewrapProgram() {
  // The chosen path is not checked here; a wrong one shows up as a failed trial.
  if (const char* chosen = std::getenv("TALVO_GRIVLO_BWRAP"); chosen && *chosen) return chosen;
  const runtime::GLibText found(g_find_program_in_path("bwrap"));
  return fs::path(found.str());
}

} // namespace

// Bubblewrap carries out the mount options in the order given, so a later one can cover an earlier
// one.
std::vector<std::string> sandboxedCommand(const fs::path& bubblewrap, const SandboxPlaces& places, int infoDescriptor) {
  std::vector<std::string> command{bubblewrap.string()};
  // Every namespace (network, processes, mounts, IPC, host name, user where it
  // can), no capabilities even for root, a session of its own (no typing into
  // the terminal), ended with the browser, the helper itself as the first
  // process of its namespace so ending it ends the sandbox.
  add(command, {"--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL", "--as-pid-1"});
  add(command, {"--ro-bind", "/usr", "/usr"});
  // On a merged /usr, /bin is a link to usr/bin and becomes "--symlink usr/bin /bin"; a real
  // folder is bound read-only, and one that does not exist is left out.
  for (const char* folder : systemFolders) {
    std::error_code error;
    if (fs::is_symlink(folder, error))
      add(command, {"--symlink", fs::read_symlink(folder, error).string(), folder});
    else if (fs::is_directory(folder, error))
      add(command, {"--ro-bind", folder, folder});
  }
  add(command, {"--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache"});
  add(command, {"--ro-bind-try", "/etc/localtime", "/etc/localtime"});
  // The empty /tmp must come before the binds below: a core folder under /tmp, like the trial's,
  // would otherwise be hidden by it.
  add(command, {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});
  add(command, {"--ro-bind-try", places.coreDirectory.string(), places.coreDirectory.string()});
  // Without "-try" a missing source makes bubblewrap fail, which is wanted for the program and the
  // core's folder. That folder is the only bind that can be written to.
  add(command, {"--ro-bind", places.program.string(), places.program.string()});
  add(command, {"--bind", places.coreFolder.string(), places.coreFolder.string()});
  add(command, {"--chdir", places.coreFolder.string()});
  if (infoDescriptor >= 0) add(command, {"--info-fd", std::to_string(infoDescriptor)});
  // Ends bubblewrap's own options; whatever a caller appends goes to the helper, as the trial does
  // with its argument.
  add(command, {"--", places.program.string()});
  return command;
}

std::vector<std::string> helperEnvironment() {
  std::vector<std::string> environment{"TALVO_LIBRETRO_DIR=" + coreDirectory().string()};
  for (const char* name : passedVariables)
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  return environment;
}

std::optional<fs::path> usableBubblewrap(const SandboxPlaces& places) {
  const fs::path bubblewrap = bubblewrapProgram();
  // This outcome is not remembered, so the search is made again on the next call.
  if (bubblewrap.empty()) {
    logOutsideSandbox("bwrap (bubblewrap) is not installed");
    return std::nullopt;
  }
  static std::mutex mutex;
  static std::map<std::pair<fs::path, fs::path>, bool> known;
  // Held during the trial as well, so a second caller waits for the result instead of starting its
  // own.
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(bubblewrap, places.program);
  auto found = known.find(key);
  if (found == known.end()) {
    const std::string reason = probe(bubblewrap, places);
    if (!reason.empty()) {
      const runtime::GLibText why(g_strdup_printf("%s cannot start here (%s)", bubblewrap.c_str(), reason.c_str()));
      logOutsideSandbox(why.get());
    }
    // Failures are kept too: a pair of programs that failed once is not tried again in this
    // process.
    found = known.emplace(key, reason.empty()).first;
  }
  return found->second ? std::optional(bubblewrap) : std::nullopt;
}

// Each test names a loss only when no other layer makes up for it. With just noNewPrivileges and
// namespaces (1 + 16 = 17), only the missing system call filter is logged.
void reportConfinement(std::uint32_t layers) {
  if (!(layers & Confinement::noNewPrivileges))
    logOnce("Game cores run unconfined: the kernel refused to take new privileges away from their helpers");
  // Held back when noNewPrivileges is missing, as the filter depends on it and the message above
  // already covers the case.
  if ((layers & Confinement::noNewPrivileges) && !(layers & Confinement::systemCallFilter))
    logOnce("Game cores run without a system call filter: the kernel has no seccomp filters");
  if (!(layers & (Confinement::namespaces | Confinement::fileRules)))
    logOnce("Game cores can read the user's files: neither a sandbox nor Landlock file rules are available");
  if (!(layers & (Confinement::namespaces | Confinement::networkRules | Confinement::systemCallFilter)))
    logOnce("Game cores can reach the network: neither a sandbox nor a system call filter is available");
}

} // namespace grivlo::helper
