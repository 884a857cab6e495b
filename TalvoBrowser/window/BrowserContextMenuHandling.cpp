/*
 * Shows a card for a link or image in the page and carries out the row chosen on it. Each card
 * gets a random id, and setWebContextMenu swaps the stored presentation together with its widget.
 * For an image, loading the bytes and scanning them for a QR code run on after the card is up, and
 * their results are stored only while the card with that id is still shown. A chosen row works on
 * a copy of the presentation, taken before the card is closed.
 */
#include "window/BrowserContextMenuHandling.h"

#include "app/style/WindowOf.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "web/contextmenu/ContextImageLoader.h"
#include "web/contextmenu/ContextImageSaving.h"
#include "web/contextmenu/ContextMenuAddresses.h"
#include "web/contextmenu/QRCodeDetection.h"
#include "web/contextmenu/TalvoWebContextMenuView.h"
#include "web/contextmenu/WebContextShareSheet.h"
#include "window/OverlayRetirement.h"

namespace {

constexpr int cardBottomMargin = 12;

} // namespace

BrowserContextMenuHandling::BrowserContextMenuHandling(BrowserContextMenuInputs in) : inputs(std::move(in)) {}

BrowserContextMenuHandling::~BrowserContextMenuHandling() { release(); }

void BrowserContextMenuHandling::release() {
  // Image loads, scans and saves still under way find nothing to report to.
  lifetime.end();
  // The card comes off directly here, not through retireOverlay. When the destructor follows an
  // explicit release, the view is already null and the overlay is left alone.
  if (view) inputs.overlay.remove_overlay(*view);
  view.reset();
}

void BrowserContextMenuHandling::presentWebContextMenu(const nembra::WebPageContextElement& element) {
  // A message or menu always brings back a toolbar the page scrolled away.
  inputs.notices.resetPageScrollTracker();
  inputs.notices.setAddressToolbarHiddenByPageScroll(false);
  WebContextMenuPresentation presentation{foundation::UUID::random(), element, std::nullopt, std::nullopt};
  // The presentation is moved away on the next line, so the id is copied first for the callbacks
  // to recognise their card by.
  const auto id = presentation.id;
  setWebContextMenu(std::move(presentation));
  const auto image = contextImageURL(element);
  // The card is already up at this point; a plain link has nothing more to fetch.
  if (!image) return;
  loadContextImageData(
      *image, ContextImageRequestSource::of(inputs.selectedPage()),
      lifetime.guard([this, id](std::optional<std::string> data) {
        // The scan finishes later than the load callback, so it needs a guard of its own and its
        // own copy of the bytes. It is handed whatever the load gave, nullopt included.
        detectQRText(data, lifetime.guard([this, id, data](std::optional<std::string> qrText) {
                       // A card closed or replaced meanwhile keeps what it has.
                       if (!shown || shown->id != id) return;
                       // Bytes and text arrive together, once the scan is done. A row chosen
                       // sooner finds both empty: saving then loads the image itself, and scanning
                       // does nothing.
                       shown->imageData = data;
                       shown->qrText = std::move(qrText);
                     }));
      }));
}

void BrowserContextMenuHandling::dismissWebContextMenu() { setWebContextMenu(std::nullopt); }

// Brings the widget in line with the new presentation. If card A is up and B arrives, the ids
// differ, so A's view is retired and one is built for B; nullopt retires A and builds nothing; the
// same id replaces the data and keeps the widget.
void BrowserContextMenuHandling::setWebContextMenu(std::optional<WebContextMenuPresentation> presentation) {
  const bool sameCard = shown && presentation && shown->id == presentation->id;
  shown = std::move(presentation);
  if (!sameCard && view) {
    // Releasing the pointer leaves view null, which lets the next step build a new card. This may
    // be running inside the old view's own row callback, so the view is handed over and not
    // deleted here.
    retireOverlay(inputs.overlay, std::unique_ptr<Gtk::Widget>(view.release()));
  }
  if (shown && !view) {
    view = std::make_unique<TalvoWebContextMenuView>(
        *shown, [this](WebContextMenuAction action) { performWebContextMenuAction(action); },
        [this] { dismissWebContextMenu(); });
    view->set_margin_bottom(cardBottomMargin);
    inputs.overlay.add_overlay(*view);
    // Under the notices and the download bubble.
    gtk_widget_insert_before(GTK_WIDGET(view->gobj()), GTK_WIDGET(inputs.overlay.gobj()),
                             GTK_WIDGET(inputs.above.gobj()));
    view->grab_focus();
  }
  // Reported on every call, also when nothing changed, so the receiver must accept the same value
  // twice.
  inputs.shownChanged(shown.has_value());
}

