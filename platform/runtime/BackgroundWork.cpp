#include "runtime/BackgroundWork.h"

#include <gio/gio.h>

#include "runtime/CallbackGuard.h"
#include "runtime/GLibOwnership.h"

namespace runtime::detail {
namespace {

struct Job {
  std::function<void()> work;
  std::function<void()> deliver;
  Cancellable cancellable;
};

void runJob(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  if (!job->cancellable.isCancelled()) callFromC("background work", job->work);
  g_task_return_boolean(task, TRUE);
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
  g_task_run_in_thread(task.get(), runJob);
}

} // namespace runtime::detail
