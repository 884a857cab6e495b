#pragma once
// The JSON file behind one store value: reads with salvage, merges on save,
// writes atomically with sorted keys. A file that cannot be read in full is
// kept beside it (".unreadable-<time>") and reported before anything is
// written over it; when it cannot be moved, the store refuses to write.
//
// Traits give the stored value:
//   using Value = ...;
//   static Value empty();
//   static Value decode(const foundation::Json& document, std::string& problem);  // salvage what decodes
//   static std::expected<foundation::Json, std::string> encode(const Value&);
//   static Value merge(const Value& base, const Value& ours, const Value& theirs);
// and may count the entries a value holds, for the notice of a damaged file,
// when encoding it only to count them would be slow:
//   static std::size_t entryCount(const Value&);
// and may give the file's text directly, the same bytes documentText makes
// of encode(value), when that is much faster than building the document:
//   static std::expected<std::string, std::string> encodeText(const Value&);
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/JsonCoding.h"
#include "foundation/JsonSalvage.h"
#include "ledrum/StoreError.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/BackgroundThreads.h"

namespace ledrum::detail {

// Dates as seconds since 1970, exactly the value in memory.
const foundation::CodingOptions& codingOptions();

struct FileRead {
  enum class Kind { missing, unchanged, parsed, damaged, failed } kind = Kind::missing;
  foundation::Json document; // parsed: a JSON object
  SharedBytes bytes;
  std::string reason;                                     // damaged
  runtime::FileError why = runtime::FileError::ioFailure; // damaged (tooLarge) or failed
  std::optional<foundation::SalvagedJson> salvaged;       // damaged: what its complete part holds
};

// Bytes equal to knownBytes are reported unchanged without parsing.
FileRead readDocument(FileSlot& slot, const SharedBytes& knownBytes);
// What a change kept for the last try at quit is applied to: the file's
// document, nothing for a missing file; a file that still cannot be read gives
// its reason, a damaged one ioFailure (the next start sets it aside).
std::expected<std::optional<foundation::Json>, runtime::FileError> readForLastTry(FileSlot& slot);

// Moves a damaged file aside and reports it (to the person too, when the file
// is named, with why and how many entries were kept); false when it could not
// be moved.
bool setAside(const std::filesystem::path& file, const std::string& reason, std::optional<StoreIssue>& issue,
              std::optional<runtime::StoredData> what = std::nullopt,
              runtime::FileError why = runtime::FileError::ioFailure, std::optional<std::size_t> kept = std::nullopt);

// The document's text with sorted keys.
std::string documentText(const foundation::Json& document);

// Decodes each element of the array under key on its own; a bad element is
// skipped and noted in problem. A missing key is an empty list. A field
// named in `defaults` that does not read takes the value given there and the
// element is kept: a wrong field costs only itself.
template <class T>
std::vector<T> decodeList(const foundation::Json& document, std::string_view key, std::string& problem,
                          const foundation::Json& defaults = foundation::Json::object()) {
  std::vector<T> items;
  const auto it = document.find(std::string(key));
  if (it == document.end() || it->is_null()) return items;
  if (!it->is_array()) {
    problem = std::string(key) + " is not a list";
    return items;
  }
  std::size_t index = 0;
  for (const auto& element : *it) {
    auto decoded = foundation::decodeFromJson<T>(element, codingOptions());
    if (!decoded && problem.empty())
      problem = std::string(key) + "[" + std::to_string(index) + "]: " + decoded.error().description();
    if (!decoded && element.is_object()) {
      auto repaired = element;
      while (!decoded) {
        const auto& path = decoded.error().path;
        const auto field = path.substr(0, path.find_first_of(".["));
        const auto fallback = defaults.find(field);
        if (fallback == defaults.end() || repaired[field] == *fallback) break;
        repaired[field] = *fallback;
        decoded = foundation::decodeFromJson<T>(repaired, codingOptions());
      }
    }
    if (decoded) items.push_back(std::move(*decoded));
    ++index;
  }
  return items;
}

template <class Traits>
class StoreFile {
public:
  using Value = typename Traits::Value;

