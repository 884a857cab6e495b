#pragma once
// The custom rules page: a monospaced editor over the working copy of the
// user's own filter lines, a footer, and Help and Save in the header. Nothing
// is handed on while typing; Save hands the text on unchanged.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "contentblocking/screen/AdBlockScreenHeader.h"

struct AdBlockCustomRulesPageActions {
  std::function<void()> back;
  std::function<void()> showHelp;
  std::function<void(std::string)> save;
};

class AdBlockCustomRulesPage : public Gtk::Box {
public:
  static constexpr int cardMinimumHeight = 420;

  explicit AdBlockCustomRulesPage(AdBlockCustomRulesPageActions actions);

  // The working copy: set when the page is opened, read by Save.
  void setDraft(const std::string& text);
  std::string draft() const;
  bool showsPlaceholder() const { return placeholder.get_visible(); }
  void applyTexts();
  AdBlockScreenHeader& header() { return header_; }
  Gtk::TextView& editor() { return editor_; }

private:
  // Scrolls the least that shows the caret, with a whole line at the top.
  void revealCaret();

  AdBlockCustomRulesPageActions actions;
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
  Gtk::Label footer;
};
