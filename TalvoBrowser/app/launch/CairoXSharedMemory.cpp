#include "app/launch/CairoXSharedMemory.h"

#include <dlfcn.h>
#include <glib.h>

#include <atomic>

namespace {

std::atomic<bool> keptOff{false};

} // namespace

namespace app {

void keepCairoOffXSharedMemory() { keptOff.store(true, std::memory_order_relaxed); }

bool cairoKeptOffXSharedMemory() { return keptOff.load(std::memory_order_relaxed); }

} // namespace app

// Takes the place of libXext's function for every library in the process (the
// program exports it): once kept off, every caller is answered no; before,
// every caller gets libXext's answer.
extern "C" __attribute__((visibility("default"))) int XShmQueryExtension(void* display) {
  if (app::cairoKeptOffXSharedMemory()) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true, std::memory_order_relaxed))
      g_debug("X shared memory: every caller in this process is told the server has none");
    return 0;
  }
  using Query = int (*)(void*);
  static const auto next = reinterpret_cast<Query>(::dlsym(RTLD_NEXT, "XShmQueryExtension"));
  return next ? next(display) : 0;
}
