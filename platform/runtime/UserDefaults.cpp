#include "runtime/UserDefaults.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <glib.h>

#include "foundation/Base64.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundThreads.h"
#include "runtime/GLibOwnership.h"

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

// The file's text. Values (or keys) whose text is not UTF-8 cannot be written
// as JSON: they are left out, named in `leftOut`, and everything else is kept.
std::string serialized(const nlohmann::json& values, std::vector<std::string>& leftOut) {
  leftOut.clear();
  try {
    return values.dump(2) + "\n";
  } catch (const nlohmann::json::type_error&) {}
  nlohmann::json storable = nlohmann::json::object();
  for (const auto& [key, value] : values.items()) {
    try {
      (void)nlohmann::json{{key, value}}.dump();
      storable[key] = value;
    } catch (const nlohmann::json::type_error&) {
      leftOut.push_back(key);
    }
  }
  std::string names;
  for (const auto& key : leftOut)
    names += (names.empty() ? "" : ", ") +
             nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  g_warning("user defaults: %zu value(s) not stored, their text is not UTF-8: %s", leftOut.size(), names.c_str());
  return storable.dump(2) + "\n";
}

} // namespace

// Writes the file off the main thread, one write at a time and in order; only
// the newest waiting content is written.
struct UserDefaults::BackgroundWriter {
  std::filesystem::path file;
  std::mutex mutex;
  std::condition_variable idle;
  std::shared_ptr<const nlohmann::json> queued;
  bool writing = false;

  bool busy() {
    std::lock_guard lock(mutex);
    return writing || queued;
  }

  void enqueue(std::shared_ptr<BackgroundWriter> self, std::shared_ptr<const nlohmann::json> content) {
    std::lock_guard lock(mutex);
    queued = std::move(content);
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
      lock.unlock();
      std::vector<std::string> leftOut;
      if (!writeFileAtomically(self->file, serialized(*content, leftOut))) {
        g_warning("user defaults %s could not be written", self->file.c_str());
      }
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

UserDefaults::~UserDefaults() { flush(); }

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
  if (!bytes) {
    if (bytes.error() == FileError::notFound) return;
    g_warning("user defaults %s cannot be read", file.c_str());
  } else {
    auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
      values = std::move(parsed);
      return;
    }
    g_warning("user defaults %s are not a JSON object", file.c_str());
  }
  if (auto aside = moveAsideUnreadable(file)) {
    movedAside = *aside;
    g_warning("unreadable user defaults moved to %s", aside->c_str());
  } else {
    fileUntouchable = true;
  }
}

const nlohmann::json* UserDefaults::find(std::string_view key) const {
  const auto it = values.find(key);
  return it == values.end() ? nullptr : &*it;
}

bool UserDefaults::contains(std::string_view key) const { return find(key) != nullptr; }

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
void UserDefaults::setData(std::string_view key, std::string_view bytes) {
  store(key, nlohmann::json{{dataTag, foundation::base64Encode(bytes)}});
}
void UserDefaults::setJson(std::string_view key, nlohmann::json value) { store(key, std::move(value)); }

void UserDefaults::store(std::string_view key, nlohmann::json value, bool inBackground) {
  std::string name(key);
  if (const auto* old = find(key); old && *old == value) {
    // A number of another kind (1 vs 1.0) compares equal but is stored
    // differently; signed and unsigned integers are one kind here (a reloaded
    // positive integer parses as unsigned).
    const bool sameKind = old->type() == value.type() || (old->is_number_integer() && value.is_number_integer());
    if (sameKind) return;
  }
  values[name] = std::move(value);
  save(inBackground);
  notify(name);
}

void UserDefaults::remove(std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end()) return;
  std::string name(key);
  values.erase(it);
  save();
  notify(name);
}

void UserDefaults::save(bool inBackground) {
  if (fileUntouchable) {
    // Try once more to move the unreadable file aside before replacing it.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
      auto aside = moveAsideUnreadable(file);
      if (!aside) {
        writeError = aside.error();
        return;
      }
      movedAside = *aside;
    }
    fileUntouchable = false;
  }
  // Behind a background write, every write goes the same way, so none overtakes it.
  if (inBackground || (writer && writer->busy())) {
    if (!writer) {
      writer = std::make_shared<BackgroundWriter>();
      writer->file = file;
    }
    writer->enqueue(writer, std::make_shared<const nlohmann::json>(values));
    writeError.reset();
    return;
  }
  auto written = writeFileAtomically(file, serialized(values, unstoredKeys));
  if (written) {
    writeError.reset();
  } else {
    writeError = written.error();
    g_warning("user defaults %s could not be written", file.c_str());
  }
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
