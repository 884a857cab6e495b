/*
 * Asks whether a download should start, as a card over a darkened backdrop. One view covers two
 * forms, a first download with a single start button and a repeated one with a question and two
 * buttons; shown.isRedownload chooses between them. applyForm sets what depends on the notice
 * alone, and applyTexts what also depends on the language. Each input ends in confirm() or
 * cancel(). The view lays out and draws its card by itself, and the allocated rectangle is kept to
 * tell backdrop clicks from card clicks.
 */
#include "downloads/views/TalvoDownloadConfirmationView.h"

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "downloads/views/DownloadViewMetrics.h"
#include "downloads/views/DownloadViewStyle.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

// Gives a button its capsule look around a label of its own, which can wrap where a long
// translation does not fit. The 6 above and below keep wrapped lines off the edge.
void makeCapsule(Gtk::Button& button, Gtk::Label& label, const char* name, const char* colourClass) {
  button.set_name(name);
  button.add_css_class("talvo-download-capsule");
  button.add_css_class(colourClass);
  button.set_hexpand(true);
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_justify(Gtk::Justification::CENTER);
  label.set_margin_top(6);
  label.set_margin_bottom(6);
  button.set_child(label);
}

} // namespace

TalvoDownloadConfirmationView::TalvoDownloadConfirmationView(BrowserDownloadConfirmation confirmation,
                                                             TalvoDownloadConfirmationOwner& viewOwner)
    : Glib::ObjectBase("TalvoDownloadConfirmationView"), shown(std::move(confirmation)), owner(viewOwner) {
  downloadviews::installStyle(Gdk::Display::get_default());
  set_hexpand(true);
  set_vexpand(true);
  set_name("download.confirm");
  setAccessibleModal(*this, true);

  card.add_css_class("talvo-download-card");
  // The card is a member attached by hand and not through a container, so the destructor has to
  // detach it.
  card.set_parent(*this);

  title.add_css_class("talvo-download-title");
  // The close button lies over the end of this row and is at least 42 wide. Equal margins of 48
  // keep the title clear of it and still centred.
  title.set_margin_start(48);
  title.set_margin_end(48);
  title.set_size_request(-1, 42);
  title.set_hexpand(true);
  titleRow.set_child(title);
  close.set_child(closeIcon);
  close.add_css_class("talvo-download-close");
  close.set_name("download.confirm.close");
  close.set_halign(Gtk::Align::END);
  close.set_valign(Gtk::Align::CENTER);
  closeIcon.set_halign(Gtk::Align::CENTER);
  closeIcon.set_valign(Gtk::Align::CENTER);
  close.signal_clicked().connect([this] { cancel(); });
  titleRow.add_overlay(close);
  card.append(titleRow);

  fileName.add_css_class("talvo-download-filename");
  fileName.set_xalign(0);
  fileName.set_hexpand(true);
  fileName.set_valign(Gtk::Align::CENTER);
  fileBox.add_css_class("talvo-download-filebox");
  fileBox.append(fileName);
  card.append(fileBox);

  makeCapsule(start, startLabel, "download.confirm.start", "talvo-download-accent");
  start.set_margin_top(18);
  start.signal_clicked().connect([this] { confirm(); });
  card.append(start);

  question.add_css_class("talvo-download-question");
  question.set_wrap(true);
  question.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  question.set_halign(Gtk::Align::CENTER);
  question.set_margin_top(14);
  card.append(question);
  makeCapsule(cancelButton, cancelLabel, "download.confirm.cancel", "talvo-download-plain");
  cancelButton.signal_clicked().connect([this] { cancel(); });
  makeCapsule(redownload, redownloadLabel, "download.confirm.redownload", "talvo-download-accent");
  // Leads to the same confirm() as the start button; applyForm shows one of the two at a time.
  redownload.signal_clicked().connect([this] { confirm(); });
  buttonRow.set_homogeneous(true);
  buttonRow.set_margin_top(18);
  buttonRow.append(cancelButton);
  buttonRow.append(redownload);
  card.append(buttonRow);

  // A click on the backdrop (the margins beside the card included) declines;
  // one on the card outside its buttons does nothing.
  auto click = Gtk::GestureClick::create();
  click->signal_released().connect([this](int, double x, double y) { backdropReleased(x, y); });
  add_controller(click);
  dismissOnEscape(*this, [this] { cancel(); });
  // The card takes the keyboard from the page below; Return starts the
  // download unless the user moved to a button, which then answers it.
  confirmOnReturn(*this, [this] { confirm(); });
  // grab_focus fails on a widget that cannot take focus. The grab waits for the map signal because
  // the view is not on screen during construction.
  set_focusable(true);
  signal_map().connect([this] { grab_focus(); });

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // Both calls are needed before the first display, as the labels are still empty and all buttons
  // visible.
  applyForm();
  applyTexts();
}

