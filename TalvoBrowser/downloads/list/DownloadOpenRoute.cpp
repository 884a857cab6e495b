/*
 * Decides what a row's main action means for a record, without carrying it out. primaryAction
 * looks at the status first, then at whether there is a local file, and only then at the name,
 * which openRoute sorts by its ending. The result is a value that tells the caller what to do.
 */
#include "downloads/list/DownloadOpenRoute.h"

#include <array>
#include <string>

#include "downloads/list/DownloadRowText.h"
#include "foundation/AsciiText.h"

namespace downloadrows {

namespace {

// Entries in both sets must be lower case: names are lower-cased before an exact comparison.
constexpr std::array<std::string_view, 3> readerBookExtensions{"rar", "txt", "zip"};
constexpr std::array<std::string_view, 4> gameExtensions{"nes", "gb", "gbc", "gba"};

// The last non-empty dot-separated part, lower-cased.
std::string lastPart(std::string_view fileName) {
  while (!fileName.empty() && fileName.back() == '.') fileName.remove_suffix(1);
  // Trailing dots are gone by now, so "Book.ZIP." gives "zip". A name without a dot counts whole:
  // "zip" alone is a reader book.
  const auto dot = fileName.rfind('.');
  return foundation::asciiLowercased(dot == std::string_view::npos ? fileName : fileName.substr(dot + 1));
}

// The extension proper: only after a dot, as a file's type is named.
std::string extension(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  // Stricter than lastPart: neither "gba" nor "level.gba." counts as a game.
  if (dot == std::string_view::npos) return {};
  return foundation::asciiLowercased(fileName.substr(dot + 1));
}

template <std::size_t N>
bool isOneOf(const std::string& part, const std::array<std::string_view, N>& set) {
  for (const auto each : set)
    if (part == each) return true;
  return false;
}

} // namespace

bool isReaderBook(std::string_view fileName) { return isOneOf(lastPart(fileName), readerBookExtensions); }

bool isGameFile(std::string_view fileName) { return isOneOf(extension(fileName), gameExtensions); }

DownloadOpenRoute openRoute(std::string_view fileName) {
  if (isGameFile(fileName)) return DownloadOpenRoute::game;
  if (isReaderBook(fileName)) return DownloadOpenRoute::readerBook;
  return DownloadOpenRoute::file;
}

PrimaryAction primaryAction(const ostrel::BrowserDownloadRecord& record,
                            const std::optional<foundation::URL>& fileURL) {
  // Tested before the file, so a record in a retry status is never opened, even when a file is
  // present.
  if (isRetryStatus(record.status)) {
    if (record.sourceURL.isFileURL()) return ImportedFileMissing{};
    return RetryDownload{record.id, record.sourceURL};
  }
  if (!fileURL) return DoNothing{};
  const auto route = openRoute(record.fileName);
  // Only games must be completed: an unfinished "level.gba" does nothing, while "notes.txt" in the
  // same status opens as a reader book.
  if (route == DownloadOpenRoute::game && record.status != ostrel::BrowserDownloadStatus::completed) return DoNothing{};
  return OpenDownloadedFile{route, *fileURL};
}

} // namespace downloadrows
