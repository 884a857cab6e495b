/*
 * Converts bookmarks to and from JSON and keeps the lists of all books in one stored value.
 * Loading decodes the whole value and picks one book; saving decodes it again, swaps in one list
 * and writes everything back. Decoding is all or nothing, so one bad record makes the whole value
 * unreadable, and save sets such a value aside before writing. Failures show up as empty results,
 * not as exceptions or messages.
 */
#include "reader/bookshelf/marks/ReaderBookmark.h"

#include <cmath>
#include <limits>

#include "runtime/UserDefaults.h"

namespace {

using Json = nlohmann::ordered_json;

// The unsigned test comes first because the parser stores non-negative integers as unsigned, and
// is_number_integer is true for those too. A value above the signed maximum is refused instead of
// wrapping to a negative one; 3.0 is a float and is refused as well.
std::optional<std::int64_t> integer(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// A missing key or null is absent; any other non-integer spoils the record.
bool optionalInteger(const Json& object, const char* key, std::optional<std::int64_t>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  out = integer(*it);
  return out.has_value();
}

// The pointer leads into object, so it is good only while object lives unchanged.
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

} // namespace

// "a" with entry "b" gives "a#b", and without an entry "a#". An empty entry path gives the same
// key as none.
std::string ReaderBookmark::bookKey(std::string_view sourceKey, std::optional<std::string_view> archiveEntryPath) {
  std::string key(sourceKey);
  key += '#';
  if (archiveEntryPath) key += *archiveEntryPath;
  return key;
}

Json encodeReaderBookmark(const ReaderBookmark& bookmark) {
  Json object = Json::object();
  object["id"] = bookmark.id.uuidString();
  object["chunkIndex"] = bookmark.chunkIndex;
  // Absent positions are left out instead of written as null; the decoder takes both as absent.
  if (bookmark.characterOffset) object["characterOffset"] = *bookmark.characterOffset;
  if (bookmark.pageIndex) object["pageIndex"] = *bookmark.pageIndex;
  object["title"] = bookmark.title;
  object["preview"] = bookmark.preview;
  object["createdAt"] = bookmark.createdAt.timeIntervalSinceReferenceDate();
  return object;
}

std::optional<ReaderBookmark> decodeReaderBookmark(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const Json* id = member(object, "id");
  const Json* chunk = member(object, "chunkIndex");
  const Json* title = member(object, "title");
  const Json* preview = member(object, "preview");
  const Json* created = member(object, "createdAt");
  // Types are checked before get is called, because get throws on a mismatch. chunkIndex is
  // checked by integer below.
  if (!id || !id->is_string() || !chunk || !title || !title->is_string() || !preview || !preview->is_string() ||
      !created || !created->is_number())
    return std::nullopt;
  const auto uuid = foundation::UUID::parse(id->get<std::string>());
  const auto chunkIndex = integer(*chunk);
  if (!uuid || !chunkIndex) return std::nullopt;
  ReaderBookmark bookmark;
  bookmark.id = *uuid;
  bookmark.chunkIndex = *chunkIndex;
  if (!optionalInteger(object, "characterOffset", bookmark.characterOffset)) return std::nullopt;
  if (!optionalInteger(object, "pageIndex", bookmark.pageIndex)) return std::nullopt;
  bookmark.title = title->get<std::string>();
  bookmark.preview = preview->get<std::string>();
  bookmark.createdAt = foundation::Date::sinceReferenceDate(created->get<double>());
  return bookmark;
}

std::optional<ReaderBookmarksByBook> decodeReaderBookmarks(std::string_view bytes) {
  // With exceptions off, malformed input comes back as a discarded value.
  const Json root = Json::parse(bytes, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  ReaderBookmarksByBook books;
  for (const auto& [key, list] : root.items()) {
    if (!list.is_array()) return std::nullopt;
    std::vector<ReaderBookmark> bookmarks;
    bookmarks.reserve(list.size());
    for (const auto& element : list) {
      auto bookmark = decodeReaderBookmark(element);
      // Skipping the bad record instead would make the next save drop it for good, with no copy
      // set aside.
      if (!bookmark) return std::nullopt;
      bookmarks.push_back(std::move(*bookmark));
    }
    books.emplace_back(key, std::move(bookmarks));
  }
  return books;
}

std::optional<std::string> encodeReaderBookmarks(const ReaderBookmarksByBook& books) {
  Json root = Json::object();
  for (const auto& [key, bookmarks] : books) {
    Json list = Json::array();
    for (const auto& bookmark : bookmarks) {
      // JSON has no number for these: the value would read back as null.
      if (!std::isfinite(bookmark.createdAt.timeIntervalSince1970())) return std::nullopt;
      list.push_back(encodeReaderBookmark(bookmark));
    }
    // If a key occurs twice in books, the later list wins.
    root[key] = std::move(list);
  }
  // Titles and previews come from books: bytes that are not UTF-8 are replaced, not thrown.
  return root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Nothing stored, an undecodable value and an unknown book all give the same empty list.
std::vector<ReaderBookmark> ReaderBookmark::load(std::string_view bookKey, const runtime::UserDefaults& defaults) {
  const auto stored = defaults.dataValue(defaultsKey);
  if (!stored) return {};
  const auto books = decodeReaderBookmarks(*stored);
  if (!books) return {};
  for (const auto& [key, bookmarks] : *books)
    if (key == bookKey) return bookmarks;
  return {};
}

// The stored value is read afresh, so lists saved for other books since the caller's load survive.
// An empty list is stored under its key; the key is not removed.
void ReaderBookmark::save(const std::vector<ReaderBookmark>& bookmarks, std::string_view bookKey,
                          runtime::UserDefaults& defaults) {
  ReaderBookmarksByBook books;
  if (const auto stored = defaults.dataValue(defaultsKey)) {
    // When decoding fails, books stays empty, so the new value holds this book alone.
    if (auto decoded = decodeReaderBookmarks(*stored)) books = std::move(*decoded);
    // Kept where a person can still find it: only this key's value is replaced below.
    else defaults.setData(unreadableDefaultsKey, *stored);
  } else if (const auto other = defaults.jsonValue(defaultsKey)) {
    // A value of another kind than data is not ours to read either.
    defaults.setJson(unreadableDefaultsKey, *other);
  }
  bool replaced = false;
  for (auto& [key, list] : books) {
    if (key != bookKey) continue;
    list = bookmarks;
    replaced = true;
  }
  // A new book goes to the end, which leaves the order of the others as it was.
  if (!replaced) books.emplace_back(std::string(bookKey), bookmarks);
  // An encoding failure stores nothing and reports nothing.
  if (const auto encoded = encodeReaderBookmarks(books)) defaults.setData(defaultsKey, *encoded);
}
