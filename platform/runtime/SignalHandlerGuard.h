#pragma once
// gtkmm calls each handler connected with signal_*().connect, and each
// Glib::signal_idle() or signal_timeout() slot, inside a catch that hands what
// escaped to Glib's exception handlers, and without one it aborts the program.
// This one logs the exception as callFromC does, and the main loop goes on.
// Handlers are kept per thread: call it on the main thread, before the loop.
// Header only: for programs that link gtkmm or glibmm.
#include <glibmm/exceptionhandler.h>

#include "runtime/CallbackGuard.h"

namespace runtime {

inline void guardSignalHandlers() {
  Glib::add_exception_handler([] { logEscapedException("signal handler"); });
}

} // namespace runtime
