#pragma once
// The window's address entry: the text the address field shows (the selected
// tab's address unless the user is typing), starting and ending input,
// submitting what was typed, and the suggestion list under the field.
#include <gtkmm.h>

#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "runtime/MainLoop.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationHost.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspaceSearch.h"
#include "workspace/WorkspaceTabs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BrowserAddressSuggestions;

// What the field asks of the window that holds it.
class BrowserAddressEntryOwner {
public:
  // The page area follows a submitted address.
  virtual void refreshPageArea() = 0;
  // The address a saved page's copy stands for, which the field shows instead.
  virtual std::optional<std::string> sourceAddressFor(const foundation::URL& url) = 0;
  // An address typed in an AI tab makes it a page tab again.
  virtual void clearAITabContent(const foundation::UUID& tab) = 0;
  // A submitted address loads in view: a book over the page closes first.
  virtual void leaveBook() = 0;

protected:
  ~BrowserAddressEntryOwner() = default;
};

struct BrowserAddressEntryInputs {
  WorkspaceTabs& tabs;
  WorkspaceLibrary& library;
  WorkspaceSearch& search;
  BrowserNotices& notices;
  // Its toolbar follows the text.
  BrowserPresentationHost& presentationHost;
  BrowserAddressEntryOwner& owner;
};

class BrowserAddressEntry {
public:
  // Fixed texts of a failed submission.
  static constexpr const char* emptyInputMessage = "请输入网址或搜索词";
  static constexpr const char* unopenableAddressMessage = "无法打开该地址";
  // GTK's field keeps at most this many bytes less one and cuts a longer paste
  // without a word, at a character's start: a text this close to it may be cut.
  static constexpr std::size_t fieldCapacityBytes = GTK_ENTRY_BUFFER_MAX_SIZE;
  static constexpr std::size_t cutTextMinimumBytes = fieldCapacityBytes - 4;

  explicit BrowserAddressEntry(BrowserAddressEntryInputs inputs);
  ~BrowserAddressEntry();
  BrowserAddressEntry(const BrowserAddressEntry&) = delete;
  BrowserAddressEntry& operator=(const BrowserAddressEntry&) = delete;

  const std::string& addressText() const { return addressText_; }
  void setAddressText(std::string text);
  void beginAddressInput();
  void dismissAddressInput();
  void submitAddress();
  bool isShowingAddressInput() const { return inputs.presentationHost.presentation().isShowingAddressInput; }
  // Opens an address as typed text, leaving the reader and the collection panel.
  void openURLFromReader(const foundation::URL& url);

  // The field shows the selected tab's address.
  void syncAddressText();
  // Escape in the field: typed text gives way to the tab's address, selected,
  // and the field keeps the keys; false when it showed that address already.
  bool putBackShownAddress();
  // The field never shows another tab's address than the page below it, and
  // follows the tab's address while nobody types there.
  void followSelectedTab();
  // Text the user typed: kept without redrawing the field, and the suggestions follow.
  void typed(const std::string& text);
  // A new tab: the field empties and takes the caret before the next key is handled.
  void prepareNewTabInput();
  // A new AI tab: the field empties, its error goes, the tab overview closes.
  void prepareAITab();
  // The field takes the keys again on the toolbar's next update.
  void requestFocus() { ++focusRequest_; }
  std::int64_t focusRequest() const { return focusRequest_; }

  // The list under the address field while the user types; made with the layout.
  void makeSuggestions(Gtk::Overlay& overlay, Gtk::Widget& anchor, Gtk::Entry& field);
  BrowserAddressSuggestions& suggestions() { return *suggestions_; }
  void refreshSuggestions(bool isPrivate);
  void releaseSuggestions();

private:
  BrowserAddressEntryInputs inputs;
  std::string addressText_;
  std::optional<foundation::UUID> addressTabID; // the tab whose address the field shows
  std::optional<foundation::URL> addressTabURL; // and that tab's address then
  std::int64_t focusRequest_ = 0;
  std::unique_ptr<BrowserAddressSuggestions> suggestions_;
};
