#include "runtime/BackgroundWork.h"

#include <gio/gio.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "runtime/BackgroundThreads.h"
#include "runtime/CallbackGuard.h"
#include "runtime/GLibOwnership.h"

namespace runtime::detail {
namespace {

struct Job {
  std::function<void()> work;
  std::function<void()> deliver;
  Cancellable cancellable;
};

// Work handed to GIO's pool whose step on the worker has not ended. GIO never
// joins its pool's threads: quitting waits here instead, or the exit handlers
// would destroy the statics (number-word tables, caches) a worker still reads.
struct PoolWork {
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t unfinished = 0;

  void add() {
    std::lock_guard lock(mutex);
    ++unfinished;
  }
  void remove() {
    std::lock_guard lock(mutex);
    if (--unfinished == 0) finished.notify_all();
  }
  void waitUntilNone() {
    std::unique_lock lock(mutex);
    finished.wait(lock, [this] { return unfinished == 0; });
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return unfinished;
  }
};

PoolWork& poolWork() {
  // Never destroyed: a worker counts itself out after main has returned.
  static auto* work = new PoolWork();
  return *work;
}

void runJob(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  if (!job->cancellable.isCancelled()) callFromC("background work", job->work);
  g_task_return_boolean(task, TRUE);
  poolWork().remove();
}

void finishJob(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  // Both closures were made on this thread and may hold main-thread objects:
  // release them here, not wherever the task happens to be finalised.
  auto work = std::move(job->work);
  auto deliver = std::move(job->deliver);
  job->work = nullptr;
  job->deliver = nullptr;
  if (!job->cancellable.isCancelled()) callFromC("background result", deliver);
}

} // namespace

void runOnWorker(std::function<void()> work, std::function<void()> deliver, const Cancellable& cancellable) {
  auto* job = new Job{std::move(work), std::move(deliver), cancellable};
  // The token is checked by hand: GTask would otherwise report cancellation
  // before the worker has let go of the job.
  const auto task = GObjectRef<GTask>::adopt(g_task_new(nullptr, nullptr, finishJob, nullptr));
  g_task_set_task_data(task.get(), job, [](gpointer data) { delete static_cast<Job*>(data); });
  poolWork().add();
  g_task_run_in_thread(task.get(), runJob);
}

} // namespace runtime::detail

namespace runtime {

std::size_t unfinishedBackgroundWork() { return detail::poolWork().count(); }

void endBackgroundWork() {
  // Pool work may start threads of ours and those threads may hand work to the
  // pool as they end: both are waited for until neither has any left.
  do {
    detail::poolWork().waitUntilNone();
    endBackgroundThreads();
  } while (unfinishedBackgroundWork() > 0);
}

} // namespace runtime
