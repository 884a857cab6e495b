#include "runtime/UserDefaults.h"

#include <atomic>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <glib.h>

#include "foundation/Base64.h"
#include "foundation/JsonSalvage.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundThreads.h"
#include "runtime/GLibOwnership.h"
#include "runtime/SettingsText.h"

namespace runtime {
namespace {

constexpr std::uintmax_t maxFileBytes = 64u * 1024 * 1024;
constexpr const char* dataTag = "$data";

std::unique_ptr<UserDefaults>& sharedInstance() {
  static std::unique_ptr<UserDefaults> instance;
  return instance;
}

std::optional<std::string> base64Decode(const std::string& text) {
  // g_base64_decode skips invalid characters silently; accept only the alphabet.
  for (const char c : text) {
    if (!(g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=')) return std::nullopt;
  }
  if (text.size() % 4 != 0) return std::nullopt;
  gsize length = 0;
  const GLibText bytes(reinterpret_cast<char*>(g_base64_decode(text.c_str(), &length)));
  return std::string(bytes.get(), length);
}

// A long value's text, as kept or encoded now. Any thread.
struct LongText {
  std::string key;
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const nlohmann::json> parsed;
};
using LongTexts = std::vector<LongText>;

// The file's text. Values (or keys) whose text is not UTF-8 cannot be written
// as JSON: they are left out, named in `leftOut`, and everything else is kept.
// Long values join the object as the text they are kept as.
std::string serialized(const nlohmann::json& values, const LongTexts& longs, std::vector<std::string>& leftOut) {
  leftOut.clear();
  std::string text;
  try {
    text = values.dump(2) + "\n";
  } catch (const nlohmann::json::type_error&) {
    nlohmann::json storable = nlohmann::json::object();
    for (const auto& [key, value] : values.items()) {
      try {
        (void)nlohmann::json{{key, value}}.dump();
        storable[key] = value;
      } catch (const nlohmann::json::type_error&) {
        leftOut.push_back(key);
      }
    }
    text = storable.dump(2) + "\n";
  }
  if (!longs.empty()) {
    text.resize(text.size() - 2); // "}\n"
    bool first = text == "{";
    if (!first) text.pop_back(); // the last member's line end
    for (const auto& value : longs) {
      try {
        const auto key = nlohmann::json(value.key).dump();
        const auto encoded = value.text ? value.text : std::make_shared<const std::string>(value.parsed->dump());
        text += first ? "\n  " : ",\n  ";
        text += key;
        text += ": ";
        text += *encoded;
        first = false;
      } catch (const nlohmann::json::type_error&) {
        leftOut.push_back(value.key);
      }
    }
    text += "\n}\n";
  }
  if (leftOut.empty()) return text;
  std::string names;
  for (const auto& key : leftOut)
    names += (names.empty() ? "" : ", ") +
             nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  g_warning("user defaults: %zu value(s) not stored, their text is not UTF-8: %s", leftOut.size(), names.c_str());
  return text;
}

// A value kept as its text: a long string, or a data value of a long one.
bool isLong(const nlohmann::json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().size() > UserDefaults::longValueBytes;
  if (!value.is_object() || value.size() != 1) return false;
  const auto data = value.find(dataTag);
  return data != value.end() && data->is_string() &&
         data->get_ref<const std::string&>().size() > UserDefaults::longValueBytes;
}

struct ParsedSettings {
  nlohmann::json values = nlohmann::json::object();
  bool complete = false;
};

// Every setting that reads whole, before and after any damage: a damaged
// value costs only its own key.
ParsedSettings parseSettings(const std::string& bytes) {
  ParsedSettings parsed;
  auto salvaged = foundation::salvageJsonObject(bytes, foundation::SalvageEntries::topMembers);
  if (!salvaged) return parsed;
  parsed.values = nlohmann::json(salvaged->document);
  parsed.complete = salvaged->complete;
  return parsed;
}

} // namespace

// Writes the file off the main thread, one write at a time and in order; only
// the newest waiting content is written.
struct UserDefaults::BackgroundWriter {
  struct Content {
    nlohmann::json values;
    LongTexts longs;
  };
  std::filesystem::path file;
  // Runs on the worker after each write, with its result.
  std::function<void(const std::expected<void, FileError>&, StoredData)> written;
  StoredData what = StoredData::settings;
  std::mutex mutex;
  std::condition_variable idle;
  std::shared_ptr<const Content> queued;
  bool writing = false;

  bool busy() {
    std::lock_guard lock(mutex);
    return writing || queued;
  }

  void enqueue(std::shared_ptr<BackgroundWriter> self, std::shared_ptr<const Content> content, StoredData kind) {
    std::lock_guard lock(mutex);
    queued = std::move(content);
    what = kind;
    if (writing) return;
    writing = true;
    // Quitting joins the writer after its last write: no setting is lost.
    startBackgroundThread("settings-write", [self = std::move(self)](std::stop_token) { drain(self); });
  }

  static void drain(std::shared_ptr<BackgroundWriter> self) {
    std::unique_lock lock(self->mutex);
    while (self->queued) {
      auto content = std::move(self->queued);
      self->queued.reset();
      const auto kind = self->what;
      lock.unlock();
      std::vector<std::string> leftOut;
      const auto written = writeFileAtomically(self->file, serialized(content->values, content->longs, leftOut));
      if (!written) g_warning("user defaults %s could not be written", self->file.c_str());
      self->written(written, kind);
      lock.lock();
    }
    self->writing = false;
    self->idle.notify_all();
  }

  void flush() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return !writing && !queued; });
  }
};

