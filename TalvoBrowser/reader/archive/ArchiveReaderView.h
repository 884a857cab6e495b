#pragma once
// The screen of a ZIP or RAR book: lists the archive's text entries, opens one
// at a time in the entry reader its caller makes, can reopen by itself the
// entry read last, and hands each saved position back. Publishes a close
// command for the menu bar while no entry is open.
#include <gtkmm.h>

#include "chrome/commands/DesktopReaderCommandCollector.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/ReaderLoadError.h"
#include "reader/library/ReaderPresentation.h"
#include "runtime/Cancellable.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TalvoIcon;

namespace reader {

// What the entry reader gets: the entry, where to start, where to report
// positions (false: not stored, which the reader reports itself) and how to
// close. The chrome values are the caller's own and pass through unchanged.
struct ArchiveEntryReaderRequest {
  std::filesystem::path url;
  ReaderArchiveFormat format = ReaderArchiveFormat::zip;
  ArchiveTextEntry entry;
  std::optional<ReaderReadingProgress> initialProgress;
  std::string archiveEntryPath;
  std::string sourceIdentifier;
  std::function<bool(const ReaderReadingProgress&)> onProgressChange;
  std::function<void()> dismiss;
  bool desktopCommandsEnabled = false;
  int desktopReaderResumeGeneration = 0;
};

struct ArchiveReaderInputs {
  std::filesystem::path url;
  std::string title;
  ReaderArchiveFormat format = ReaderArchiveFormat::zip;
  std::optional<ReaderReadingProgress> initialProgress;
  bool resumesInitialEntry = false;
  // Stores a position with the book; false when that failed.
  std::function<bool(const ReaderReadingProgress&)> onProgressChange;
  bool desktopCommandsEnabled = false;
  DesktopReaderCommandReporter desktopCommandReporter; // none: nothing is published
  std::function<void()> dismiss;
  // Makes the reader of one entry (the text reader, or a stand-in in tests).
  std::function<std::unique_ptr<Gtk::Widget>(ArchiveEntryReaderRequest)> makeEntryReader;
};

class ArchiveReaderView : public Gtk::Overlay {
public:
  explicit ArchiveReaderView(ArchiveReaderInputs inputs);
  ~ArchiveReaderView() override;

  // The window raises it when desktop readers should publish again.
  void setDesktopReaderResumeGeneration(int generation);

  const std::vector<ArchiveTextEntry>& entries() const { return listed; }
  const std::optional<ArchiveTextEntry>& selectedEntry() const { return selected; }
  const std::optional<ReaderReadingProgress>& currentProgress() const { return progress; }

private:
  void startListing();
  void applyListing(std::expected<std::vector<ArchiveTextEntry>, ReaderLoadError> result);
  void resumeInitialEntryIfNeeded();
  void selectEntry(const ArchiveTextEntry& entry);
  void openEntry(const ArchiveTextEntry& entry);
  void closeEntry();
  bool recordProgress(const ReaderReadingProgress& saved);
  void closeFromDesktopCommand();
  void publishDesktopCommands();
  void withdrawDesktopCommands();
  bool commandsEnabled() const { return inputs.desktopCommandsEnabled && !selected; }
  void showContent();
  void applyTexts();
  void setUpRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);

  ArchiveReaderInputs inputs;
  std::vector<ArchiveTextEntry> listed;
  std::vector<std::string> leftOutBooks; // EPUB books inside, not listed
  std::optional<std::string> errorMessage;
  std::optional<ReaderLoadError> listingError;
  std::optional<ArchiveTextEntry> selected;
  bool didAttemptResume = false;
  std::optional<ReaderReadingProgress> progress;
  foundation::UUID desktopCommandOwnerID = foundation::UUID::random();
  bool isDesktopCommandPublisherActive = false;
  bool lastPublishedEnabled = false;
  int resumeGeneration = 0;

  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Box titleColumn{Gtk::Orientation::VERTICAL, 2};
  Gtk::Label titleLabel;
  Gtk::Label bookTitleLabel;
  Gtk::Button closeButton;
  std::unique_ptr<TalvoIcon> closeIcon;
  Gtk::Stack content;
  Gtk::ScrolledWindow scroller;
  Glib::RefPtr<Gtk::StringList> rowModel;
  Gtk::ListView* list = nullptr;
  Gtk::Label messageLabel;
  Gtk::Label leftOutNote;
  std::unique_ptr<Gtk::Widget> entryReader;

  runtime::Cancellable listing;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection languageConnection;
};

} // namespace reader
