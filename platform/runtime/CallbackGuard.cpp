/*
 * Rethrows the exception being handled to log it by type; outside a catch block the bare throw
 * would end the program.
 */
#include "runtime/CallbackGuard.h"

#include <glib.h>

#include <typeinfo>

namespace runtime {

void logEscapedException(const char* where) noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    g_warning("%s: a callback threw %s: %s", where, typeid(error).name(), error.what());
  } catch (...) {
    g_warning("%s: a callback threw something that is not an exception", where);
  }
}

} // namespace runtime