  // `what` names the data for the person when a write is refused or the file
  // is set aside.
  explicit StoreFile(std::filesystem::path file, std::optional<runtime::StoredData> data = std::nullopt)
      : file(std::move(file)), slot(FileSlot::forPath(this->file)), what(data) {
    if (data) slot->describe(*data);
  }
  // What this store queued is on disk before it goes.
  ~StoreFile() {
    settle();
    slot->flush();
  }
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  const std::filesystem::path& path() const { return file; }
  const std::optional<StoreIssue>& lastIssue() const {
    settle();
    return issue;
  }
  // Why the last write made here before returning failed, if it did.
  std::optional<runtime::FileError> lastWriteFailure() const {
    settle();
    return writeFailure;
  }

  // Never fails: what cannot be read is set aside and the rest is returned.
  Value load() {
    const auto alone = exclusive();
    readBytes.reset();
    auto current = readCurrent(/*writeBackSalvage=*/true);
    base = current ? std::move(*current) : Traits::empty();
    lastWrittenIsBase = false;
    if (readBytes) {
      // The next save finds the file as read and writes without reading it
      // again (a large library is not parsed twice).
      lastBytes = std::exchange(readBytes, nullptr);
      lastWrittenIsBase = true;
      Value loaded = std::move(*base);
      base.reset();
      return loaded;
    }
    return *base;
  }

  // `as` names what changed, for a notice when the write is refused.
  std::expected<void, StoreError> save(const Value& ours, std::optional<runtime::StoredData> as = std::nullopt) {
    const auto alone = exclusive();
    return save(ours, false, kindsOf(as));
  }
  // The same save, merge and encoding included, on this store's worker: the
  // caller goes on at once. Snapshots handed while one is saved coalesce (the
  // newest is written, once), and a refused write names the kinds of every
  // change it carries. Every other call here waits for the worker first.
  void saveInBackground(std::shared_ptr<const Value> snapshot, runtime::StoredData as) {
    std::lock_guard lock(worker->mutex);
    worker->snapshot = std::move(snapshot);
    if (std::ranges::find(worker->kinds, as) == worker->kinds.end()) worker->kinds.push_back(as);
    if (worker->running) return;
    worker->running = true;
    slot->beginPendingSaves();
    // The store waits for its worker before it goes; quitting joins it after its last save.
    runtime::startBackgroundThread("store-save", [this](std::stop_token) { saveSnapshots(); });
  }
  void flush() {
    settle();
    slot->flush();
  }

  // Re-reads the file, applies the change and writes it (keyed stores).
  std::expected<void, StoreError> update(const std::function<void(Value&)>& change,
                                         std::optional<runtime::StoredData> as = std::nullopt) {
    return update(change, false, as);
  }
  // The same, with the file written on a worker thread (see FileSlot).
  std::expected<void, StoreError> updateInBackground(const std::function<void(Value&)>& change,
                                                     std::optional<runtime::StoredData> as = std::nullopt) {
    return update(change, true, as);
  }

  // update() in two steps, for a change that may fail or find nothing to do:
  // the file's value now (a damaged file is set aside first), then the
  // changed value written over it.
  std::expected<Value, StoreError> current() {
    const auto alone = exclusive();
    return readCurrent(/*writeBackSalvage=*/false);
  }
  std::expected<void, StoreError> replace(const Value& value) {
    const auto alone = exclusive();
    if (auto written = write(value, false); !written) return written;
    base.reset();
    lastWrittenIsBase = true;
    return {};
  }

  // The file's value now, without changing what this store knows.
  Value peek() {
    const auto alone = exclusive();
    auto current = readCurrent(/*writeBackSalvage=*/true);
    return current ? std::move(*current) : Traits::empty();
  }

private:
  static std::vector<runtime::StoredData> kindsOf(std::optional<runtime::StoredData> as) {
    return as ? std::vector{*as} : std::vector<runtime::StoredData>{};
  }

  // The background saves: only the worker touches the store's state while
  // one runs, and every call from outside waits until none does.
  struct Worker {
    std::mutex mutex;
    std::condition_variable idle;
    std::shared_ptr<const Value> snapshot;
    std::vector<runtime::StoredData> kinds;
    bool running = false;
  };

