/*
 * Lays out a warning icon, a wrapping message and a close button in one row that starts hidden.
 * show sets the text and the visibility together, while the close button only calls the owner's
 * callback, so it is the owner that hides the notice. bandHeight measures the row for a given
 * width, so a caller can tell how much of the top it covers. The close button's label and tooltip
 * follow the app language.
 */
#include "reader/textreader/ReaderNotice.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace reader {

namespace {

constexpr int spacing = 10;
constexpr int iconSize = 20;

} // namespace

ReaderNotice::ReaderNotice(std::function<void()> onDismiss)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, spacing), dismiss(std::move(onDismiss)) {
  set_name("reader.notice");
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::START);
  set_margin_top(topMargin);
  set_margin_start(sideMargin);
  set_margin_end(sideMargin);
  applyWidgetCss(*this, "box { background-color: rgba(28, 30, 34, 0.94); color: #f2f3f5; border-radius: 12px; "
                        "padding: 10px 8px 10px 16px; box-shadow: 0 2px 10px rgba(0, 0, 0, 0.25); }");
  icon.set_from_icon_name("dialog-warning-symbolic");
  icon.set_pixel_size(iconSize);
  icon.set_valign(Gtk::Align::CENTER);
  append(icon);
  message.set_name("reader.notice.message");
  message.set_wrap(true);
  // Text without spaces, such as a long file name, can still wrap within the card.
  message.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  message.set_max_width_chars(maximumTextWidthChars);
  message.set_xalign(0);
  message.set_valign(Gtk::Align::CENTER);
  append(message);
  close.set_name("reader.notice.close");
  close.set_icon_name("window-close-symbolic");
  close.set_has_frame(false);
  close.set_valign(Gtk::Align::CENTER);
  applyWidgetCss(close, "button { color: #f2f3f5; }");
  close.signal_clicked().connect([this] {
    // The notice hides in answer: the callback runs from a copy.
    if (auto callback = dismiss) callback();
  });
  append(close);
  set_visible(false);
  // Only the close button's texts are looked up again here; a message already shown keeps its
  // wording until the next show.
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

void ReaderNotice::show(const std::optional<std::string>& text) {
  // Hiding leaves the old text in the label, which does no harm because showing always sets a new
  // one first.
  if (text) message.set_text(*text);
  set_visible(text.has_value());
}

int ReaderNotice::bandHeight(int areaWidth) const {
  if (!get_visible()) return 0;
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  // The width has to be settled first, since the message wraps and its height depends on the width
  // it gets.
  measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  // Centred, it is as wide as it likes within the area.
  const int width = std::max(minimum, std::min(natural, areaWidth - 2 * sideMargin));
  measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
  return topMargin + natural;
}

void ReaderNotice::applyTexts() {
  const auto label = AppLanguage::localized("common.close");
  setAccessibleLabel(close, label);
  palvik::setTooltip(close, label);
}

} // namespace reader
