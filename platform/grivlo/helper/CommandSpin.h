#pragma once
// The helper's wait for the browser's next command. While commands come back
// to back (frames run as fast as they can) it spins on its socket for a
// moment first, so neither side sleeps and is woken for every frame; once they
// come paced, far apart, it only sleeps (SpinBackoff).
#include "grivlo/SpinBackoff.h"

namespace grivlo::helper {

class CommandSpin {
public:
  // The longest spin: well beyond the browser's turn between an answer and the
  // next command, well below the gap a paced game leaves.
  static constexpr SpinBackoff::Microseconds longest{250};

  explicit CommandSpin(int socket) : socket(socket) {}

  // Returns once the socket has something to read (or hangs up or fails).
  void awaitCommand();

private:
  int socket;
  SpinBackoff backoff{longest, longest};
};

} // namespace grivlo::helper
