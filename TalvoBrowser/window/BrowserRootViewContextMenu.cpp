// The page's context menu: links and images get the window's own card. While
// it shows, an image's bytes are fetched and searched for a QR code; the row
// chosen closes the card and runs here.
#include "window/BrowserRootView.h"

#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "web/contextmenu/ContextImageLoader.h"
#include "web/contextmenu/ContextImageSaving.h"
#include "web/contextmenu/ContextMenuAddresses.h"
#include "web/contextmenu/QRCodeDetection.h"
#include "web/contextmenu/TalvoWebContextMenuView.h"
#include "web/contextmenu/WebContextShareSheet.h"


namespace {

// Runs the work only while the window that asked is still there.
template <typename Work>
auto whileAlive(const std::shared_ptr<bool>& alive, Work work) {
  // The closure keeps only a weak pointer, so work still waiting for an answer does not prolong
  // the life of the flag.
  return [alive = std::weak_ptr<bool>(alive), work = std::move(work)](auto&&... arguments) mutable {
    // Two cases drop the work: the flag is gone, or it still exists but has been set to false. The
    // arguments are forwarded, so a move-only or large answer reaches the work without an extra
    // copy here.
    if (auto held = alive.lock(); held && *held) work(std::forward<decltype(arguments)>(arguments)...);
  };
}

} // namespace

// Shows the card at once with no image data and no QR text, then fills both in later for an image
// that has an address. The answers find their card by its id, because the user may have closed it
// or opened another in the meantime.
void BrowserRootView::presentWebContextMenu(const nembra::WebPageContextElement& element) {
  // A message or menu always brings back a toolbar the page scrolled away.
  notices_.resetPageScrollTracker();
  notices_.setAddressToolbarHiddenByPageScroll(false);
  // A fresh id for each opening: two menus on the same image differ, so a late answer for the
  // first cannot land in the second.
  WebContextMenuPresentation presentation{foundation::UUID::random(), element, std::nullopt, std::nullopt};
  const auto id = presentation.id;
  setWebContextMenu(std::move(presentation));
  // A plain link, or an image without an address, has nothing to fetch and keeps both fields
  // empty.
  if (!isImageElement(element) || !element.url) return;
  loadContextImageData(
      *element.url, ContextImageRequestSource::of(workspace_->selectedPage()),
      whileAlive(alive, [this, id](std::optional<std::string> data) {
        // The detection answers through a callback too, so it needs its own guard, and the data is
        // captured by value to outlive the outer one. A failed load passes its empty optional
        // along.
        detectQRText(data, whileAlive(alive, [this, id, data](std::optional<std::string> qrText) {
                       // A card closed or replaced meanwhile keeps what it has.
                       if (!webContextMenu_ || webContextMenu_->id != id) return;
                       // Bytes and text are stored together, after the detection. A save chosen
                       // before that finds no bytes here, and saveContextImage loads the image
                       // again.
                       webContextMenu_->imageData = data;
                       webContextMenu_->qrText = std::move(qrText);
                     }));
      }));
}

void BrowserRootView::dismissWebContextMenu() { setWebContextMenu(std::nullopt); }

// The one place where the stored card, its widget and the presentation flag change, so they stay
// in step. Card A followed by card B retires A's widget and builds B's; A followed by nothing only
// retires; the same id keeps the widget that is up.
void BrowserRootView::setWebContextMenu(std::optional<WebContextMenuPresentation> presentation) {
  // Worked out before the move below, which overwrites the old card and empties the argument.
  const bool sameCard = webContextMenu_ && presentation && webContextMenu_->id == presentation->id;
  webContextMenu_ = std::move(presentation);
  if (!sameCard && webContextMenuView) {
    // Releasing the pointer leaves webContextMenuView null, so the next test can build a new
    // widget while the old one still waits to be deleted.
    retireOverlay(std::unique_ptr<Gtk::Widget>(webContextMenuView.release()));
  }
  if (webContextMenu_ && !webContextMenuView) {
    webContextMenuView = std::make_unique<TalvoWebContextMenuView>(
        *webContextMenu_, [this](WebContextMenuAction action) { performWebContextMenuAction(action); },
        [this] { dismissWebContextMenu(); });
    webContextMenuView->set_margin_bottom(12);
    pageOverlay.add_overlay(*webContextMenuView);
    // Under the notices and the download bubble.
    gtk_widget_insert_before(GTK_WIDGET(webContextMenuView->gobj()), GTK_WIDGET(pageOverlay.gobj()),
                             GTK_WIDGET(noticeLayer.gobj()));
    // Comes after the card is in the overlay, since a widget outside a window cannot take the
    // focus.
    webContextMenuView->grab_focus();
  }
  updatePresentation([&](BrowserPresentationState& state) { state.hasWebContextMenu = webContextMenu_.has_value(); });
}

