#pragma once
// What a window hands a text reader screen: the book, where reading resumes,
// how positions are stored and what the screen may open or report.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "chrome/commands/DesktopReaderCommandCollector.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/textreader/TextReaderSource.h"
#include "tabs/WindowOverviewModels.h"

namespace reader {

// Stores a position; the error is the text the save alert shows.
using TextReaderProgressSaver = std::function<std::expected<void, std::string>(const ReaderReadingProgress&)>;

struct TextReaderInputs {
  TextReaderSource source;
  std::optional<ReaderReadingProgress> initialProgress;
  std::optional<std::string> archiveEntryPath;
  std::optional<std::string> sourceIdentifier; // document sources only
  TextReaderProgressSaver onProgressChange;    // none: nothing is saved
  bool isInBookshelf = false;
  std::int64_t coverIndex = 0;
  // The book's own cover picture (a bookshelf EPUB's); none: the generated cover.
  std::optional<std::filesystem::path> coverImageFile;
  std::function<void()> openBookshelf;
  std::function<void()> openDownloads;
  bool desktopCommandsEnabled = false;
  std::function<void(bool)> onDesktopOverlayChange;
  DesktopReaderCommandReporter desktopCommandReporter; // none: nothing is published
  std::function<void()> dismiss;
  // The window's tab and window overview, shown over the reader (none: not offered).
  std::function<std::optional<WindowOverviewConfiguration>()> windowOverview;
  // The window's pages and readers, for the windows badge; cheap to ask (none: 1).
  std::function<std::int64_t()> windowCount;
  // The downloads list shown inside the reader; none: the downloads action
  // goes to openDownloads, or there is none.
  std::function<std::unique_ptr<Gtk::Widget>()> desktopDownloadsContent;
};

} // namespace reader
