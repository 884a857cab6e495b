#pragma once
// Our closures run from C callbacks (main-loop sources, GIO and libsoup
// completions, libsecret): an exception must never unwind through GLib's C
// frames. Each trampoline calls its closure through here, which logs what
// escaped and lets the loop go on.
#include <exception>
#include <utility>

namespace runtime {

// Logs an exception that escaped a closure called from `where` (the current exception).
void logEscapedException(const char* where) noexcept;

// Calls `callable`; false when it threw (the exception is logged and dropped).
template <class Callable>
bool callFromC(const char* where, Callable&& callable) noexcept {
  try {
    std::forward<Callable>(callable)();
    return true;
  } catch (...) {
    logEscapedException(where);
    return false;
  }
}

} // namespace runtime
