#pragma once
// Compiles a content-rule list into the engine's filter store in a process of
// its own (talvo-filter-compiler), so the engine's compile never holds up the
// window; the caller then loads the stored result, which is quick. Main thread.
#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace nembra {

enum class FilterCompileError {
  helperMissing, // no compiler program where it belongs
  helperFailed,  // it could not start, crashed or ended without a verdict
  refused,       // the engine refused the list
  timedOut,      // it ran past the time limit and was stopped
};

std::string_view toRaw(FilterCompileError error);

struct FilterCompileRequest {
  std::filesystem::path storeFolder;
  std::string identifier;
  GBytes* source = nullptr; // the rule list; the compile holds its own reference
  std::chrono::milliseconds timeLimit;
};

using FilterCompileDone = std::function<void(std::expected<void, FilterCompileError>)>;

// done runs once on the main loop, after the program has ended.
void compileFilterInHelper(const FilterCompileRequest& request, FilterCompileDone done);
// The same with the rule list read from input (a descriptor it takes over)
// instead of request.source: tests hand the program a pipe they hold open.
void compileFilterFromInput(const FilterCompileRequest& request, int input, FilterCompileDone done);

// TALVO_FILTER_COMPILER when set, else beside the library (the build tree),
// else its installed place.
std::filesystem::path filterCompilerProgram();

} // namespace nembra
