/*
 * Counts the open holds, repeats each one on the default GApplication if there is one, and runs
 * the queued callbacks once the count is back at zero.
 */
#include "gameplayer/EmulatorSaveGuard.h"

#include <gio/gio.h>

#include <vector>

namespace gameplayer {
namespace {

int count = 0;

std::vector<std::function<void()>>& waiters() {
  static std::vector<std::function<void()>> list;
  return list;
}

} // namespace

void EmulatorSaveGuard::hold() {
  ++count;
  if (auto* app = g_application_get_default()) g_application_hold(app);
}

void EmulatorSaveGuard::release() {
  if (count == 0) return;
  --count;
  if (auto* app = g_application_get_default()) g_application_release(app);
  if (count > 0) return;
  // Emptied before the callbacks run, so one that calls whenIdle again does not alter the vector
  // being walked.
  auto ready = std::move(waiters());
  waiters().clear();
  for (auto& done : ready) done();
}

int EmulatorSaveGuard::pending() { return count; }

void EmulatorSaveGuard::whenIdle(std::function<void()> done) {
  if (count == 0) return done();
  waiters().push_back(std::move(done));
}

} // namespace gameplayer