  void settle() const {
    std::unique_lock lock(worker->mutex);
    worker->idle.wait(lock, [&] { return !worker->running; });
  }

  // Before this store reads or writes the file from the caller's thread: its
  // own worker and every other store's pending saves are done, and none runs.
  [[nodiscard]] std::unique_lock<std::mutex> exclusive() const {
    settle();
    slot->waitForPendingSaves();
    return std::unique_lock(slot->exclusive());
  }

  void saveSnapshots() {
    std::unique_lock lock(worker->mutex);
    while (worker->snapshot) {
      const auto snapshot = std::exchange(worker->snapshot, nullptr);
      auto kinds = std::exchange(worker->kinds, {});
      lock.unlock();
      {
        // Handed to the slot's writer, whose bytes count as the file's content
        // at once, and stay so when the disk refuses them; it reports a refusal.
        const std::lock_guard alone(slot->exclusive());
        (void)save(*snapshot, true, std::move(kinds));
      }
      lock.lock();
    }
    worker->running = false;
    worker->idle.notify_all();
    slot->endPendingSaves();
  }

  std::expected<void, StoreError> update(const std::function<void(Value&)>& change, bool background,
                                         std::optional<runtime::StoredData> as) {
    const auto alone = exclusive();
    auto current = readCurrent(/*writeBackSalvage=*/false);
    // The change may hold references to its caller: it is not kept for later.
    if (!current) return refused(current.error(), kindsOf(as), nullptr);
    change(*current);
    if (auto written = write(*current, background); !written) return written;
    base.reset();
    lastWrittenIsBase = true;
    return {};
  }

  std::expected<void, StoreError> save(const Value& ours, bool background, std::vector<runtime::StoredData> as) {
    // When the file still holds exactly what this store last wrote as its own
    // value, no other window saved in between: nothing to merge, and nothing
    // to keep as the base but the bytes written.
    if (lastBytes && lastWrittenIsBase) {
      FileRead read = readDocument(*slot, lastBytes);
      if (read.kind == FileRead::Kind::unchanged) {
        if (auto written = write(ours, background, as); !written) return written;
        base.reset();
        return {};
      }
    }
    auto theirs = readCurrent(/*writeBackSalvage=*/false);
    if (!theirs)
      return refused(theirs.error(), as, [ours](Value& found) { found = Traits::merge(Traits::empty(), ours, found); });
    Value result = Traits::merge(currentBase(), ours, *theirs);
    if (auto written = write(result, background, std::move(as)); !written) return written;
    lastWrittenIsBase = result == ours;
    if (lastWrittenIsBase)
      base.reset();
    else
      base = ours;
    return {};
  }

  // A save that could not even read the file (its folder is gone or is a
  // file): told like a refused write.
  // A change given (a whole value of the store's own) is kept for the last
  // try at quit, which applies it to what the file then holds: while the file
  // still cannot be read, the quit notice names every kind of change that
  // waits (a bookmark, a visit).
  std::unexpected<StoreError> refused(StoreError error, const std::vector<runtime::StoredData>& as,
                                      std::function<void(Value&)> change) const {
    auto kinds = as;
    if (kinds.empty() && what) kinds.push_back(*what);
    for (const auto kind : kinds) runtime::reportStoreNotSaved(kind, runtime::FileError::ioFailure);
    if (!change) return std::unexpected(error);
    for (const auto kind : kinds)
      runtime::keepStoreRetry(
          slot->retryKey(), kind, [slot = slot, change, kinds]() -> std::optional<runtime::FileError> {
            const auto document = readForLastTry(*slot);
            if (!document) return document.error();
            Value found = Traits::empty();
            std::string ignored;
            if (*document) found = Traits::decode(**document, ignored);
            change(found);
            auto text = encodedText(found);
            if (!text) return runtime::FileError::ioFailure;
            const auto written = slot->writeChanges(std::make_shared<const std::string>(std::move(*text)), kinds);
            return written ? std::nullopt : std::optional(written.error());
          });
    return std::unexpected(error);
  }

  static std::optional<std::string> encodedText(const Value& value) {
    if constexpr (requires { Traits::encodeText(value); }) {
      auto encoded = Traits::encodeText(value);
      if (!encoded) return std::nullopt;
      return std::move(*encoded);
    } else {
      auto document = Traits::encode(value);
      if (!document) return std::nullopt;
      return documentText(*document);
    }
  }

