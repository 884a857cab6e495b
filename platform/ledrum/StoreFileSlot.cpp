/*
 * Keeps one live FileSlot per path, so that stores opened on the same file share its bytes and
 * take turns writing them. A read is answered from the known bytes while a write is queued,
 * running or was refused in the background, or while the file's stamp still matches; otherwise it
 * goes to the disk. Writes run on the caller's thread or on a writer thread that keeps just the
 * newest queued bytes, and noteWritten reports their results. Pending saves are waited for before
 * a flush, because they may still queue a write.
 */
#include "ledrum/StoreFileSlot.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/BackgroundThreads.h"
#include "runtime/FileStorage.h"

namespace ledrum::detail {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<FileSlot>> slots;

  std::vector<std::shared_ptr<FileSlot>> live() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<FileSlot>> found;
    for (auto& [path, weak] : slots)
      if (auto slot = weak.lock()) found.push_back(std::move(slot));
    return found;
  }

  // Nothing queued is lost when the program ends.
  ~Registry() {
    for (auto& slot : live()) {
      slot->waitForPendingSaves();
      slot->flush();
    }
  }
};

Registry& registry() {
  static Registry shared;
  return shared;
}

} // namespace

std::shared_ptr<FileSlot> FileSlot::forPath(const std::filesystem::path& file) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  // The lock is held until the new slot is stored, so two callers cannot each make one for the
  // same path. Normalising works on the text alone: a/./b and a/b share a slot, a symbolic link
  // and its target do not.
  auto& weak = shared.slots[file.lexically_normal().string()];
  if (auto slot = weak.lock()) return slot;
  // The process's first slot of the file: no write of it runs, and what a
  // write killed mid-way left beside it goes.
  if (const int removed = runtime::removeLeftoverTemporaries(file); removed > 0)
    g_message("store %s: %d temporary files of an earlier run removed", file.c_str(), removed);
  auto slot = std::make_shared<FileSlot>(file);
  // This weak reference lets the writer thread keep the slot alive, and lets a retry look for it
  // without doing so.
  slot->self = slot;
  weak = slot;
  return slot;
}

void FileSlot::flushAll() {
  for (auto& slot : registry().live()) {
    slot->waitForPendingSaves();
    slot->flush();
  }
}

FileSlot::~FileSlot() { flush(); }

