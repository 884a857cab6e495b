/*
 * Shows the sheet for typing a download address and lays out its two children, the dimming layer
 * and the card, by itself. Each edit runs the address check again to switch the start button, then
 * reports the text to the owner. The button and the Return key meet in submit, which checks once
 * more before it calls start. Closing is left to the owner through dismiss, reached from the close
 * button and from Escape. Texts are set by applyTexts at construction and again after a language
 * change.
 */
#include "downloads/list/TalvoNewDownloadOverlay.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/EscapeInside.h"
#include "downloads/list/DownloadListStyle.h"
#include "downloads/list/NewDownloadAddress.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int cardInset = 36;
constexpr int cardMaximumWidth = 560;
constexpr int cardMaximumHeight = 250;
constexpr int cardPadding = 22;
constexpr int closeFrame = 32;

} // namespace

NewDownloadCardSize NewDownloadCardSize::forArea(int width, int height) {
  // An area of 900 by 700 gives 560 by 250, and 400 by 200 gives 364 by 164. An area narrower than
  // the inset gives 0, not a negative size.
  return {std::clamp(width - cardInset, 0, cardMaximumWidth), std::clamp(height - cardInset, 0, cardMaximumHeight)};
}

TalvoNewDownloadOverlay::TalvoNewDownloadOverlay(std::string address, std::function<void(const std::string&)> changed,
                                                 std::function<void()> dismiss_,
                                                 std::function<void(const foundation::URL&)> start_)
    : addressChanged(std::move(changed)), dismiss(std::move(dismiss_)), start(std::move(start_)) {
  installDownloadListStyle();
  set_name("downloads.newDownload");
  set_hexpand(true);
  set_vexpand(true);

  dim.add_css_class("talvo-newdownload-dim");
  dim.set_parent(*this);
  card.add_css_class("talvo-newdownload-card");
  card.set_overflow(Gtk::Overflow::HIDDEN);
  // Tells assistive technology that the card is modal. gtkmm's typed calls are bypassed here, and
  // the -1 ends the C argument list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(card.gobj()), GTK_ACCESSIBLE_PROPERTY_MODAL, TRUE, -1);
  card.set_parent(*this);

  // The column never scrolls sideways, so the title has to wrap; in a low card it scrolls
  // vertically instead.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  card.append(scroller);
  column.set_margin(cardPadding);
  scroller.set_child(column);

  title.add_css_class("talvo-newdownload-title");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_wrap(true);
  header.append(title);
  close.set_name("downloads.newDownload.close");
  close.add_css_class("talvo-newdownload-close");
  close.set_size_request(closeFrame, closeFrame);
  close.set_valign(Gtk::Align::CENTER);
  close.set_child(closeIcon);
  close.signal_clicked().connect([this] {
    if (dismiss) dismiss();
  });
  header.append(close);
  column.append(header);

  fieldLabel.add_css_class("talvo-newdownload-label");
  fieldLabel.set_xalign(0);
  group.append(fieldLabel);
  field.set_name("downloads.newDownload.address");
  field.add_css_class("talvo-newdownload-field");
  field.set_input_purpose(Gtk::InputPurpose::URL);
  field.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::NO_EMOJI);
  // Set before the changed handler is connected, so the presenter's own text is not reported back
  // as an edit.
  field.set_text(address);
  field.signal_changed().connect(sigc::track_obj(
      [this] {
        // The button is brought up to date before the owner hears of the edit.
        refreshStart();
        if (addressChanged) addressChanged(field.get_text());
      },
      *this));
  // Return works even while the start button is disabled, which is why submit checks the address
  // itself.
  field.signal_activate().connect(sigc::track_obj([this] { submit(); }, *this));
  group.append(field);
  column.append(group);

  footer.set_halign(Gtk::Align::END);
  startButton_.set_name("downloads.newDownload.start");
  startButton_.add_css_class("suggested-action");
  startButton_.signal_clicked().connect([this] { submit(); });
  footer.append(startButton_);
  column.append(footer);

  // Escape closes the sheet, before the library sheet under it hears it.
  closeOnEscapeInside(*this, [this] {
    if (dismiss) dismiss();
  });
  // Taps on the dimming do nothing, and do not reach what lies under it.
  auto taps = Gtk::GestureClick::create();
  taps->signal_pressed().connect([taps](int, double, double) { taps->set_state(Gtk::EventSequenceState::CLAIMED); });
  dim.add_controller(taps);

  applyTexts();
  // No change signal came for the initial text, so the button's first state is set here.
  refreshStart();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // The field takes the keys once the sheet is on screen.
  signal_map().connect(
      [this] { Glib::signal_idle().connect_once(sigc::track_obj([this] { field.grab_focus(); }, *this)); });
}

TalvoNewDownloadOverlay::~TalvoNewDownloadOverlay() {
  // The language callback uses the labels and buttons, so it is cut off before the children go.
  languageChanged.reset();
  // Both children were attached with set_parent, and GTK expects a widget to unparent such
  // children before it is finalized.
  card.unparent();
  dim.unparent();
}

void TalvoNewDownloadOverlay::applyTexts() {
  title.set_text(AppLanguage::localized("collection.newDownloadTitle"));
  const std::string label = AppLanguage::localized("collection.downloadURL");
  fieldLabel.set_text(label);
  field.set_placeholder_text(label);
  setAccessibleLabel(field, label);
  const std::string cancel = AppLanguage::localized("common.cancel");
  palvik::setTooltip(close, cancel);
  setAccessibleLabel(close, cancel);
  startButton_.set_label(AppLanguage::localized("collection.startDownload"));
}

void TalvoNewDownloadOverlay::refreshStart() {
  // Uses the same check as submit, so an enabled button means an address that submit accepts.
  startButton_.set_sensitive(validatedDownloadURL(field.get_text().raw()).has_value());
}

void TalvoNewDownloadOverlay::submit() {
  const auto url = validatedDownloadURL(field.get_text().raw());
  if (url && start) start(*url);
}

Gtk::SizeRequestMode TalvoNewDownloadOverlay::get_request_mode_vfunc() const {
  // Width and height are asked for independently: neither depends on the other here.
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TalvoNewDownloadOverlay::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                            int& natural_baseline) const {
  // The overlay asks for no room of its own and takes whatever its parent gives; the -1 below
  // means there is no baseline.
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void TalvoNewDownloadOverlay::size_allocate_vfunc(int width, int height, int baseline) {
  int dimMinimum = 0, dimNatural = 0, unused = 0;
  // The results are not used. GTK warns when a child is given a size without having been measured
  // first.
  dim.measure(Gtk::Orientation::HORIZONTAL, -1, dimMinimum, dimNatural, unused, unused);
  dim.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  const auto size = NewDownloadCardSize::forArea(width, height);
  // GTK gives no child less than its minimum; below that the card scrolls inside it.
  int minimumWidth = 0, minimumHeight = 0, natural = 0, ignored = 0;
  card.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, natural, ignored, ignored);
  // The width is settled first, because the wrapped title makes the card's minimum height depend
  // on it.
  const int cardWidth = std::max(size.width, minimumWidth);
  card.measure(Gtk::Orientation::VERTICAL, cardWidth, minimumHeight, natural, ignored, ignored);
  const int cardHeight = std::max(size.height, minimumHeight);
  // Centres the card: in a width of 900 a card of 560 starts at 170. When the card's minimum is
  // larger than the area, the offset turns negative and the card sticks out on both sides.
  card.size_allocate(Gtk::Allocation((width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight), -1);
}
