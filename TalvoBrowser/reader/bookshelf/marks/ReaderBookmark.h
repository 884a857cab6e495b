#pragma once
// A marked position in a book and the store that keeps every book's marks in
// one user-defaults value ("talvo.reader.bookmarks.v1": the UTF-8 JSON of an
// object from book key to list). A save re-reads the value and replaces only
// its own book's list; a value that cannot be read is copied aside before it
// is replaced. Plain C++, main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Date.h"
#include "foundation/UUID.h"

namespace runtime {
class UserDefaults;
}

struct ReaderBookmark {
  static constexpr std::string_view defaultsKey = "talvo.reader.bookmarks.v1";
  // Where a value that does not decode goes before a save replaces it.
  static constexpr std::string_view unreadableDefaultsKey = "talvo.reader.bookmarks.v1.unreadable";
  // The reader keeps at most this many characters of text as the preview.
  static constexpr std::size_t previewCharacterLimit = 180;

  foundation::UUID id;
  std::int64_t chunkIndex = 0;
  std::optional<std::int64_t> characterOffset;
  std::optional<std::int64_t> pageIndex;
  std::string title;
  std::string preview;
  foundation::Date createdAt{0};

  bool operator==(const ReaderBookmark&) const = default;

  // The book key: the source key, "#", and the archive entry path or nothing.
  static std::string bookKey(std::string_view sourceKey, std::optional<std::string_view> archiveEntryPath);

  // The book's list in stored order; empty when nothing (readable) is stored.
  static std::vector<ReaderBookmark> load(std::string_view bookKey, const runtime::UserDefaults& defaults);
  // Replaces the book's whole list and keeps every other book's.
  static void save(const std::vector<ReaderBookmark>& bookmarks, std::string_view bookKey,
                   runtime::UserDefaults& defaults);
};

using ReaderBookmarksByBook = std::vector<std::pair<std::string, std::vector<ReaderBookmark>>>;

// The JSON forms: one record, and the whole stored object (none when any part
// does not decode).
nlohmann::ordered_json encodeReaderBookmark(const ReaderBookmark& bookmark);
std::optional<ReaderBookmark> decodeReaderBookmark(const nlohmann::ordered_json& object);
std::optional<ReaderBookmarksByBook> decodeReaderBookmarks(std::string_view bytes);
// None when a date is not a finite number.
std::optional<std::string> encodeReaderBookmarks(const ReaderBookmarksByBook& books);
