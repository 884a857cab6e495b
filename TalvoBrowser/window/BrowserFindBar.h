#pragma once
// The find bar of the selected page: made when find in page comes on, moved
// with the chrome's layout, let go when the page or the request goes.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "window/BrowserPresentationHost.h"

class TalvoFindInPageBar;
namespace nembra {
class WebPageModel;
}

struct BrowserFindBarInputs {
  BrowserPresentationHost& presentationHost;
  // Where the bar sits in the chrome's current layout.
  std::function<Gtk::Box&()> place;
};

class BrowserFindBar {
public:
  explicit BrowserFindBar(BrowserFindBarInputs inputs);
  ~BrowserFindBar();
  BrowserFindBar(const BrowserFindBar&) = delete;
  BrowserFindBar& operator=(const BrowserFindBar&) = delete;

  // The bar for this page (none: no bar), enabled or not with the chrome.
  void refresh(nembra::WebPageModel* page, const std::string& initialQuery, bool enabled);
  // The page is about to go.
  void releasePage(nembra::WebPageModel* page);
  void release();
  void focusQuery();
  TalvoFindInPageBar* bar() { return bar_.get(); }

private:
  void close();
  void detach();
  void place();

  BrowserFindBarInputs inputs;
  std::unique_ptr<TalvoFindInPageBar> bar_;
  nembra::WebPageModel* barPage = nullptr;
  // The box the bar was appended to: the chrome's place can change with the layout.
  Gtk::Box* placedIn = nullptr;
  // Deferred closes end with the bar's owner.
  sigc::trackable lifetime;
};
