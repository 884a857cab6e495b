#pragma once
// The custom rules page: a monospaced editor over the working copy of the
// user's own filter lines, a footer, and Help and Save in the header. Nothing
// is handed on while typing; Save hands the text on unchanged.
#include <gtkmm.h>

#include <optional>
#include <string>

#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/screen/AdBlockPageRequests.h"
#include "contentblocking/screen/AdBlockScreenHeader.h"
#include "runtime/Cancellable.h"
#include "runtime/FileStorage.h"

// Under the editor after Save: that it was saved (once the write ended) or why
// not, how many lines could not be used and, on demand, which (with their line
// numbers and why).
class AdBlockSaveReport : public Gtk::Box {
public:
  // Lines listed at most; the rest are counted.
  static constexpr std::size_t shownLines = 100;

  AdBlockSaveReport();
  ~AdBlockSaveReport() override;

  // Says "Saved." once the rules' write has ended on disk (or why it was
  // refused), and checks the saved text on a worker thread.
  void reportSaved(std::string text);
  void clear();
  void applyTexts();

private:
  void showLines(bool shown);

  std::optional<AdBlockSkippedLines> skipped; // absent while the check runs
  bool written = false;                       // the write has ended
  std::optional<runtime::FileError> refused;  // and the system refused it
  bool linesShown = false;
  runtime::Cancellable check;
  Gtk::Box statusRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Label status;
  Gtk::Button toggle;
  Gtk::Box lines{Gtk::Orientation::VERTICAL};
};

class AdBlockCustomRulesPage : public Gtk::Box {
public:
  static constexpr int cardMinimumHeight = 420;

  explicit AdBlockCustomRulesPage(AdBlockPageRequests& requests);

  // The working copy: set when the page is opened, read by Save. A rules file
  // that could not be read is said instead, and nothing can be saved over it.
  void setDraft(const std::string& text, std::optional<runtime::FileError> unreadable = std::nullopt);
  std::string draft() const;
  bool showsPlaceholder() const { return placeholder.get_visible(); }
  void applyTexts();
  AdBlockScreenHeader& header() { return header_; }
  Gtk::TextView& editor() { return editor_; }

private:
  // Scrolls the least that shows the caret, with a whole line at the top.
  void revealCaret();
  void save();

  AdBlockPageRequests& requests;
  AdBlockHeaderButton helpButton;
  AdBlockHeaderButton saveButton;
  AdBlockScreenHeader header_;
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL};
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Overlay editorArea;
  Gtk::Label placeholder;
  Gtk::ScrolledWindow editorScroller;
  Gtk::TextView editor_;
  AdBlockSaveReport report;
  std::optional<runtime::FileError> unreadable;
  Gtk::Label unreadableNote;
  Gtk::Label footer;
};
