/*
 * Keeps each store's list in step with its folder on disk. A save or delete becomes a step on the
 * folder's queue and runs in the background on a copy of the disk store. Its list then goes to
 * every connected store through written, and only after that does the caller's completion run. A
 * failed step changes no list and reports its error.
 */
#include "export/SavedPageStore.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "runtime/BackgroundWork.h"

namespace {

using Outcome = std::expected<std::vector<SavedPageRecord>, SavedPageStoreError>;

// One queue per store folder for the process: a step starts when the one
// before it has been applied on the main thread.
class FolderQueue {
public:
  using Step = std::function<Outcome()>;
  using Done = std::function<void(Outcome)>;

  // The path is normalised so that "a/./b" and "a/b" share one queue. Queues stay in the map,
  // which keeps the pointer held by a running step valid.
  static FolderQueue& of(const std::filesystem::path& folder) {
    static std::map<std::filesystem::path, std::unique_ptr<FolderQueue>> queues;
    auto& queue = queues[folder.lexically_normal()];
    if (!queue) queue = std::make_unique<FolderQueue>();
    return *queue;
  }

  void enqueue(Step step, Done done) {
    pending.push_back({std::move(step), std::move(done)});
    if (!running) startNext();
  }

  // Every store of the folder takes the list that a step wrote.
  sigc::signal<void(const std::vector<SavedPageRecord>&)> written;

private:
  struct Job {
    Step step;
    Done done;
  };

  // running stays true while the callbacks of a step run, so a completion that enqueues another
  // step only appends it; the startNext at the end picks it up.
  void startNext() {
    if (pending.empty()) {
      running = false;
      return;
    }
    running = true;
    auto job = std::move(pending.front());
    pending.pop_front();
    runtime::runInBackground(std::move(job.step), [this, done = std::move(job.done)](Outcome outcome) {
      if (outcome) written.emit(*outcome);
      done(std::move(outcome));
      startNext();
    });
  }

  std::deque<Job> pending;
  bool running = false;
};

} // namespace

SavedPageStore::SavedPageStore(SavedPageDiskStore diskStore)
    : diskStore_(std::move(diskStore)), pages_(diskStore_.loadIndex()) {
  // The store is sigc::trackable, so this connection ends with it.
  FolderQueue::of(diskStore_.directory()).written.connect(sigc::mem_fun(*this, &SavedPageStore::take));
}

void SavedPageStore::take(std::vector<SavedPageRecord> pages) {
  // An unchanged list raises no signal.
  if (pages == pages_) return;
  pages_ = std::move(pages);
  pagesChanged.emit();
}

void SavedPageStore::savePage(const std::string& title, const foundation::URL& sourceURL, std::string archiveData,
                              Completion completion) {
  // Taken before queueing, so the time is that of the request and not of the step's turn.
  const auto now = foundation::Date::now();
  FolderQueue::of(diskStore_.directory())
      .enqueue([disk = diskStore_, title, sourceURL, data = std::move(archiveData),
                now] { return disk.save(data, title, sourceURL, now); },
               lifetime.guard([completion = std::move(completion)](Outcome outcome) {
                 if (outcome) completion({});
                 else completion(std::unexpected(outcome.error()));
               }));
}

void SavedPageStore::deletePage(const foundation::UUID& id, Completion completion) {
  // Looks at the list in memory, so a page whose save is still queued is not found yet. In that
  // case the completion runs before this call returns.
  const bool listed = std::any_of(pages_.begin(), pages_.end(), [&](const SavedPageRecord& page) { return page.id == id; });
  if (!listed) {
    completion({});
    return;
  }
  FolderQueue::of(diskStore_.directory())
      .enqueue([disk = diskStore_, id] { return disk.remove(id); },
               lifetime.guard([completion = std::move(completion)](Outcome outcome) {
                 if (outcome) completion({});
                 else completion(std::unexpected(outcome.error()));
               }));
}
