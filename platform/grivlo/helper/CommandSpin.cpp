/*
 * Spins on the socket for the current window, then sleeps in poll if nothing came, and sizes the
 * next window by the whole wait.
 */
#include "helper/CommandSpin.h"

#include <poll.h>

#include <cerrno>

namespace grivlo::helper {

void CommandSpin::awaitCommand() {
  const auto ready = std::chrono::steady_clock::now();
  if (!spinUntilReadable(socket, backoff.window())) {
    pollfd entry{socket, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {}
  }
  backoff.arrived(std::chrono::duration_cast<SpinBackoff::Microseconds>(std::chrono::steady_clock::now() - ready));
}

} // namespace grivlo::helper
