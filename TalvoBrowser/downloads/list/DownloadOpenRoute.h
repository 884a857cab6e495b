#pragma once
// Where a downloaded file goes when the user opens it from the list, and what
// the open-or-retry action of a record does.
#include <optional>
#include <string_view>
#include <variant>

#include "browser-model/BrowserDownloadRecord.h"
#include "foundation/URL.h"

namespace downloadrows {

// A reader book ends in "rar", "txt" or "zip" (any case; the last non-empty
// part after a dot, so a name that is just "txt" is one). "book.epub" is not.
bool isReaderBook(std::string_view fileName);
// A console game: "nes", "gb", "gbc" or "gba".
bool isGameFile(std::string_view fileName);

enum class DownloadOpenRoute { readerBook, game, file };
DownloadOpenRoute openRoute(std::string_view fileName);

// What the open-or-retry action does for a record.
struct RetryDownload {
  foundation::UUID id;
  foundation::URL address;
};
struct ImportedFileMissing {}; // an imported file cannot be fetched again
struct OpenDownloadedFile {
  DownloadOpenRoute route;
  foundation::URL file;
};
struct DoNothing {};
using PrimaryAction = std::variant<DoNothing, RetryDownload, ImportedFileMissing, OpenDownloadedFile>;

// fileURL: the record's local file, when the manager has one. A game that is
// still downloading or paused is not opened.
PrimaryAction primaryAction(const ostrel::BrowserDownloadRecord& record, const std::optional<foundation::URL>& fileURL);

} // namespace downloadrows