std::optional<FileSlot::Stamp> FileSlot::stampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  // Size and time alone could match after a replacement; the device and inode help tell another
  // file under the same name apart.
  return Stamp{static_cast<std::uintmax_t>(info.st_dev), static_cast<std::uintmax_t>(info.st_ino),
               static_cast<std::uintmax_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
               static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

std::expected<SharedBytes, runtime::FileError> FileSlot::read(std::uintmax_t maxBytes) {
  {
    std::lock_guard lock(mutex);
    // The disk may be older than the known bytes here, so reading it would bring back content that
    // a handed-over change has already replaced.
    if (known && (queued || writing || behind)) return known;
    if (known && knownStamp && stampOf(file) == knownStamp) return known;
  }
  const auto before = stampOf(file);
  auto bytes = runtime::readWholeFile(file, maxBytes);
  if (!bytes) return std::unexpected(bytes.error());
  auto read = std::make_shared<const std::string>(std::move(*bytes));
  // Unchanged while it was read: later reads take these bytes for as long as
  // the file keeps its stamp, instead of reading a large store again.
  std::lock_guard lock(mutex);
  if (!queued && !writing && !behind && before && stampOf(file) == before) {
    known = read;
    knownStamp = before;
  }
  return read;
}

void FileSlot::describe(runtime::StoredData data) {
  std::lock_guard lock(mutex);
  what = data;
}

std::optional<runtime::StoredData> FileSlot::describedData() const {
  std::lock_guard lock(mutex);
  return what;
}

void FileSlot::noteWritten(const std::expected<void, runtime::FileError>& written, const SharedBytes& bytes,
                           std::vector<runtime::StoredData> kinds) {
  std::vector<runtime::StoredData> saved;
  {
    std::lock_guard lock(mutex);
    if (kinds.empty() && what) kinds.push_back(*what);
    if (kinds.empty()) return;
    if (written) {
      // A success covers earlier refusals too: after a refused write of kind A, a successful one
      // of kind B reports both as written.
      saved = std::exchange(unsaved, {});
    } else {
      for (const auto kind : kinds)
        if (std::ranges::find(unsaved, kind) == unsaved.end()) unsaved.push_back(kind);
    }
  }
  const std::string key = retryKey();
  if (written) {
    // The retry holds older bytes; run after this write, it would put them back over the newer
    // ones.
    runtime::forgetStoreRetry(key);
    for (const auto kind : kinds)
      if (std::ranges::find(saved, kind) == saved.end()) saved.push_back(kind);
    for (const auto kind : saved) runtime::reportStoreWritten(kind);
    return;
  }
  for (const auto kind : kinds) runtime::reportStoreNotSaved(kind, written.error());
  // One retry for the file; each kind it carries is named once more at quit.
  for (const auto kind : kinds)
    runtime::keepStoreRetry(key, kind, [weak = self, path = file, bytes, kinds]() -> std::optional<runtime::FileError> {
      if (const auto slot = weak.lock()) {
        const auto again = slot->writeChanges(bytes, kinds);
        return again ? std::nullopt : std::optional(again.error());
      }
      // Every store of the file is gone (its window closed): the bytes still go.
      const auto again = runtime::writeFileAtomically(path, *bytes);
      if (!again) return again.error();
      for (const auto kind : kinds) runtime::reportStoreWritten(kind);
      return std::nullopt;
    });
}

std::expected<void, runtime::FileError> FileSlot::write(SharedBytes bytes, std::optional<runtime::StoredData> as) {
  std::vector<runtime::StoredData> kinds;
  if (as) kinds.push_back(*as);
  return writeChanges(std::move(bytes), std::move(kinds));
}

std::expected<void, runtime::FileError> FileSlot::writeChanges(SharedBytes bytes,
                                                               std::vector<runtime::StoredData> kinds) {
  std::unique_lock lock(mutex);
  queued.reset(); // superseded: these bytes are newer
  idle.wait(lock, [&] { return !writing; });
  writing = true;
  // Readers get the new bytes from here on, though the disk still has the old ones. Without a
  // stamp, they are served only because writing is set.
  known = bytes;
  knownStamp.reset();
  lock.unlock();
  const auto result = runtime::writeFileAtomically(file, *bytes);
  const bool written = result.has_value();
  const auto stamp = written ? stampOf(file) : std::nullopt;
  lock.lock();
  writing = false;
  if (written) {
    behind = false;
    if (known == bytes) knownStamp = stamp;
  } else {
    // The file keeps what it held; read it again next time.
    known.reset();
    behind = false;
  }
  idle.notify_all();
  lock.unlock();
  noteWritten(result, bytes, std::move(kinds));
  return result;
}

void FileSlot::writeInBackground(SharedBytes bytes, std::optional<runtime::StoredData> as) {
  std::lock_guard lock(mutex);
  // Superseded bytes carried their changes into these.
  if (!queued) queuedKinds.clear();
  const auto kind = as ? as : what;
  if (kind && std::ranges::find(queuedKinds, *kind) == queuedKinds.end()) queuedKinds.push_back(*kind);
  known = bytes;
  knownStamp.reset();
  queued = std::move(bytes);
  if (writing) return;
  writing = true;
  // Quitting joins the writer after its last write: nothing stored is lost.
  runtime::startBackgroundThread("store-write", [slot = self.lock()](std::stop_token) { drain(slot); });
}

// The slot is taken by value, so it outlives its stores until the queued bytes have been tried.
// Bytes queued during a write are found by the next turn of the loop; if several arrived, just the
// newest are written.
void FileSlot::drain(std::shared_ptr<FileSlot> slot) {
  std::unique_lock lock(slot->mutex);
  while (slot->queued) {
    auto bytes = std::move(slot->queued);
    slot->queued.reset();
    auto kinds = std::exchange(slot->queuedKinds, {});
    lock.unlock();
    const auto result = runtime::writeFileAtomically(slot->file, *bytes);
    const bool written = result.has_value();
    const auto stamp = written ? stampOf(slot->file) : std::nullopt;
    if (!written)
      g_warning("store file %s could not be written; its content is kept for the next write", slot->file.c_str());
    lock.lock();
    // A failure superseded by newer bytes already waiting says nothing yet:
    // those bytes carry its changes too.
    if (written || !slot->queued) {
      lock.unlock();
      slot->noteWritten(result, bytes, kinds);
      lock.lock();
    } else {
      // The refused kinds join the waiting ones: with A refused and B queued, the next write
      // answers for B and A.
      for (const auto kind : kinds)
        if (std::ranges::find(slot->queuedKinds, kind) == slot->queuedKinds.end()) slot->queuedKinds.push_back(kind);
    }
    // After a refusal the file still holds its old content, so behind keeps read on the known
    // bytes until a later write settles it.
    slot->behind = !written;
    if (slot->known == bytes && !slot->queued) slot->knownStamp = stamp;
  }
  slot->writing = false;
  slot->idle.notify_all();
}

void FileSlot::beginPendingSaves() {
  std::lock_guard lock(mutex);
  // A count rather than a flag, since several stores of one file can each have a save running:
  // with two, the first to end leaves 1 and wakes nobody.
  ++pendingSaves;
}

void FileSlot::endPendingSaves() {
  std::lock_guard lock(mutex);
  if (--pendingSaves == 0) savesDone.notify_all();
}

void FileSlot::waitForPendingSaves() {
  std::unique_lock lock(mutex);
  savesDone.wait(lock, [&] { return pendingSaves == 0; });
}

void FileSlot::flush() {
  std::unique_lock lock(mutex);
  // This waits for the attempts, not for success: bytes the disk refused end the wait too. The
  // writer thread clears writing after its last report, so its results have been told by then.
  idle.wait(lock, [&] { return !writing && !queued; });
}

} // namespace ledrum::detail
