// Reading one chapter index record: kept apart from the cache's file handling
// so the check of outside bytes can be exercised on its own.
#include "reader/chapters/ReaderChapterIndexCache.h"

#include <nlohmann/json.hpp>

namespace reader {

// Accepts a record only as a whole: one wrong type, version, digest or offset makes it nullopt,
// and no partly read list gets out.
std::optional<ReaderChapterIndexCache::Loaded> ReaderChapterIndexCache::decodeRecord(std::string_view bytes,
                                                                                     const Key& key) {
  // With exceptions turned off, malformed input yields a discarded value, which the object test
  // below refuses.
  const auto json = nlohmann::json::parse(bytes, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  // The pointers returned point into json, so they hold only as long as it lives.
  const auto field = [&](const char* name) -> const nlohmann::json* {
    const auto it = json.find(name);
    return it == json.end() ? nullptr : &*it;
  };
  const auto* version = field("version");
  const auto* count = field("textUTF16Count");
  const auto* digest = field("textDigest");
  const auto* headings = field("headings");
  const auto* complete = field("isComplete");
  if (!version || !version->is_number_integer() || !count || !count->is_number_integer() || !digest ||
      !digest->is_string() || !headings || !headings->is_array())
    return std::nullopt;
  // isComplete may be missing or null, but a value of another type refuses the record.
  if (complete && !complete->is_null() && !complete->is_boolean()) return std::nullopt;
  const auto v = version->get<std::int64_t>();
  if (v < oldestReadableVersion || v > currentVersion) return std::nullopt;
  if (count->get<std::int64_t>() != key.textUTF16Count || digest->get_ref<const std::string&>() != key.textDigest)
    return std::nullopt;

  Loaded loaded;
  loaded.headings.reserve(headings->size());
  std::int64_t previous = -1;
  for (const auto& item : *headings) {
    if (!item.is_object()) return std::nullopt;
    const auto title = item.find("title");
    const auto offset = item.find("utf16Offset");
    if (title == item.end() || !title->is_string() || offset == item.end() || !offset->is_number_integer())
      return std::nullopt;
    const auto at = offset->get<std::int64_t>();
    // Offsets must rise strictly, which rules out duplicates and negatives. Starting previous at
    // -1 lets the first heading sit at 0, and an offset equal to the text's length still passes.
    if (at <= previous || at > key.textUTF16Count) return std::nullopt;
    previous = at;
    loaded.headings.push_back({title->get<std::string>(), at});
  }
  // Records of the oldest readable version count as complete whatever the field says; newer ones
  // need an explicit true.
  loaded.isComplete = v == oldestReadableVersion || (complete && complete->is_boolean() && complete->get<bool>());
  return loaded;
}

} // namespace reader
