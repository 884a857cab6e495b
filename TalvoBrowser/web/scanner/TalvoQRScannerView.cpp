/*
 * Lets the user pick a picture, has it scanned in the background and shows either the decoded text
 * or a passing message. The path runs from choosePicture through scanPicture to showResult or
 * showNotRecognized; these set result_ or message, and the refresh methods bring the widgets in
 * line with them. Nothing is done with a decoded text until the confirm button hands it to the
 * owner. Callbacks that may arrive late go through the lifetime token, which the destructor ends
 * first.
 */
#include "web/scanner/TalvoQRScannerView.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "web/scanner/QRPictureScan.h"

namespace {

constexpr int areaInset = 36;
constexpr int cardMaximumWidth = 420;
constexpr int cardMaximumHeight = 300;
constexpr int cardPadding = 24;
constexpr int galleryPadding = 12;
constexpr palvik::Rgba backdrop{0, 0, 0, 0.4};

// Leaves 36 in total around the card, up to its maximum size. An area of 400 by 700 gives 364 by
// 300; one narrower than 36 gives a width of 0, not a negative one.
PanelSize scannerCardSize(int width, int height) {
  return PanelSize{std::clamp(width - areaInset, 0, cardMaximumWidth),
                   std::clamp(height - areaInset, 0, cardMaximumHeight)};
}

} // namespace

// dismiss and handleResult are called unchecked, so both must be set; opens may be empty. The
// layer is built from card, which has to stay declared before it.
TalvoQRScannerView::TalvoQRScannerView(std::function<void()> dismissAction,
                                       std::function<void(const std::string&)> resultAction,
                                       std::function<bool(const std::string&)> opensAction)
    : dismiss(std::move(dismissAction)), handleResult(std::move(resultAction)), opens(std::move(opensAction)),
      layer(card, scannerCardSize, backdrop) {
  set_name("scan.panel");
  set_hexpand(true);
  set_vexpand(true);
  card.add_css_class("background");
  card.add_css_class("card");
  card.set_margin(0);
  for (Gtk::Widget* side : {static_cast<Gtk::Widget*>(&header), static_cast<Gtk::Widget*>(&gallery),
                            static_cast<Gtk::Widget*>(&messageLabel), static_cast<Gtk::Widget*>(&resultLabel)}) {
    side->set_margin_start(cardPadding);
    side->set_margin_end(cardPadding);
  }
  header.set_margin_top(cardPadding);

  title.set_name("scan.title");
  title.add_css_class("heading");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_wrap(true);
  close.set_name("scan.close");
  // Goes through the member, as does Escape below; the constructor's parameter has been moved from
  // by then.
  close.signal_clicked().connect([this] { dismiss(); });
  header.append(title);
  header.append(close);

  galleryIcon.set_from_icon_name("image-x-generic-symbolic");
  galleryLabel.add_css_class("heading");
  galleryContent.append(galleryIcon);
  galleryContent.append(galleryLabel);
  galleryContent.set_halign(Gtk::Align::CENTER);
  galleryContent.set_margin(galleryPadding);
  gallery.set_name("scan.gallery");
  gallery.add_css_class("suggested-action");
  gallery.set_halign(Gtk::Align::CENTER);
  gallery.set_child(galleryContent);
  gallery.signal_clicked().connect([this] { choosePicture(); });

  messageLabel.set_name("scan.message");
  messageLabel.add_css_class("dim-label");
  messageLabel.set_wrap(true);
  messageLabel.set_justify(Gtk::Justification::CENTER);

  // What the code said, in full and selectable, before anything is done with it.
  resultLabel.set_name("scan.result");
  resultLabel.set_wrap(true);
  resultLabel.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  resultLabel.set_selectable(true);
  resultLabel.set_justify(Gtk::Justification::CENTER);
  confirm.set_name("scan.confirm");
  confirm.add_css_class("suggested-action");
  confirm.set_halign(Gtk::Align::CENTER);
  confirm.signal_clicked().connect([this] {
    if (result_) handleResult(*result_);
  });

  // Two equally expanding spacers keep the content centred vertically under the header, whichever
  // of the optional rows are visible.
  topSpace.set_vexpand(true);
  bottomSpace.set_vexpand(true);
  card.append(header);
  card.append(topSpace);
  card.append(gallery);
  card.append(messageLabel);
  card.append(resultLabel);
  card.append(confirm);
  card.append(bottomSpace);
  append(layer);
  dismissOnEscape(*this, [this] { dismiss(); });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  refreshMessage();
  refreshResult();
}

