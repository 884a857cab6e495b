/*
 * Turns saved-page records into the index text and back, and holds the rules for archive names and
 * whole-millisecond times. decode works from the outside in: the document's shape and version
 * first, then each entry through decodeRecord, and one bad entry rejects the whole list. encode
 * writes the records in the order given, and that order comes back on reading.
 */
#include "export/SavedPageRecord.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "foundation/DateRange.h"

namespace {

using Json = nlohmann::json; // sorted keys

double millisecondsSince1970(foundation::Date date) { return std::floor(date.timeIntervalSince1970() * 1000.0); }

// The result points into object, so it is valid only while the parsed document lives. A missing
// key gives null.
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The type is tested first because get throws on a value that is not a string; a wrong type and a
// missing key both give none.
std::optional<std::string> stringMember(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<SavedPageRecord> decodeRecord(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto idText = stringMember(entry, "id");
  const auto fileName = stringMember(entry, "localFileName");
  const auto urlText = stringMember(entry, "sourceURL");
  const auto title = stringMember(entry, "title");
  const Json* savedAt = member(entry, "savedAt");
  if (!idText || !fileName || !urlText || !title || !savedAt || !savedAt->is_number()) return std::nullopt;
  const auto id = foundation::UUID::parse(*idText);
  const auto url = foundation::URL::parse(*urlText);
  // An address that parses but has no scheme, such as a relative one, rejects the entry as well.
  if (!id || !url || !url->scheme()) return std::nullopt;
  // The index counts milliseconds and Date takes seconds: 1500 becomes 1.5.
  const foundation::Date saved(savedAt->get<double>() / 1000.0);
  // Written back as a 64-bit count: a time outside it is no saved page's.
  if (!foundation::fitsMilliseconds64(saved)) return std::nullopt;
  return SavedPageRecord{*id, *title, *url, *fileName, saved};
}

} // namespace

std::string SavedPageRecord::archiveFileName(const foundation::UUID& id) {
  return id.uuidString() + std::string(archiveExtension);
}

bool SavedPageRecord::isAcceptableFileName(std::string_view name) {
  if (name.empty() || !name.ends_with(archiveExtension)) return false;
  // The last component of a path made from the name is the whole name: no
  // "/", no absolute path, no trailing "/"; "." and ".." are not files.
  const std::filesystem::path path{std::string(name)};
  // For "a/b.mhtml" the last component is "b.mhtml", which differs from the name, so it is
  // refused.
  return path.filename().string() == name && name != "." && name != "..";
}

// For example, 12.3456 seconds gives 12345.6, floored to 12345, and so 12.345 seconds.
foundation::Date wholeMilliseconds(foundation::Date date) {
  return foundation::Date(millisecondsSince1970(date) / 1000.0);
}

std::string SavedPageIndexDocument::encode(const std::vector<SavedPageRecord>& pages) {
  Json list = Json::array();
  for (const auto& page : pages) {
    list.push_back(Json{{"id", page.id.uuidString()},
                        {"localFileName", page.localFileName},
                        {"savedAt", static_cast<std::int64_t>(millisecondsSince1970(page.savedAt))},
                        {"sourceURL", page.sourceURL.string()},
                        {"title", page.title}});
  }
  // dump throws on text that is not valid UTF-8, so titles must be valid before they get here.
  const std::string compact = Json{{"pages", std::move(list)}, {"version", version}}.dump();
  // JSON has "/" only inside strings, so escaping every one is safe.
  std::string escaped;
  escaped.reserve(compact.size() + compact.size() / 8);
  for (const char c : compact) {
    // A JSON reader turns "\/" back into "/", so decode needs no step to undo this.
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::optional<std::vector<SavedPageRecord>> SavedPageIndexDocument::decode(std::string_view text) {
  // The last argument turns exceptions off: malformed text gives a discarded value, tested next.
  const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const Json* versionValue = member(document, "version");
  const Json* pagesValue = member(document, "pages");
  // Compared as a double, so 1 and 1.0 are both accepted, while 1.5 is not cut down to 1.
  if (!versionValue || !versionValue->is_number() || versionValue->get<double>() != version) return std::nullopt;
  if (!pagesValue || !pagesValue->is_array()) return std::nullopt;
  std::vector<SavedPageRecord> pages;
  pages.reserve(pagesValue->size());
  for (const auto& entry : *pagesValue) {
    auto record = decodeRecord(entry);
    if (!record) return std::nullopt;
    pages.push_back(std::move(*record));
  }
  // An empty "pages" array gives an empty list, which is distinct from none.
  return pages;
}
