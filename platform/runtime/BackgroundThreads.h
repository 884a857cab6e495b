#pragma once
// Threads of our own that quitting ends. Each is started here with the
// process's stop token, checks it between steps and returns once a stop is
// requested; the end of main asks them all to stop and joins them, before the
// libraries they use are torn down. None is detached, so none can still run
// once its owner is gone, and quitting waits only for the step each is in.
#include <cstddef>
#include <functional>
#include <stop_token>

namespace runtime {

// Runs `body` on a thread of its own (named for debuggers, at most 15 bytes shown).
void startBackgroundThread(const char* name, std::function<void(std::stop_token)> body);

// Requests every background thread to stop and joins them, those they start
// meanwhile too; threads started afterwards get a fresh token. Main thread.
void endBackgroundThreads();

// Threads started here that have not returned yet.
std::size_t runningBackgroundThreads();

} // namespace runtime
