#pragma once
// The process's one view of a store file. Every store value of a path goes
// through its slot, so bytes still on their way to disk already count as the
// file's content, and writes of the path happen one at a time, in order.
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ledrum/StoreError.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"

namespace ledrum::detail {

using SharedBytes = std::shared_ptr<const std::string>;

class FileSlot {
public:
  static std::shared_ptr<FileSlot> forPath(const std::filesystem::path& file);
  // Waits for stores' pending saves and writes still queued.
  static void flushAll();

  explicit FileSlot(std::filesystem::path file) : file(std::move(file)) {}
  ~FileSlot();
  FileSlot(const FileSlot&) = delete;
  FileSlot& operator=(const FileSlot&) = delete;

  // What the file holds, counting queued writes; read from disk only when it
  // may have changed since this process last wrote it.
  std::expected<SharedBytes, runtime::FileError> read(std::uintmax_t maxBytes);
  // The key of the file's change kept for the last try at quit (keepStoreRetry).
  std::string retryKey() const { return "store:" + file.string(); }
  // Writes before returning (after any queued writes, which it supersedes).
  // `as` names the change for a notice instead of the file's own data.
  std::expected<void, runtime::FileError> write(SharedBytes bytes,
                                                std::optional<runtime::StoredData> as = std::nullopt);
  // The same for bytes that carry changes of several kinds, each named when
  // the write is refused; none named: the file's own data.
  std::expected<void, runtime::FileError> writeChanges(SharedBytes bytes, std::vector<runtime::StoredData> kinds);
  // Writes on a worker thread; when writes come faster than the disk, only the
  // newest waiting bytes are written, and a refusal names the kinds of every
  // change they carry.
  void writeInBackground(SharedBytes bytes, std::optional<runtime::StoredData> as = std::nullopt);
  void flush();

  // A store's read, merge and write of the file, one store at a time,
  // whichever thread it runs on.
  std::mutex& exclusive() { return storeMutex; }
  // A store's saves waiting on its worker: until they are done, other stores
  // of the file wait before they read it, and so see them at once.
  void beginPendingSaves();
  void endPendingSaves();
  void waitForPendingSaves();

  // What the file holds, for the notice of a write the system refused; the
  // refused bytes are then kept for the last try at quit. Unnamed files are
  // not reported.
  void describe(runtime::StoredData data);
  std::optional<runtime::StoredData> describedData() const;

private:
  struct Stamp {
    std::uintmax_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };
  static std::optional<Stamp> stampOf(const std::filesystem::path& file);
  static void drain(std::shared_ptr<FileSlot> slot);
  // Reports a write's result (any thread, without the lock held).
  void noteWritten(const std::expected<void, runtime::FileError>& written, const SharedBytes& bytes,
                   std::vector<runtime::StoredData> kinds);

  std::filesystem::path file;
  std::weak_ptr<FileSlot> self;
  mutable std::mutex mutex;
  std::condition_variable idle;
  std::mutex storeMutex;
  int pendingSaves = 0;
  std::condition_variable savesDone;
  SharedBytes queued;              // newest bytes waiting for the worker
  bool writing = false;            // a write is under way
  SharedBytes known;               // the file's content as this process left it
  std::optional<Stamp> knownStamp; // the file's stamp right after `known` landed
  bool behind = false;             // the last queued write failed: `known` is still the content
  std::optional<runtime::StoredData> what;
  std::vector<runtime::StoredData> queuedKinds; // none: the file's own data
  std::vector<runtime::StoredData> unsaved;     // kinds told as not saved; a good write saves them all
};

} // namespace ledrum::detail
