/*
 * Compiles a rule list in a separate program and reports the outcome through a callback. The list
 * is copied into a memory file on a worker, the program starts with that file as its standard
 * input, and its exit status becomes success or a FilterCompileError, with its standard error
 * going to the log. The input descriptor changes owner on the way, ending with the launcher.
 * `done` can run before the call returns when no program can be started.
 */
#include "nembra/FilterCompiler.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "FilterCompilerPaths.h"
#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

namespace fs = std::filesystem;

namespace nembra {

namespace {

// The rule list as the program's standard input: a memory file, so the
// program reads it at its own pace and a program that dies early cannot
// break a pipe under the browser. -1 when it cannot be made.
int inputFileOf(GBytes* source) {
  const int file = ::memfd_create("talvo-rule-list", MFD_CLOEXEC);
  if (file < 0) return -1;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(source, &size));
  while (size > 0) {
    const ssize_t written = ::write(file, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure too, or the loop might never end.
    if (written <= 0) {
      ::close(file);
      return -1;
    }
    // A write may take fewer bytes than asked: if 4,000 of 10,000 are taken, the next pass starts
    // at byte 4,000 with 6,000 left.
    data += written;
    size -= static_cast<gsize>(written);
  }
  // Writing left the offset at the end, and the program inherits that offset: without the rewind
  // it would read an empty list.
  if (::lseek(file, 0, SEEK_SET) != 0) {
    ::close(file);
    return -1;
  }
  return file;
}

// The state of one running compile. `launch` allocates it, `ended` takes it back and frees it, and
// the time limit's callback only borrows it.
struct CompileRun {
  FilterCompileDone done;
  std::string identifier;
  runtime::GObjectRef<GSubprocess> process;
  runtime::SourceHandle limit = {};
  bool timedOut = false;
};

// The program's exit status 1 is the engine's refusal; anything else that is
// not success means the program itself failed.
constexpr int refusedStatus = 1;

void ended(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CompileRun> run(static_cast<CompileRun*>(data));
  // Cancelled while `run` still exists, because the limit's callback holds a bare pointer to it.
  run->limit.cancel();
  GBytes* errorBytes = nullptr;
  runtime::GLibError error;
  const bool communicated =
      g_subprocess_communicate_finish(G_SUBPROCESS(source), result, nullptr, &errorBytes, error.out());
  const auto errors = runtime::GObjectRef<GBytes>::adopt(errorBytes);
  std::string message;
  if (errors) {
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(errors.get(), &size));
    message.assign(text, size);
    while (!message.empty() && g_ascii_isspace(message.back())) message.pop_back();
  }
  if (!communicated) {
    g_warning("content-filter compiler for %s: %s", run->identifier.c_str(), error->message);
    // Without a finished exchange the program may still be running, so it is stopped and its exit
    // status is not consulted. After a timeout it has already been told to stop, and the answer is
    // given below.
    if (!run->timedOut) {
      g_subprocess_force_exit(run->process.get());
      run->done(std::unexpected(FilterCompileError::helperFailed));
      return;
    }
  }
  // Checked before the exit status: a program killed at its limit would otherwise be reported as
  // helperFailed.
  if (run->timedOut) {
    g_warning("content-filter compiler for %s stopped after its time limit", run->identifier.c_str());
    run->done(std::unexpected(FilterCompileError::timedOut));
    return;
  }
  // An exit status exists only after a normal exit. A program ended by a signal fails both tests
  // and counts as helperFailed.
  if (g_subprocess_get_if_exited(run->process.get()) && g_subprocess_get_exit_status(run->process.get()) == 0) {
    run->done({});
    return;
  }
  const bool refused = g_subprocess_get_if_exited(run->process.get()) &&
                       g_subprocess_get_exit_status(run->process.get()) == refusedStatus;
  g_warning("content-filter compiler for %s %s: %s", run->identifier.c_str(), refused ? "refused the list" : "failed",
            message.c_str());
  run->done(std::unexpected(refused ? FilterCompileError::refused : FilterCompileError::helperFailed));
}

void launch(const FilterCompileRequest& request, const fs::path& program, int input, FilterCompileDone done) {
  // With no child setup and the descriptors left open, GLib starts the
  // program with posix_spawn, which costs the window no fork of the whole
  // browser; the program closes what it inherits itself.
  auto launcher =
      runtime::GObjectRef<GSubprocessLauncher>::adopt(g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
          G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE | G_SUBPROCESS_FLAGS_INHERIT_FDS)));
  g_subprocess_launcher_take_stdin_fd(launcher.get(), input);
  // Each word is its own argument: no shell ever reads them.
  const gchar* argv[] = {program.c_str(), request.storeFolder.c_str(), request.identifier.c_str(), nullptr};
  runtime::GLibError error;
  auto process =
      runtime::GObjectRef<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv, error.out()));
  // Dropping the launcher closes this side's input descriptor, whether or not the program started.
  launcher.reset();
  if (!process) {
    g_warning("content-filter compiler %s could not start: %s", program.c_str(), error->message);
    done(std::unexpected(FilterCompileError::helperFailed));
    return;
  }
  // Kept as a plain pointer because `process` is moved into `run` next.
  GSubprocess* started = process.get();
  auto* run = new CompileRun{.done = std::move(done), .identifier = request.identifier, .process = std::move(process)};
  // A list that never finishes compiling is given up: the program is stopped.
  run->limit = runtime::runAfter(request.timeLimit, [run] {
    // Only marks the run and stops the program. The answer still comes from `ended`, so `done` is
    // called once and `run` is freed in one place.
    run->timedOut = true;
    g_subprocess_force_exit(run->process.get());
  });
  g_subprocess_communicate_async(started, nullptr, nullptr, ended, run);
}

} // namespace

