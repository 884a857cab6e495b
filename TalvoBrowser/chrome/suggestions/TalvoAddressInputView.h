#pragma once
// The address input sheet of the touch layout: the suggestion list over a bar
// with the engine button, the address field, a clear button and Cancel. It
// edits a text its presenter owns and reports every decision through its
// closures; closing is the presenter's reaction to submit or cancel.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chrome/suggestions/AddressSuggestionList.h"
#include "chrome/suggestions/AddressSuggestionModel.h"
#include "chrome/suggestions/TalvoAddressTextField.h"
#include "runtime/ScopedConnection.h"
#include "search/settings/TalvoSearchEngineLogo.h"

class TalvoAddressInputView : public Gtk::Box {
public:
  static constexpr int barHeight = 76;
  static constexpr int capsuleHeight = 58;
  static constexpr int engineButtonSize = 46;
  static constexpr int engineLogoSize = 25;
  static constexpr int clearButtonWidth = 40;
  static constexpr int clearIconSize = 24;
  static constexpr int cancelWidth = 64;

  struct Inputs {
    std::string text;
    bool isWideLayout = false;
    std::vector<ostrel::BrowserBookmark> bookmarks;
    std::vector<ostrel::BrowserHistoryEntry> history;
    bool isPrivate = false;
    SearchEngineProfile searchEngine;
    std::int64_t focusRequest = 0;
    std::function<void(const std::string&)> textChanged; // the binding's write side
    std::function<void()> showSearchSettings;
    std::function<void(const std::string&)> submit;
    std::function<void()> cancel;
  };

  explicit TalvoAddressInputView(Inputs inputs, AddressSuggestionModel::Services services = {},
                                 AddressSuggestionFavicon::Services favicons = {});
  ~TalvoAddressInputView() override;

  // A rebuild by the presenter; unchanged values leave the field and the fetch alone.
  void update(Inputs inputs);

  AddressSuggestionModel& model() { return suggestions; }
  AddressSuggestionList& list() { return *listView; }
  TalvoAddressTextField& field() { return textField; }
  Gtk::Button& cancelButton() { return cancelControl; }

private:
  void apply();
  void applyTexts();
  void setText(const std::string& text);

  Inputs inputs;
  AddressSuggestionModel suggestions;
  std::unique_ptr<AddressSuggestionList> listView;
  Gtk::ScrolledWindow area;
  Gtk::Box bar{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Box capsule{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Button engine, clear, cancelControl;
  std::unique_ptr<TalvoSearchEngineLogo> logo;
  TalvoAddressTextField textField;
  Gtk::Label cancelLabel;
  runtime::ScopedConnection languageChanged;
  runtime::ScopedConnection modelChanged;
};