void BrowserRootView::performWebContextMenuAction(WebContextMenuAction action) {
  // A retired card lives on until the main loop deletes it and could still report a row; with no
  // stored card that does nothing.
  if (!webContextMenu_) return;
  // A copy, because closing the card destroys the stored one while the action still needs its
  // element and image data.
  const auto presentation = *webContextMenu_;
  // The card goes before the action runs: nothing it opens finds it still up.
  setWebContextMenu(std::nullopt);
  const auto& element = presentation.element;
  switch (action) {
  case WebContextMenuAction::openInTab:
  case WebContextMenuAction::viewImage:
    if (element.url) openURLInNewTab(*element.url);
    break;
  case WebContextMenuAction::copyLinkText:
    // A link without text falls back to its address, so the row still copies something.
    if (!element.text.empty()) copyContextText(element.text);
    else if (element.url) copyContextText(element.url->string());
    break;
  case WebContextMenuAction::copyLink:
    if (element.url) copyContextText(element.url->string());
    break;
  case WebContextMenuAction::share: shareContextElement(element); break;
  case WebContextMenuAction::saveImage: saveContextImage(presentation); break;
  case WebContextMenuAction::searchImage:
    if (element.url) searchImageByURL(*element.url);
    break;
  case WebContextMenuAction::scanQRCode: scanQRCodeInImage(presentation.qrText); break;
  }
}

void BrowserRootView::copyContextText(const std::string& text) {
  get_clipboard()->set_text(text);
  showScanToast(AppLanguage::localized("contextMenu.copied"));
}

void BrowserRootView::shareContextElement(const nembra::WebPageContextElement& element) {
  if (!element.url) return;
  // Outside a window the root is null, the cast gives null and no sheet is presented.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) WebContextShareSheet::present(*window, contextShareText(element));
}

void BrowserRootView::saveContextImage(const WebContextMenuPresentation& presentation) {
  auto report = whileAlive(alive, [this](ContextImageSaveResult result) { showScanToast(toastText(result)); });
  // Either the bytes are already here, or there is no address to get them from. In the second case
  // the empty optional goes to the saver, so the user still gets its result as a toast.
  if (presentation.imageData || !presentation.element.url) {
    saveImageDataToPhotos(presentation.imageData, report);
    return;
  }
  // Reached when the row was chosen before the card had its bytes, or when the first load brought
  // none.
  loadContextImageData(*presentation.element.url, ContextImageRequestSource::of(workspace_->selectedPage()),
                       whileAlive(alive, [report](std::optional<std::string> data) {
                         saveImageDataToPhotos(std::move(data), report);
                       }));
}

void BrowserRootView::searchImageByURL(const foundation::URL& image) {
  if (auto search = reverseImageSearchURL(image)) openURLInNewTab(*search);
}

void BrowserRootView::scanQRCodeInImage(const std::optional<std::string>& qrText) {
  if (!qrText) return;
  const std::string text(ostrel::text::trimmingWhiteSpace(*qrText));
  // Both tests must pass to open a tab: text that looks like an address but cannot be made into a
  // URL falls through to the clipboard, trimmed like the rest.
  if (looksLikeWebAddress(text)) {
    if (auto url = webURLFromScannedText(text)) {
      openURLInNewTab(*url);
      return;
    }
  }
  get_clipboard()->set_text(text);
  showScanToast(AppLanguage::localized("scan.copied"));
}