void BrowserContextMenuHandling::performWebContextMenuAction(WebContextMenuAction action) {
  if (!shown) return;
  // A copy, because closing the card empties `shown`; `element` below refers into this copy and
  // stays valid to the end of the switch.
  const auto presentation = *shown;
  // The card goes before the action runs: nothing it opens finds it still up.
  setWebContextMenu(std::nullopt);
  const auto& element = presentation.element;
  switch (action) {
  case WebContextMenuAction::openInTab:
    if (element.url) inputs.openURLInNewTab(*element.url);
    break;
  case WebContextMenuAction::viewImage:
    if (const auto image = contextImageURL(element)) inputs.openURLInNewTab(*image);
    break;
  case WebContextMenuAction::copyLinkText:
    // A link without text, such as one around an image, gives its address instead.
    if (!element.text.empty()) copyContextText(element.text);
    else if (element.url) copyContextText(element.url->string());
    break;
  case WebContextMenuAction::copyLink:
    if (element.url) copyContextText(element.url->string());
    break;
  case WebContextMenuAction::share: shareContextElement(element); break;
  case WebContextMenuAction::saveImage: saveContextImage(presentation); break;
  case WebContextMenuAction::searchImage:
    if (const auto image = contextImageURL(element)) searchImageByURL(*image);
    break;
  case WebContextMenuAction::scanQRCode: scanQRCodeInImage(presentation.qrText); break;
  }
}

void BrowserContextMenuHandling::copyContextText(const std::string& text) {
  inputs.rootWidget.get_clipboard()->set_text(text);
  inputs.notices.showScanToast(AppLanguage::localized("contextMenu.copied"));
}

void BrowserContextMenuHandling::shareContextElement(const nembra::WebPageContextElement& element) {
  if (!element.url) return;
  if (auto* window = windowOf(inputs.rootWidget)) WebContextShareSheet::present(*window, contextShareText(element));
}

void BrowserContextMenuHandling::saveContextImage(const WebContextMenuPresentation& presentation) {
  // Guarded once and then copied into whichever path below does the save, so the toast is skipped
  // if this object has ended by then.
  auto report = lifetime.guard([this](ContextImageSaveResult result) { inputs.notices.showScanToast(toastText(result)); });
  const auto image = contextImageURL(presentation.element);
  // Saves at once when the card's bytes have arrived, or when there is no image address to load
  // from. Otherwise the image is loaded first and saved from the callback.
  if (presentation.imageData || !image) {
    saveImageDataToPhotos(presentation.imageData, image, report);
    return;
  }
  loadContextImageData(*image, ContextImageRequestSource::of(inputs.selectedPage()),
                       lifetime.guard([report, image](std::optional<std::string> data) {
                         saveImageDataToPhotos(std::move(data), image, report);
                       }));
}

void BrowserContextMenuHandling::searchImageByURL(const foundation::URL& image) {
  // An image for which no search address can be made opens nothing.
  if (auto search = reverseImageSearchURL(image)) inputs.openURLInNewTab(*search);
}

void BrowserContextMenuHandling::scanQRCodeInImage(const std::optional<std::string>& qrText) {
  if (!qrText) return;
  // Trimmed first, so the address test and the clipboard both get the text without surrounding
  // white space. Text that looks like an address but yields no URL falls through and is copied
  // like any other text.
  const std::string text(ostrel::text::trimmingWhiteSpace(*qrText));
  if (looksLikeWebAddress(text)) {
    if (auto url = webURLFromScannedText(text)) {
      inputs.openURLInNewTab(*url);
      return;
    }
  }
  inputs.rootWidget.get_clipboard()->set_text(text);
  inputs.notices.showScanToast(AppLanguage::localized("scan.copied"));
}
