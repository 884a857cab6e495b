#pragma once
// The user's settings: one JSON object in "defaults.json" under the config
// folder, rewritten atomically on every change. Reads are typed and fall back
// to the caller's default when a value is missing or has another type, so an
// old or hand-edited file never breaks a reader. A long value (a chat
// history, scripts kept as data) stays the text it was read or first written
// as: it is parsed when first read and written again without encoding it.
// Main thread only.
#include <sigc++/signal.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"

namespace runtime {

class UserDefaults {
public:
  // The file used by standard().
  static constexpr const char* fileName = "defaults.json";
  // A value longer than this (as text, or as the text of a data value) is kept
  // as its text.
  static constexpr std::size_t longValueBytes = 64 * 1024;

  // Reads the file now. A damaged file is moved aside (see movedAsidePath, and
  // reported); the values that can still be read from it are kept.
  explicit UserDefaults(std::filesystem::path file);
  // Waits for a file write still under way.
  ~UserDefaults();

  // Unique for the life of the process: a new instance may reuse an old one's address.
  std::uint64_t instanceID() const { return id; }
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The process-wide instance, on AppFolders::config() / "defaults.json".
  static UserDefaults& standard();
  // Drops the shared instance so the next standard() reads the file again
  // (tests that switch TALVO_HOME). Connections to the old instance go dead.
  static void resetStandard();

  const std::filesystem::path& path() const { return file; }

  bool contains(std::string_view key) const;

  bool boolValue(std::string_view key, bool fallback = false) const;
  // Only JSON integers; a fraction is another type and gives the fallback.
  std::int64_t integerValue(std::string_view key, std::int64_t fallback = 0) const;
  // Integers are accepted too.
  double doubleValue(std::string_view key, double fallback = 0) const;
  std::string stringValue(std::string_view key, std::string fallback = {}) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  // Bytes, kept apart from text: stored as {"$data": "<base64>"}.
  std::optional<std::string> dataValue(std::string_view key) const;
  // The stored JSON as it is (a data value shows as its {"$data": ...} object).
  std::optional<nlohmann::json> jsonValue(std::string_view key) const;

  // Each setter writes the file; a change signal follows when the value differs.
  // A write the system refuses keeps the value in memory, is reported (as
  // `what`, for values that are more than a setting) and is tried again with
  // the next write and at quit (retryUnsavedStores).
  void setBool(std::string_view key, bool value);
  void setInteger(std::string_view key, std::int64_t value);
  void setDouble(std::string_view key, double value);
  void setString(std::string_view key, std::string_view value);
  void setData(std::string_view key, std::string_view bytes, StoredData what = StoredData::settings);
  void setJson(std::string_view key, nlohmann::json value, StoredData what = StoredData::settings);
  void remove(std::string_view key);

  // For large values (megabytes) whose write must not stall the window: the
  // value changes in memory at once, and the file is written on a worker
  // thread. Writes that come faster than the disk coalesce (the newest wins),
  // and until the worker is idle every later change is written behind it, in
  // order. flush() waits for it; so does the destructor.
  void setJsonInBackground(std::string_view key, nlohmann::json value);
  void flush();
  // The JSON a data value is kept as, for a value made off the main thread
  // and handed to setJsonInBackground. Any thread.
  static nlohmann::json storedData(std::string_view bytes);

  // Emitted after any key changes, with that key.
  sigc::signal<void(const std::string&)>& signalChanged() { return anyChanged; }
  // Emitted after this one key changes.
  sigc::signal<void()>& signalChanged(std::string_view key);

  // Where an unreadable file was moved when this instance loaded it.
  const std::optional<std::filesystem::path>& movedAsidePath() const { return movedAside; }
  // The error of the last write, if it failed (the values stay in memory).
  std::optional<FileError> lastWriteError() const { return writeError; }
  // Keys the last write on this thread left out: their text (or name) is not
  // UTF-8. They keep their values in memory.
  const std::vector<std::string>& lastUnstoredKeys() const { return unstoredKeys; }

private:
  std::uint64_t id;
  void load();
  void store(std::string_view key, nlohmann::json value, bool inBackground = false,
             StoredData what = StoredData::settings);
  void save(bool inBackground = false, StoredData what = StoredData::settings);
  // After a write: reports it and keeps (or drops) the retry at quit.
  void noteWritten(const std::expected<void, FileError>& written, StoredData what);
  std::string retryKey() const;
  void notify(const std::string& key);
  const nlohmann::json* find(std::string_view key) const;

  std::filesystem::path file;
  nlohmann::json values = nlohmann::json::object();
  struct LongValue {
    std::shared_ptr<const std::string> text;              // none until first written
    mutable std::shared_ptr<const nlohmann::json> parsed; // none until first read
  };
  // Keys of long values are not in `values`.
  std::map<std::string, LongValue, std::less<>> longValues;
  std::optional<std::filesystem::path> movedAside;
  std::optional<FileError> writeError;
  std::vector<std::string> unstoredKeys;
  // Kinds whose last write failed: a good write of the file saves them all.
  std::vector<StoredData> unsavedKinds;
  std::mutex unsavedMutex;
  // Set when the file exists but could not be read or moved: writing would destroy it.
  bool fileUntouchable = false;
  // Set when the file may not be read (its permissions): every write is
  // refused until it can be read again.
  bool unreadable = false;
  // Reads the file again; when it can be read, its values join those in memory.
  bool readableAgain();
  sigc::signal<void(const std::string&)> anyChanged;
  std::map<std::string, std::unique_ptr<sigc::signal<void()>>, std::less<>> keyChanged;
  struct BackgroundWriter;
  std::shared_ptr<BackgroundWriter> writer;
};

} // namespace runtime