TalvoDownloadConfirmationView::~TalvoDownloadConfirmationView() {
  // Dropped first, so a language change can no longer reach applyTexts while the view is being
  // torn down.
  languageConnection.reset();
  // GTK expects a widget to have let go of its children by the time it is finalized.
  card.unparent();
}

void TalvoDownloadConfirmationView::setConfirmation(const BrowserDownloadConfirmation& confirmation) {
  shown = confirmation;
  applyForm();
  // The title differs between the two forms, so the texts are set again even though the language
  // is the same.
  applyTexts();
}

void TalvoDownloadConfirmationView::applyForm() {
  fileName.set_text(shown.fileName);
  fileBox.set_margin_top(shown.isRedownload ? 18 : 20);
  // The start button and the pair with the question exclude each other. Hidden widgets take no
  // room, so the card's height changes with the form.
  start.set_visible(!shown.isRedownload);
  question.set_visible(shown.isRedownload);
  buttonRow.set_visible(shown.isRedownload);
}

void TalvoDownloadConfirmationView::applyTexts() {
  title.set_text(
      AppLanguage::localized(shown.isRedownload ? "download.alreadyDownloadedTitle" : "download.confirmTitle"));
  // The button holds just an icon, so its name comes from here and from the tooltip.
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  startLabel.set_text(AppLanguage::localized("collection.startDownload"));
  question.set_text(AppLanguage::localized("download.redownloadQuestion"));
  cancelLabel.set_text(AppLanguage::localized("common.cancel"));
  redownloadLabel.set_text(AppLanguage::localized("download.redownload"));
}

void TalvoDownloadConfirmationView::backdropReleased(double x, double y) {
  // The right and bottom edges do not belong to the card: one at 37 with a width of 326 covers x
  // from 37 up to, but not including, 363.
  const bool onCard = x >= cardArea.get_x() && x < cardArea.get_x() + cardArea.get_width() && y >= cardArea.get_y() &&
                      y < cardArea.get_y() + cardArea.get_height();
  if (!onCard) cancel();
}

Gtk::SizeRequestMode TalvoDownloadConfirmationView::get_request_mode_vfunc() const {
  // The labels wrap, so the card's height depends on the width it gets.
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void TalvoDownloadConfirmationView::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                                  int& minimumBaseline, int& naturalBaseline) const {
  // -1 tells GTK that there is no baseline.
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    int cardMinimum = 0, cardNatural = 0, ignored = 0;
    card.measure(orientation, -1, cardMinimum, cardNatural, ignored, ignored);
    // A minimum of 0 keeps the view from forcing its window to be wider. The natural width is at
    // least 326 plus 32 on either side, which is 390.
    minimum = 0;
    natural = std::max(cardNatural, 326) + 64;
    return;
  }
  // A negative forSize means that no width is given, so the full card width is assumed. A width of
  // 400 also gives 326, and 300 gives 236.
  const int cardWidth = forSize < 0 ? 326 : downloadviews::confirmationCardWidth(forSize);
  int cardMinimum = 0, cardNatural = 0, ignored = 0;
  card.measure(orientation, cardWidth, cardMinimum, cardNatural, ignored, ignored);
  minimum = cardMinimum;
  natural = cardNatural;
}

void TalvoDownloadConfirmationView::size_allocate_vfunc(int width, int height, int) {
  int cardMinimumWidth = 0, ignored = 0;
  card.measure(Gtk::Orientation::HORIZONTAL, -1, cardMinimumWidth, ignored, ignored, ignored);
  // A card must not get less than its minimum width. At 300 the rule gives 236, but a card that
  // needs 250 gets 250 and eats into the side margins.
  const int cardWidth = std::max(downloadviews::confirmationCardWidth(width), cardMinimumWidth);
  int cardHeight = 0;
  // Measured for the final width, since a narrower card wraps into more lines. The card gets its
  // minimum height.
  card.measure(Gtk::Orientation::VERTICAL, cardWidth, cardHeight, ignored, ignored, ignored);
  // The card is centred, at x 37 in a width of 400. When it is taller than the view, the 0 keeps
  // its top visible and lets the bottom run over.
  const Gtk::Allocation allocation((width - cardWidth) / 2, std::max(0, (height - cardHeight) / 2), cardWidth,
                                   cardHeight);
  // Saved for backdropReleased, which compares in these same coordinates.
  cardArea = allocation;
  card.size_allocate(allocation, -1);
}

void TalvoDownloadConfirmationView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const graphene_rect_t area =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  const GdkRGBA backdrop{0, 0, 0, 0.56f};
  // The backdrop covers the whole view and goes first, so the card lies on top undimmed.
  gtk_snapshot_append_color(snapshot->gobj(), &backdrop, &area);
  // This override replaces the default drawing of children, so without this call the card would
  // not appear.
  snapshot_child(card, snapshot);
}