std::string_view toRaw(FilterCompileError error) {
  switch (error) {
  case FilterCompileError::helperMissing: return "helperMissing";
  case FilterCompileError::helperFailed: return "helperFailed";
  case FilterCompileError::refused: return "refused";
  case FilterCompileError::timedOut: return "timedOut";
  }
  return "helperFailed";
}

// Looks in order at the environment variable, at two places relative to the library or program
// file that contains this function, and at the installed path. Only the middle two are tested
// here; `runnableCompiler` tests whatever is returned.
fs::path filterCompilerProgram() {
  if (const char* chosen = std::getenv("TALVO_FILTER_COMPILER"); chosen && *chosen) return chosen;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&filterCompilerProgram), &info) && info.dli_fname) {
    const fs::path libraryFolder = fs::absolute(fs::path(info.dli_fname)).parent_path();
    for (const fs::path& candidate : {libraryFolder / kFilterCompilerName, libraryFolder / kFilterCompilerFromLibrary})
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
  }
  return kFilterCompilerInstalled;
}

namespace {

std::optional<fs::path> runnableCompiler() {
  fs::path program = filterCompilerProgram();
  if (::access(program.c_str(), X_OK) == 0) return program;
  g_warning("content-filter compiler missing: %s", program.c_str());
  return std::nullopt;
}

} // namespace

// Takes over `input` in every case, so the caller must not close it: it is closed here when there
// is no program, and otherwise passes to the launcher.
void compileFilterFromInput(const FilterCompileRequest& request, int input, FilterCompileDone done) {
  const auto program = runnableCompiler();
  if (!program) {
    ::close(input);
    done(std::unexpected(FilterCompileError::helperMissing));
    return;
  }
  launch(request, *program, input, std::move(done));
}

void compileFilterInHelper(const FilterCompileRequest& request, FilterCompileDone done) {
  // Checked before the copy, so a missing program costs no worker and no memory file.
  const auto found = runnableCompiler();
  if (!found) {
    done(std::unexpected(FilterCompileError::helperMissing));
    return;
  }
  const fs::path program = *found;
  // Megabytes of rules are copied into the input file on a worker.
  runtime::runInBackground(
      [source = runtime::GObjectRef<GBytes>::retain(request.source)]() mutable {
        const int input = inputFileOf(source.get());
        // The memory file now holds the list, so the worker's reference can go at once.
        source.reset();
        return input;
      },
      [request = FilterCompileRequest{request.storeFolder, request.identifier, nullptr, request.timeLimit}, program,
       done = std::move(done)](int input) mutable {
        if (input < 0) {
          g_warning("content-filter compiler: no input file for %s", request.identifier.c_str());
          done(std::unexpected(FilterCompileError::helperFailed));
          return;
        }
        // The source in this request is null: `launch` needs only the folder, identifier and time
        // limit, and the list arrives through `input`.
        launch(request, program, input, std::move(done));
      });
}

} // namespace nembra