UserDefaults::UserDefaults(std::filesystem::path file) : file(std::move(file)) {
  static std::atomic<std::uint64_t> nextID{1};
  id = nextID++;
  load();
}

UserDefaults::~UserDefaults() {
  flush();
  forgetStoreRetry(retryKey());
}

std::string UserDefaults::retryKey() const { return "defaults:" + std::to_string(id); }

void UserDefaults::noteWritten(const std::expected<void, FileError>& written, StoredData what) {
  if (written) {
    std::vector<StoredData> saved;
    {
      std::lock_guard lock(unsavedMutex);
      saved = std::exchange(unsavedKinds, {});
    }
    saved.push_back(what);
    for (const auto kind : saved) reportStoreWritten(kind);
    forgetStoreRetry(retryKey());
    return;
  }
  {
    std::lock_guard lock(unsavedMutex);
    if (std::ranges::find(unsavedKinds, what) == unsavedKinds.end()) unsavedKinds.push_back(what);
  }
  reportStoreNotSaved(what, written.error());
  // At quit the values in memory are written once more (main thread).
  keepStoreRetry(retryKey(), what, [this]() -> std::optional<FileError> {
    flush();
    save();
    return writeError;
  });
}

void UserDefaults::flush() {
  if (writer) writer->flush();
}

nlohmann::json UserDefaults::storedData(std::string_view bytes) {
  return nlohmann::json{{dataTag, foundation::base64Encode(bytes)}};
}

void UserDefaults::setJsonInBackground(std::string_view key, nlohmann::json value) {
  store(key, std::move(value), true);
}

UserDefaults& UserDefaults::standard() {
  auto& instance = sharedInstance();
  if (!instance) instance = std::make_unique<UserDefaults>(AppFolders::config() / fileName);
  return *instance;
}

void UserDefaults::resetStandard() { sharedInstance().reset(); }

