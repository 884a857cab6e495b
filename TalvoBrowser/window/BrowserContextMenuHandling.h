#pragma once
// The page's context menu: links and images get the window's own card. While
// it shows, an image's bytes are fetched and searched for a QR code; the row
// chosen closes the card and runs here.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/LifetimeToken.h"
#include "web/contextmenu/WebContextMenuAction.h"
#include "web/contextmenu/WebContextMenuPresentation.h"
#include "window/BrowserNotices.h"

class TalvoWebContextMenuView;
namespace nembra {
class WebPageModel;
}

struct BrowserContextMenuInputs {
  // The card lies on this overlay, under `above` (the notices).
  Gtk::Overlay& overlay;
  Gtk::Widget& above;
  // The window's clipboard and its share sheet's parent.
  Gtk::Widget& rootWidget;
  BrowserNotices& notices;
  // The page whose request context image loads use.
  std::function<nembra::WebPageModel*()> selectedPage;
  std::function<void(const foundation::URL&)> openURLInNewTab;
  // Whether a card is up.
  std::function<void(bool)> shownChanged;
};

class BrowserContextMenuHandling {
public:
  explicit BrowserContextMenuHandling(BrowserContextMenuInputs inputs);
  ~BrowserContextMenuHandling();
  BrowserContextMenuHandling(const BrowserContextMenuHandling&) = delete;
  BrowserContextMenuHandling& operator=(const BrowserContextMenuHandling&) = delete;

  void presentWebContextMenu(const nembra::WebPageContextElement& element);
  void performWebContextMenuAction(WebContextMenuAction action);
  void dismissWebContextMenu();
  const std::optional<WebContextMenuPresentation>& webContextMenu() const { return shown; }
  TalvoWebContextMenuView* shownWebContextMenu() { return view.get(); }
  // Takes the card off at once (the window is going).
  void release();

  void copyContextText(const std::string& text);
  void shareContextElement(const nembra::WebPageContextElement& element);
  void saveContextImage(const WebContextMenuPresentation& presentation);
  void searchImageByURL(const foundation::URL& image);
  void scanQRCodeInImage(const std::optional<std::string>& qrText);

private:
  void setWebContextMenu(std::optional<WebContextMenuPresentation> next);

  BrowserContextMenuInputs inputs;
  std::optional<WebContextMenuPresentation> shown;
  std::unique_ptr<TalvoWebContextMenuView> view;
  // Image loads, scans and saves outlive nothing: they check this first.
  runtime::LifetimeToken lifetime;
};
