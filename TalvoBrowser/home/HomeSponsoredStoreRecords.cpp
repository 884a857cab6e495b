// The two sponsored records as stored: JSON objects kept as data values.
// A record that breaks its format does not decode at all.
#include <nlohmann/json.hpp>

#include <cmath>

#include "home/HomeSponsoredShortcutStore.h"

namespace {

using nlohmann::json;

// A missing key and a value of another type look the same to the caller; nothing is converted.
std::optional<std::string> stringField(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Takes integers and fractions alike, so 5 and 5.0 both read as a double, but the string "5" does
// not.
std::optional<double> numberField(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

} // namespace

// One bad part rejects the whole record: with two entries of which the second lacks its url, the
// first is not returned either. Unknown keys are ignored, and times are not range-checked here;
// isFresh does that for cachedAt.
std::optional<HomeSponsoredShortcutStore::CacheRecord> HomeSponsoredShortcutStore::decodeCache(std::string_view bytes) {
  // With exceptions switched off, malformed text gives a discarded value, tested on the next line,
  // instead of a throw.
  const json root = json::parse(bytes, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  CacheRecord record;
  const auto language = stringField(root, "language");
  const auto cachedAt = numberField(root, "cachedAt");
  const auto shortcuts = root.find("shortcuts");
  if (!language || !cachedAt || shortcuts == root.end() || !shortcuts->is_array()) return std::nullopt;
  record.language = *language;
  record.cachedAt = *cachedAt;
  for (const auto& element : *shortcuts) {
    if (!element.is_object()) return std::nullopt;
    auto name = stringField(element, "name");
    auto url = stringField(element, "url");
    if (!name || !url) return std::nullopt;
    record.shortcuts.push_back({std::move(*name), std::move(*url)});
  }
  // A missing or null duration is valid and stays unset, which isFresh reads as one day. A
  // duration of another type rejects the record.
  if (const auto duration = root.find("duration"); duration != root.end() && !duration->is_null()) {
    if (!duration->is_number()) return std::nullopt;
    record.duration = duration->get<double>();
  }
  return record;
}

std::optional<std::string> HomeSponsoredShortcutStore::encodeCache(const CacheRecord& record) {
  // JSON has no infinities: such a record is not written.
  if (!std::isfinite(record.cachedAt) || (record.duration && !std::isfinite(*record.duration))) return std::nullopt;
  // Keys in the record's own order, not sorted.
  using ordered = nlohmann::ordered_json;
  // Made an array explicitly: a default value would be null, and an empty list would then be
  // stored in a form decodeCache refuses.
  ordered shortcuts = ordered::array();
  // An inner list whose items are all pairs led by a string becomes an object, so this appends
  // {"name": ..., "url": ...} and not nested arrays.
  for (const auto& entry : record.shortcuts) shortcuts.push_back({{"name", entry.name}, {"url", entry.url}});
  ordered root = {{"language", record.language}, {"cachedAt", record.cachedAt}, {"shortcuts", std::move(shortcuts)}};
  // Left out when unset, which decodeCache reads back as unset.
  if (record.duration) root["duration"] = *record.duration;
  try {
    return root.dump();
  } catch (const ordered::exception&) {
    return std::nullopt; // text that is not UTF-8
  }
}

// Checks only form and types; isBackingOff judges whether the time and the group apply.
std::optional<HomeSponsoredShortcutStore::FailureRecord>
HomeSponsoredShortcutStore::decodeFailure(std::string_view bytes) {
  const json root = json::parse(bytes, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto language = stringField(root, "language");
  const auto failedAt = numberField(root, "failedAt");
  if (!language || !failedAt) return std::nullopt;
  return FailureRecord{*language, *failedAt};
}