void UserDefaults::load() {
  auto bytes = readWholeFile(file, maxFileBytes);
  FileError why = FileError::ioFailure;
  std::optional<std::size_t> kept;
  if (!bytes) {
    switch (bytes.error()) {
    case FileError::notFound: return;
    case FileError::notPermitted:
    case FileError::ioFailure:
      // There but not readable (its permissions, another owner): it stays as
      // it is and nothing is written over it while that holds.
      g_warning("user defaults %s cannot be read; nothing is written over them", file.c_str());
      unreadable = true;
      reportStoreUnreadable(StoredData::settings, bytes.error());
      return;
    case FileError::tooLarge:
      why = FileError::tooLarge;
      g_warning("user defaults %s are too large to read", file.c_str());
      break;
    default: g_warning("user defaults %s cannot be read", file.c_str()); break;
    }
  } else if (auto members = readSettingsMembers(*bytes, longValueBytes)) {
    values = std::move(members->values);
    for (auto& [key, text] : members->longValues) longValues[key] = LongValue{std::move(text), nullptr};
    return;
  } else {
    auto parsed = parseSettings(*bytes);
    if (parsed.complete) {
      values = std::move(parsed.values);
      return;
    }
    // What could still be read stays; the file itself is kept aside.
    values = std::move(parsed.values);
    kept = values.size();
    g_warning("user defaults %s are damaged; %zu value(s) kept", file.c_str(), values.size());
  }
  if (auto aside = moveAsideUnreadable(file)) {
    movedAside = *aside;
    g_warning("unreadable user defaults moved to %s", aside->c_str());
    reportStoreSetAside(StoredData::settings, *aside, why, kept);
    // The values kept go back at once, so the next start finds them.
    if (!values.empty()) save();
  } else {
    fileUntouchable = true;
  }
}

bool UserDefaults::readableAgain() {
  auto bytes = readWholeFile(file, maxFileBytes);
  if (!bytes && (bytes.error() == FileError::notPermitted || bytes.error() == FileError::ioFailure)) return false;
  unreadable = false;
  // What the file holds comes under the changes made since.
  if (bytes) {
    auto parsed = parseSettings(*bytes);
    for (auto& [key, value] : parsed.values.items())
      if (!contains(key)) values[key] = std::move(value);
  }
  return true;
}

const nlohmann::json* UserDefaults::find(std::string_view key) const {
  if (const auto it = values.find(key); it != values.end()) return &*it;
  const auto kept = longValues.find(key);
  if (kept == longValues.end()) return nullptr;
  if (!kept->second.parsed) {
    try {
      kept->second.parsed = std::make_shared<const nlohmann::json>(nlohmann::json::parse(*kept->second.text));
    } catch (const nlohmann::json::exception& error) {
      g_warning("user defaults: the value of %s does not read: %s", kept->first.c_str(), error.what());
      return nullptr;
    }
  }
  return kept->second.parsed.get();
}

bool UserDefaults::contains(std::string_view key) const {
  return values.find(key) != values.end() || longValues.contains(key);
}

