/*
 * Builds a centred card of three buttons over a drawn backdrop and turns each press into one call
 * on the owner. The dialog doesn't hide itself: the owner does that in answer to the call. The
 * theme, the available width and the language can each change later without rebuilding any widget.
 */
#include "reader/chrome/ReaderBookmarkActionDialog.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"

namespace reader {

namespace {
constexpr int buttonMinimumHeight = 48;
} // namespace

ReaderBookmarkActionDialog::ReaderBookmarkActionDialog(ReaderBookmarkActionOwner& dialogOwner) : owner(dialogOwner) {
  set_name("reader.bookmarkActions");
  set_hexpand(true);
  set_vexpand(true);
  shade.set_name("reader.bookmarkActions.backdrop");
  shade.set_hexpand(true);
  shade.set_vexpand(true);
  // The opacity is looked up at draw time from shownTheme, so a change of theme needs just a
  // stored value and a redraw.
  shade.set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height) {
    cairo->set_source_rgba(0, 0, 0, backdropOpacity(shownTheme));
    cairo->rectangle(0, 0, width, height);
    cairo->fill();
  });
  auto click = Gtk::GestureClick::create();
  click->signal_pressed().connect([this](int presses, double, double) {
    // A double click arrives as press 1 and then press 2, so the owner is asked to cancel once.
    if (presses == 1) owner.cancelBookmarkActions();
  });
  shade.add_controller(click);
  set_child(shade);

  box.set_name("reader.bookmarkActions.card");
  box.set_halign(Gtk::Align::CENTER);
  box.set_valign(Gtk::Align::CENTER);
  box.set_size_request(maximumCardWidth, -1);
  jump.set_name("reader.bookmarkJump");
  remove.set_name("reader.bookmarkDelete");
  cancel.set_name("reader.bookmarkCancel");
  for (auto* button : {&jump, &remove, &cancel}) {
    button->set_has_frame(false);
    button->set_size_request(-1, buttonMinimumHeight);
    applyWidgetCss(*button, "button { background: rgb(224,224,224); color: black; border: none; box-shadow: none; "
                            "border-radius: 18px; font-size: 21px; font-weight: 900; }");
    box.append(*button);
  }
  jump.signal_clicked().connect([this] { owner.jumpToChosenBookmark(); });
  remove.signal_clicked().connect([this] { owner.removeChosenBookmark(); });
  cancel.signal_clicked().connect([this] { owner.cancelBookmarkActions(); });
  add_overlay(box);
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  // Gives the card its first style, so it is complete before the owner passes a theme.
  update(ReaderTheme::paper);
}

ReaderBookmarkActionDialog::~ReaderBookmarkActionDialog() = default;

void ReaderBookmarkActionDialog::applyTexts() {
  jump.set_label(AppLanguage::localized("reader.bookmarkJump"));
  remove.set_label(AppLanguage::localized("common.delete"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
}

void ReaderBookmarkActionDialog::setAvailableWidth(int width) {
  // A width of 200 asks for 200, 500 is held to 280 and a negative one becomes 0. This is a
  // minimum, so wider button labels can still stretch the card.
  box.set_size_request(std::clamp(width, 0, maximumCardWidth), -1);
}

void ReaderBookmarkActionDialog::update(ReaderTheme theme) {
  // Stored before the redraw is queued, since the draw function reads it.
  shownTheme = theme;
  shade.queue_draw();
  // The card stays light in every theme.
  static const std::string nightCard = "box { padding: 14px 12px; border-radius: 24px; background: rgb(248,250,252); }";
  static const std::string lightCard = "box { padding: 14px 12px; border-radius: 24px; background: rgb(253,253,254); }";
  applyWidgetCss(box, theme == ReaderTheme::night ? nightCard : lightCard);
}

} // namespace reader
