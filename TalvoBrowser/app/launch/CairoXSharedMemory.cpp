#include "app/launch/CairoXSharedMemory.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<bool> keptOff{false};

} // namespace

namespace app {

void keepCairoOffXSharedMemory() { keptOff.store(true, std::memory_order_relaxed); }

bool cairoKeptOffXSharedMemory() { return keptOff.load(std::memory_order_relaxed); }

} // namespace app

// Takes the place of libXext's function for every library in the process (the
// program exports it); everyone but cairo's chosen renderer gets libXext's answer.
extern "C" __attribute__((visibility("default"))) int XShmQueryExtension(void* display) {
  if (app::cairoKeptOffXSharedMemory()) return 0;
  using Query = int (*)(void*);
  static const auto next = reinterpret_cast<Query>(::dlsym(RTLD_NEXT, "XShmQueryExtension"));
  return next ? next(display) : 0;
}