  // What this store last loaded or saved as its own value.
  Value currentBase() const {
    if (lastWrittenIsBase && lastBytes) return decodeOwn(*lastBytes);
    return base ? *base : Traits::empty();
  }

  // The entries a notice counts as come back; none when nothing did.
  static std::optional<std::size_t> entriesKept(const Value& value) {
    std::size_t count = 0;
    if constexpr (requires { Traits::entryCount(value); }) {
      count = Traits::entryCount(value);
    } else if (auto document = Traits::encode(value)) {
      count = foundation::salvagedEntryCount(*document);
    }
    return count > 0 ? std::optional(count) : std::nullopt;
  }

  // Bytes this store wrote itself.
  static Value decodeOwn(const std::string& bytes) {
    auto parsed = foundation::parseJsonText(bytes);
    if (!parsed || !parsed->is_object()) return Traits::empty();
    std::string problem;
    return Traits::decode(*parsed, problem);
  }

  std::expected<Value, StoreError> readCurrent(bool writeBackSalvage) {
    FileRead read = readDocument(*slot, lastBytes);
    switch (read.kind) {
    case FileRead::Kind::unchanged: return decodeOwn(*lastBytes);
    case FileRead::Kind::missing: return Traits::empty();
    case FileRead::Kind::failed:
      // Left as it is: every save refuses while it cannot be read.
      if (what) runtime::reportStoreUnreadable(*what, read.why);
      return std::unexpected(StoreError::ioFailure);
    case FileRead::Kind::damaged: {
      // Every complete entry before and after the damage is kept.
      std::optional<Value> kept;
      if (read.salvaged) {
        std::string ignored;
        kept = Traits::decode(read.salvaged->document, ignored);
      }
      const auto entries = kept ? entriesKept(*kept) : std::nullopt;
      if (!setAside(file, read.reason, issue, what, read.why, entries))
        return std::unexpected(StoreError::unreadableFile);
      if (!kept) return Traits::empty();
      if (writeBackSalvage && entries.value_or(0) > 0) (void)write(*kept, false);
      return std::move(*kept);
    }
    case FileRead::Kind::parsed: break;
    }
    std::string problem;
    Value value = Traits::decode(read.document, problem);
    if (problem.empty()) readBytes = std::move(read.bytes);
    if (!problem.empty()) {
      if (!setAside(file, problem, issue, what, runtime::FileError::ioFailure, entriesKept(value)))
        return std::unexpected(StoreError::unreadableFile);
      // What decoded goes back at once, so other windows do not find the file missing.
      if (writeBackSalvage) (void)write(value, false);
    }
    return value;
  }

  std::expected<void, StoreError> write(const Value& value, bool background, std::vector<runtime::StoredData> as = {}) {
    auto text = encodedText(value);
    if (!text) return std::unexpected(StoreError::encodingFailed);
    auto bytes = std::make_shared<const std::string>(std::move(*text));
    if (background) {
      // Each kind goes with the bytes; the slot keeps every one a later write supersedes.
      if (as.empty()) slot->writeInBackground(bytes);
      for (const auto kind : as) slot->writeInBackground(bytes, kind);
    } else if (auto written = slot->writeChanges(bytes, std::move(as)); !written) {
      writeFailure = written.error();
      return std::unexpected(StoreError::ioFailure);
    }
    writeFailure.reset();
    lastBytes = std::move(bytes);
    return {};
  }

  std::filesystem::path file;
  std::shared_ptr<FileSlot> slot;
  // The base of the next merge when it is not what lastBytes hold.
  std::optional<Value> base;
  SharedBytes lastBytes;
  bool lastWrittenIsBase = false; // the base is what lastBytes hold
  SharedBytes readBytes;          // the file's bytes the last read decoded whole
  std::optional<StoreIssue> issue;
  std::optional<runtime::StoredData> what;
  std::optional<runtime::FileError> writeFailure;
  std::unique_ptr<Worker> worker = std::make_unique<Worker>();
};

} // namespace ledrum::detail