bool UserDefaults::boolValue(std::string_view key, bool fallback) const {
  const auto* value = find(key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

std::int64_t UserDefaults::integerValue(std::string_view key, std::int64_t fallback) const {
  const auto* value = find(key);
  if (!value) return fallback;
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) {
    const auto raw = value->get<std::uint64_t>();
    if (raw <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(raw);
  }
  return fallback;
}

double UserDefaults::doubleValue(std::string_view key, double fallback) const {
  const auto* value = find(key);
  return value && value->is_number() ? value->get<double>() : fallback;
}

std::string UserDefaults::stringValue(std::string_view key, std::string fallback) const {
  const auto* value = find(key);
  return value && value->is_string() ? value->get<std::string>() : std::move(fallback);
}

std::optional<std::string> UserDefaults::optionalString(std::string_view key) const {
  const auto* value = find(key);
  if (value && value->is_string()) return value->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> UserDefaults::dataValue(std::string_view key) const {
  const auto* value = find(key);
  if (!value || !value->is_object() || value->size() != 1) return std::nullopt;
  const auto it = value->find(dataTag);
  if (it == value->end() || !it->is_string()) return std::nullopt;
  return base64Decode(it->get<std::string>());
}

std::optional<nlohmann::json> UserDefaults::jsonValue(std::string_view key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  return *value;
}

void UserDefaults::setBool(std::string_view key, bool value) { store(key, value); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { store(key, value); }
void UserDefaults::setDouble(std::string_view key, double value) { store(key, value); }
void UserDefaults::setString(std::string_view key, std::string_view value) { store(key, std::string(value)); }
void UserDefaults::setData(std::string_view key, std::string_view bytes, StoredData what) {
  store(key, nlohmann::json{{dataTag, foundation::base64Encode(bytes)}}, false, what);
}
void UserDefaults::setJson(std::string_view key, nlohmann::json value, StoredData what) {
  store(key, std::move(value), false, what);
}

void UserDefaults::store(std::string_view key, nlohmann::json value, bool inBackground, StoredData what) {
  std::string name(key);
  // A long value not read yet is not parsed only to compare it.
  const auto kept = longValues.find(key);
  const bool unread = kept != longValues.end() && !kept->second.parsed;
  if (const auto* old = unread ? nullptr : find(key); old && *old == value) {
    // A number of another kind (1 vs 1.0) compares equal but is stored
    // differently; signed and unsigned integers are one kind here (a reloaded
    // positive integer parses as unsigned).
    const bool sameKind = old->type() == value.type() || (old->is_number_integer() && value.is_number_integer());
    if (sameKind) return;
  }
  if (isLong(value)) {
    values.erase(name);
    longValues[name] = LongValue{nullptr, std::make_shared<const nlohmann::json>(std::move(value))};
  } else {
    longValues.erase(name);
    values[name] = std::move(value);
  }
  save(inBackground, what);
  notify(name);
}

void UserDefaults::remove(std::string_view key) {
  if (!contains(key)) return;
  std::string name(key);
  values.erase(name);
  longValues.erase(name);
  save();
  notify(name);
}

void UserDefaults::save(bool inBackground, StoredData what) {
  if (unreadable && !readableAgain()) {
    writeError = FileError::notPermitted;
    noteWritten(std::unexpected(FileError::notPermitted), what);
    return;
  }
  if (fileUntouchable) {
    // Try once more to move the unreadable file aside before replacing it.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
      auto aside = moveAsideUnreadable(file);
      if (!aside) {
        writeError = aside.error();
        noteWritten(std::unexpected(aside.error()), what);
        return;
      }
      movedAside = *aside;
      reportStoreSetAside(StoredData::settings, *aside);
    }
    fileUntouchable = false;
  }
  // Behind a background write, every write goes the same way, so none overtakes it.
  if (inBackground || (writer && writer->busy())) {
    if (!writer) {
      writer = std::make_shared<BackgroundWriter>();
      writer->file = file;
      writer->written = [this](const std::expected<void, FileError>& written, StoredData kind) {
        noteWritten(written, kind);
      };
    }
    // Long values go as shared texts or parsed values: nothing long is copied here.
    LongTexts longs;
    for (const auto& [name, kept] : longValues) longs.push_back({name, kept.text, kept.parsed});
    writer->enqueue(writer, std::make_shared<const BackgroundWriter::Content>(values, std::move(longs)), what);
    writeError.reset();
    return;
  }
  LongTexts longs;
  for (auto& [name, kept] : longValues) {
    // Encoded once: later writes take the same text.
    if (!kept.text) {
      try {
        kept.text = std::make_shared<const std::string>(kept.parsed->dump());
      } catch (const nlohmann::json::type_error&) {}
    }
    longs.push_back({name, kept.text, kept.parsed});
  }
  auto written = writeFileAtomically(file, serialized(values, longs, unstoredKeys));
  if (written) {
    writeError.reset();
  } else {
    writeError = written.error();
    g_warning("user defaults %s could not be written", file.c_str());
  }
  noteWritten(written, what);
}

sigc::signal<void()>& UserDefaults::signalChanged(std::string_view key) {
  auto it = keyChanged.find(key);
  if (it == keyChanged.end()) {
    it = keyChanged.emplace(std::string(key), std::make_unique<sigc::signal<void()>>()).first;
  }
  return *it->second;
}

void UserDefaults::notify(const std::string& key) {
  if (auto it = keyChanged.find(key); it != keyChanged.end()) {
    it->second->emit();
  }
  anyChanged.emit(key);
}

} // namespace runtime
