#pragma once
// The desktop address field's suggestion list: while the field has focus and
// holds typed text, the list drops down under it over the page. A picked row
// is opened; Down in the field moves into the list, Escape or leaving both
// the field and the list closes it. The field stays the only text field.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "chrome/suggestions/AddressSuggestionList.h"
#include "chrome/suggestions/AddressSuggestionModel.h"
#include "runtime/ScopedConnection.h"

class WorkspaceLibrary;
class WorkspaceSearch;

struct BrowserAddressSuggestionsInputs {
  WorkspaceLibrary& library;
  WorkspaceSearch& search;
  Gtk::Overlay& overlay; // the page's overlay, right under the toolbar
  Gtk::Widget& anchor;   // the address capsule the list hangs under
  Gtk::Entry& field;     // the desktop address field
  std::function<void(const std::string&)> submit;
  std::function<void()> cancel;
  AddressSuggestionModel::Services services{};
  AddressSuggestionFavicon::Services favicons{};
};

// Trackable: its handlers sit on the field, which outlives it.
class BrowserAddressSuggestions : public sigc::trackable {
public:
  static constexpr int minimumWidth = 420;
  static constexpr int maximumHeight = 560;

  explicit BrowserAddressSuggestions(BrowserAddressSuggestionsInputs inputs);
  ~BrowserAddressSuggestions();

  // The window's address state after each change of the chrome.
  void update(bool isEditingAddress, bool isPrivate);
  // An edit the user made in the field.
  void typed(const std::string& text);
  // The field holds the shown address again: nothing typed is offered any more.
  void forgetTyped();

  bool isShown() const { return frame.get_visible(); }
  AddressSuggestionModel& model() { return suggestions; }
  AddressSuggestionList& list() { return *listView; }

private:
  void refreshShown();
  void loadListsIfNeeded();
  bool focusIsInside() const;

  BrowserAddressSuggestionsInputs inputs;
  AddressSuggestionModel suggestions;
  std::unique_ptr<AddressSuggestionList> listView;
  Gtk::ScrolledWindow frame;
  bool isEditing = false;
  bool hasTyped = false;
  bool bookmarksStale = true;
  bool historyStale = true;
  runtime::ConnectionSet connections;
  runtime::ScopedConnection focusWatch;
};
