#pragma once
// The suggestion list of the address input: the engine header, the query row
// and up to two of the engine's suggestions, then "Talvo suggestions" with the
// matching bookmarks and history entries. It shows what the model holds and
// reports the row the user picks (a click, or Return on a focused row). The
// desktop drop-down and the touch sheet both show it.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chrome/suggestions/AddressInputStyle.h"
#include "chrome/suggestions/AddressSuggestionFavicon.h"
#include "chrome/suggestions/AddressSuggestionModel.h"
#include "runtime/ScopedConnection.h"

class AddressSuggestionRow;

class AddressSuggestionList : public Gtk::Box {
public:
  struct Options {
    bool isWideLayout = false;
    bool isPrivate = false;
    AddressInputLayout layout;
    AddressSuggestionFavicon::Services favicons;
  };

  AddressSuggestionList(AddressSuggestionModel& model, Options options);
  ~AddressSuggestionList() override;

  void setWideLayout(bool isWide);
  void setPrivate(bool isPrivate);

  // The string to open: the query row's trimmed text, a remote suggestion, or
  // a bookmark's or history entry's address.
  std::function<void(const std::string&)> submit;
  // Up on the first row: back to whoever handed the focus in.
  std::function<void()> leaveTop;

  // Moves the keyboard focus to the first row; false when there is none.
  bool focusFirstRow();
  bool holdsFocus() const;

  // What is shown, in order (tests).
  std::vector<std::string> rowTexts() const;
  std::string engineHeaderText() const;
  bool showsLocalSection() const { return localHeader.get_parent() != nullptr; }
  std::vector<AddressSuggestionFavicon*> favicons() const;
  Gtk::ListBox& listBoxForTesting() { return list; }

  // "addressInput.engineHeaderFormat" in the system's language with the engine's name.
  static std::string engineHeader(const std::string& engineName);

private:
  void rebuild();
  void applyTexts();
  Gtk::Widget* header(Gtk::Box& box, Gtk::Label& label);

  AddressSuggestionModel& model;
  Options options;
  Gtk::ListBox list;
  Gtk::Box engineHeaderBox{Gtk::Orientation::HORIZONTAL};
  Gtk::Label engineHeaderLabel;
  Gtk::Box localHeader{Gtk::Orientation::HORIZONTAL};
  Gtk::Label localHeaderLabel;
  std::vector<std::unique_ptr<AddressSuggestionRow>> searchRows;
  // Local rows live as long as their address stays listed, so their icons do not load again.
  std::map<std::string, std::unique_ptr<AddressSuggestionRow>> localRows;
  std::vector<AddressSuggestionRow*> shownRows;
  runtime::ScopedConnection languageChanged;
  runtime::ScopedConnection modelChanged;
};
