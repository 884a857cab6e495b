/*
 * Produces the library file's content in two ways: as a JSON document built by the general
 * encoder, and as text appended straight to one string. The text path goes through a small writer
 * that the record functions share, and relies on each function emitting its keys in sorted order,
 * since nothing sorts them later. A number that is not finite is thrown out of the nested calls
 * and becomes an error at the top. A change to a record's fields has to be made in both paths or
 * their results drift apart.
 */
#include "ledrum/LibraryDocumentWriter.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "ledrum/StoreFile.h"

namespace ledrum::detail {
namespace {

// Thrown by Writer::number and caught in libraryDocumentText, so the functions between them need
// no error returns.
struct NotFinite {};

// Appends to a string it does not own, which must outlive the writer. It adds no commas and checks
// no nesting; callers do both.
class Writer {
public:
  explicit Writer(std::string& out) : out(out) {}

  void raw(std::string_view text) { out += text; }

  // Key names are our own plain ASCII words.
  void key(std::string_view name) {
    out += '"';
    out += name;
    out += "\":";
  }

  // Text with nothing to escape and valid UTF-8 is copied as it is, which spares building a JSON
  // value for it. The scan stops at the first character that needs an escape, and pure ASCII skips
  // the UTF-8 check.
  void string(std::string_view text) {
    bool plain = true;
    bool ascii = true;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || c == '"' || c == '\\') {
        plain = false;
        break;
      }
      if (byte >= 0x80) ascii = false;
    }
    if (plain && !ascii) plain = g_utf8_validate_len(text.data(), text.size(), nullptr);
    if (plain) {
      out += '"';
      out += text;
      out += '"';
      return;
    }
    // Escapes and broken UTF-8 exactly as the JSON library writes them.
    out += nlohmann::ordered_json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  void integer(std::int64_t value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
  }

  void number(double value) {
    // JSON has no form for infinity or NaN, so the whole write is given up.
    if (!std::isfinite(value)) throw NotFinite{};
    std::array<char, 64> buffer{};
    // The JSON library's own conversion keeps the digits equal to its dump: 3.0 is written as 3.0,
    // where std::to_chars would write 3.
    const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  }

  void date(foundation::Date date) { number(date.timeIntervalSince1970()); }

  std::string& buffer() { return out; }

private:
  std::string& out;
};

// Keys must stay in byte order, so a new field belongs at its sorted place, not at the end. The
// optional parent brings its own leading comma, so leaving it out leaves no stray one.
void writeFolder(Writer& w, const ostrel::BrowserBookmarkFolder& folder) {
  w.raw("{");
  w.key("createdAt");
  w.date(folder.createdAt);
  w.raw(",");
  w.key("id");
  w.string(folder.id.uuidString());
  if (folder.parentID) {
    w.raw(",");
    w.key("parentID");
    w.string(folder.parentID->uuidString());
  }
  w.raw(",");
  w.key("sortOrder");
  w.integer(folder.sortOrder);
  w.raw(",");
  w.key("title");
  w.string(folder.title);
  w.raw(",");
  w.key("updatedAt");
  w.date(folder.updatedAt);
  w.raw("}");
}

// Same key order rule as for folders: "folder" precedes "id", and "parentFolderID" falls between
// "id" and "sortOrder".
void writeBookmark(Writer& w, const ostrel::BrowserBookmark& bookmark) {
  w.raw("{");
  w.key("createdAt");
  w.date(bookmark.createdAt);
  w.raw(",");
  w.key("folder");
  w.string(bookmark.folder);
  w.raw(",");
  w.key("id");
  w.string(bookmark.id.uuidString());
  if (bookmark.parentFolderID) {
    w.raw(",");
    w.key("parentFolderID");
    w.string(bookmark.parentFolderID->uuidString());
  }
  w.raw(",");
  w.key("sortOrder");
  w.integer(bookmark.sortOrder);
  w.raw(",");
  w.key("title");
  w.string(bookmark.title);
  w.raw(",");
  w.key("updatedAt");
  w.date(bookmark.updatedAt);
  w.raw(",");
  w.key("url");
  w.string(bookmark.url.string());
  w.raw("}");
}

// Day numbers are object keys, so they are ordered as text ("10" before "9").
// Non-negative numbers of one length are in text order already, the usual
// case: written in one pass, redone sorted only when the lengths differ.
void writeDailyVisits(Writer& w, std::string& out, const std::map<std::int64_t, std::int64_t>& days) {
  // Marks where this object begins, both to tell whether a comma is due and to roll back to. The
  // string passed as out must be the one the writer appends to, because the two are used in turn.
  const std::size_t start = out.size();
  out += '{';
  std::size_t digits = 0;
  bool inTextOrder = true;
  char buffer[24];
  for (const auto& [day, count] : days) {
    // Negative days sort the other way round as text: -2 comes before -1 in the map, but "-1"
    // before "-2" in the file.
    if (day < 0) {
      inTextOrder = false;
      break;
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, day).ptr;
    const auto length = static_cast<std::size_t>(end - buffer);
    // Zero digits means no day has been written yet. With days 9 and 10, the 9 is written, then
    // the length goes from 1 to 2 and the pass stops.
    if (digits != 0 && length != digits) {
      inTextOrder = false;
      break;
    }
    digits = length;
    if (out.size() > start + 1) out += ',';
    out += '"';
    out.append(buffer, length);
    out += "\":";
    w.integer(count);
  }
  if (!inTextOrder) {
    // Drops what the first pass wrote but keeps the opening brace. Days 9 and 10 then come out
    // with "10" first.
    out.resize(start + 1);
    std::vector<std::pair<std::string, std::int64_t>> sorted;
    sorted.reserve(days.size());
    for (const auto& [day, count] : days) sorted.emplace_back(std::to_string(day), count);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (i) out += ',';
      out += '"';
      out += sorted[i].first;
      out += "\":";
      w.integer(sorted[i].second);
    }
  }
  out += '}';
}