TalvoQRScannerView::~TalvoQRScannerView() {
  // Scans still under way report to nobody; a chooser still open closes.
  lifetime.end();
  languageConnection.reset();
  if (chooser) chooser->hide();
}

// Also refreshes the result, because the confirm button's label is translated too.
void TalvoQRScannerView::applyTexts() {
  title.set_text(AppLanguage::localized("scan.title"));
  close.set_label(AppLanguage::localized("scan.close"));
  galleryLabel.set_text(AppLanguage::localized("scan.gallery"));
  setAccessibleLabel(gallery, AppLanguage::localized("scan.gallery"));
  refreshResult();
}

void TalvoQRScannerView::choosePicture() {
  // A native chooser needs a parent window; while the panel is in none, the call does nothing.
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  // A second request replaces the chooser still open. The member holds the reference that keeps
  // the new one alive after this method returns.
  if (chooser) chooser->hide();
  chooser =
      Gtk::FileChooserNative::create(AppLanguage::localized("scan.gallery"), *window, Gtk::FileChooser::Action::OPEN);
  auto images = Gtk::FileFilter::create();
  images->add_mime_type("image/*");
  images->set_name(AppLanguage::localized("scan.gallery"));
  chooser->add_filter(images);
  chooser->set_modal(true);
  chooser->signal_response().connect(lifetime.guard([this](int response) {
    if (response != static_cast<int>(Gtk::ResponseType::ACCEPT)) return;
    auto file = chooser->get_file();
    const std::string path = file ? file->get_path() : std::string();
    // A chosen file without a local path, such as one on a remote location, cannot be read here
    // and counts as not recognized.
    if (path.empty()) {
      showNotRecognized();
      return;
    }
    scanPicture(path);
  }));
  chooser->show();
}

void TalvoQRScannerView::scanPicture(const std::filesystem::path& file) {
  // Scans may overlap: a new one does not cancel the earlier, and each that finds a code replaces
  // the result, so the last to finish is the one shown. The count goes down in the guarded
  // callback, on success and failure alike.
  ++running;
  scanQRPicture(file, lifetime.guard([this](std::optional<std::string> payload) {
    --running;
    if (payload)
      showResult(*payload);
    else
      showNotRecognized();
  }));
}

void TalvoQRScannerView::showResult(std::string text) {
  result_ = std::move(text);
  // A success clears a "not recognized" message at once instead of leaving it for its timer.
  message.reset();
  refreshMessage();
  refreshResult();
}

void TalvoQRScannerView::refreshResult() {
  resultLabel.set_visible(result_.has_value());
  confirm.set_visible(result_.has_value());
  if (!result_) return;
  // Set as plain text, so characters such as & or < in the code appear as they are and are not
  // taken for markup.
  resultLabel.set_text(*result_);
  // This decides the label alone; confirming passes the same text to handleResult in both cases.
  const bool opensIt = !opens || opens(*result_);
  confirm.set_label(AppLanguage::localized(opensIt ? "collection.open" : "common.copy"));
}

void TalvoQRScannerView::showNotRecognized() { showError(AppLanguage::localized("scan.notRecognized")); }

// Changes the message only; a result already shown stays.
void TalvoQRScannerView::showError(std::string text) {
  message = text;
  refreshMessage();
  // Each message's own timer; a later, different message outlives it.
  messageTimers.add(runtime::runAfter(messageLifetime, [this, text] {
    // Compares texts to learn whether its message is still the current one: if B replaced A after
    // one second, A's timer finds B and leaves it, and B's own timer clears it later.
    if (message != text) return;
    message.reset();
    refreshMessage();
  }));
}

void TalvoQRScannerView::refreshMessage() {
  messageLabel.set_visible(message.has_value());
  messageLabel.set_text(message.value_or(""));
}
