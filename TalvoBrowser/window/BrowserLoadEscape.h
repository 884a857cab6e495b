#pragma once
// Escape stops the selected page's load, as desktop browsers do: with the keys
// on the page, or in the address field once it shows the tab's address again
// (the first Escape there puts the shown address back, the next one stops).
// A hung page is ended the same way. Anywhere else, and while nothing loads,
// Escape does what it did.
#include <gtkmm.h>

class BrowserAddressEntry;
class BrowserPageArea;
class BrowserPresentationHost;
class DesktopAddressTextField;
class WorkspaceTabs;

struct BrowserLoadEscapeInputs {
  // The keys of everything inside it pass here first.
  Gtk::Widget& root;
  // Tells whether the keys are on the page.
  BrowserPresentationHost& presentationHost;
  WorkspaceTabs& tabs;
  BrowserPageArea& pageArea;
  BrowserAddressEntry& address;
  DesktopAddressTextField& field;
};

class BrowserLoadEscape {
public:
  explicit BrowserLoadEscape(BrowserLoadEscapeInputs inputs);
  BrowserLoadEscape(const BrowserLoadEscape&) = delete;
  BrowserLoadEscape& operator=(const BrowserLoadEscape&) = delete;

private:
  // True when Escape stopped something or put the address back.
  bool escapePressed();

  BrowserLoadEscapeInputs inputs;
};