void writeHistoryEntry(Writer& w, const ostrel::BrowserHistoryEntry& entry) {
  w.raw("{");
  w.key("dailyVisits");
  writeDailyVisits(w, w.buffer(), entry.dailyVisits);
  w.raw(",");
  w.key("id");
  w.string(entry.id.uuidString());
  w.raw(",");
  w.key("lastVisitedAt");
  w.date(entry.lastVisitedAt);
  w.raw(",");
  w.key("title");
  w.string(entry.title);
  w.raw(",");
  w.key("url");
  w.string(entry.url.string());
  w.raw(",");
  w.key("visitCount");
  w.integer(entry.visitCount);
  w.raw("}");
}

template <class T, class Write>
void writeList(Writer& w, const std::vector<T>& items, Write write) {
  w.raw("[");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) w.raw(",");
    write(w, items[i]);
  }
  w.raw("]");
}

} // namespace

std::expected<foundation::Json, std::string> libraryDocument(const BrowserLibraryState& state) {
  foundation::Json document = foundation::Json::object();
  auto bookmarks = foundation::encodeToJson(state.bookmarks, codingOptions());
  auto folders = foundation::encodeToJson(state.bookmarkFolders, codingOptions());
  auto history = foundation::encodeToJson(state.history, codingOptions());
  // Failures are looked at in a fixed order, so when several lists fail the bookmarks' reason is
  // the one returned.
  if (!bookmarks) return std::unexpected(bookmarks.error().description());
  if (!folders) return std::unexpected(folders.error().description());
  if (!history) return std::unexpected(history.error().description());
  document["bookmarks"] = std::move(*bookmarks);
  document["bookmarkFolders"] = std::move(*folders);
  document["history"] = std::move(*history);
  return document;
}

std::expected<std::string, std::string> libraryDocumentText(const BrowserLibraryState& state) {
  std::string out;
  // Room for the whole text up front: growing a string of megabytes copies it each time.
  std::size_t estimate = 256;
  // The estimate affects speed only: escapes may make the text longer, and the string then grows.
  // One bookmark with 20 bytes of title, no folder name and a 30-byte address reserves 256 + 300 +
  // 50 = 606 bytes.
  for (const auto& folder : state.bookmarkFolders) estimate += 200 + folder.title.size();
  for (const auto& bookmark : state.bookmarks)
    estimate += 300 + bookmark.title.size() + bookmark.folder.size() + bookmark.url.string().size();
  for (const auto& entry : state.history)
    estimate += 200 + entry.title.size() + entry.url.string().size() + entry.dailyVisits.size() * 16;
  out.reserve(estimate);
  Writer w(out);
  try {
    w.raw("{");
    // "bookmarkFolders" goes before "bookmarks" because a capital F sorts below a small s in byte
    // order.
    w.key("bookmarkFolders");
    writeList(w, state.bookmarkFolders, writeFolder);
    w.raw(",");
    w.key("bookmarks");
    writeList(w, state.bookmarks, writeBookmark);
    w.raw(",");
    w.key("history");
    writeList(w, state.history, writeHistoryEntry);
    w.raw("}");
  } catch (const NotFinite&) {
    // The text written so far is discarded, so a caller gets a complete document or none.
    return std::unexpected("number is not finite");
  }
  return out;
}

} // namespace ledrum::detail
