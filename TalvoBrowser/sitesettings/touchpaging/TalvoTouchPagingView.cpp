/*
 * Puts the touch paging panel together from a card inside a PanelLayer and keeps it in step with
 * its owner. A click on a cell or the switch goes out through a handler and changes nothing here;
 * the owner answers with update(), which stores the values and has refresh() redraw the mark and
 * the switch. Texts and the day or night look are set once at construction and again on the
 * language and colour scheme signals. The widgets must be built before any of these run, because
 * they reach the cells through stored pointers.
 */
#include "sitesettings/touchpaging/TalvoTouchPagingView.h"

#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/PalvikStyle.h"
#include "palvik/Tooltip.h"

namespace {

// The card's shadow reaches this far; the layer keeps it inside its clip.
constexpr int shadowRoom = 14;
// At the full width of 300 the border and the content insets leave 300 − 2 − 20 = 278 px, about 92
// for each of three cells, while an icon with its margins needs 60 + 2 × 5 = 70.
constexpr struct {
  int sideInset = 18; // on each side of the card within the space
  int maximumWidth = 300;
  int contentInset = 10;
  int iconWidth = 60;
  int iconHeight = 80;
  int iconInset = 5;
  int doneMinimumHeight = 52;
} layout;

// The mark is a ring of shadows, 2 px inside and 2 px outside the frame's edge, so it takes no
// space in the layout; the icon inset of 5 leaves room for the outer part.
const char* css = R"css(
@keyframes talvo-touch-fade-in { from { opacity: 0; } to { opacity: 1; } }
.talvo-touch-fade { animation: talvo-touch-fade-in 150ms ease-out; }
.talvo-touch-card { color: @talvo_text; border: 1px solid @talvo_text; border-radius: 5px;
  box-shadow: 0 3px 8px rgba(0, 0, 0, 0.18); }
.talvo-touch-card.talvo-touch-day { background-color: rgb(247, 247, 251); }
.talvo-touch-card.talvo-touch-night { background-color: rgb(27, 29, 32); }
button.talvo-touch-plain { background: none; border: none; box-shadow: none; padding: 0; border-radius: 0;
  min-height: 0; min-width: 0; outline-color: alpha(@talvo_accent, 0.6); }
.talvo-touch-icon-frame { color: @talvo_text; }
.talvo-touch-icon-frame.talvo-touch-marked { box-shadow: inset 0 0 0 2px @talvo_text, 0 0 0 2px @talvo_text; }
.talvo-touch-switch-label { font-size: 20px; font-weight: 600; color: @talvo_text; }
.talvo-touch-separator { background-color: @talvo_controlBorder; min-height: 1px; }
.talvo-touch-done-label { font-size: 15px; font-weight: 600; color: @talvo_text; }
)css";

} // namespace

// The switch has no default, so a compiler can warn when a new mode lacks a picture; a value
// outside the enum gets the same picture as bottomLeftRight.
TalvoIconAsset touchPagingIcon(WebTouchPagingMode mode) {
  switch (mode) {
  case WebTouchPagingMode::left: return TalvoIconAsset::touchLeft;
  case WebTouchPagingMode::middleLeftRight: return TalvoIconAsset::touchMiddleLeftRight;
  case WebTouchPagingMode::right: return TalvoIconAsset::touchRight;
  case WebTouchPagingMode::bottomLeftRight: return TalvoIconAsset::touchLeftRight;
  case WebTouchPagingMode::long_: return TalvoIconAsset::touchLong;
  case WebTouchPagingMode::ebook: return TalvoIconAsset::touchEbook;
  }
  return TalvoIconAsset::touchLeftRight;
}

// A width of 320 gives 284, 400 gives 364 cut to 300, and 30 gives −6 raised to 0.
int touchPagingCardWidth(int areaWidth) { return std::clamp(areaWidth - 2 * layout.sideInset, 0, layout.maximumWidth); }

// The switch and the layer get lambdas that read members through this, so the view must stay at
// one address. The layer is also handed cardFrame, which is declared, and so constructed, before
// it.
TalvoTouchPagingView::TalvoTouchPagingView(bool isEnabled, WebTouchPagingMode mode,
                                           std::function<void(bool)> setEnabled_,
                                           std::function<void(WebTouchPagingMode)> selectMode_,
                                           std::function<void()> dismiss_)
    : enabled(isEnabled), shownMode(mode), setEnabled(std::move(setEnabled_)), selectMode(std::move(selectMode_)),
      dismiss(std::move(dismiss_)), toggle(isEnabled,
                                           [this] {
                                             // Asks for the opposite of the stored value, which
                                             // stays as it is until update(). The handler runs
                                             // from a copy, so it may destroy this view, and the
                                             // member with it, while it runs.
                                             if (auto set = setEnabled) set(!enabled);
                                           }),
      panelLayer(
          cardFrame,
          [this](int width, int) {
            // The frame is wider than the card by the shadow room on both sides: an area of 400
            // gives a card of 300 and a frame of 328. The area's height is not used.
            const int cardWidth = touchPagingCardWidth(width);
            // Without room for a card the panel gets an empty size, not a frame made of shadow
            // room alone.
            if (cardWidth <= 0) return PanelSize{};
            const int frameWidth = cardWidth + 2 * shadowRoom;
            int minimum = 0, natural = 0, ignored = 0;
            // The height is measured for this exact width because the switch label wraps. The
            // baselines are not needed, so both go into one variable.
            cardFrame.measure(Gtk::Orientation::VERTICAL, frameWidth, minimum, natural, ignored, ignored);
            return PanelSize{frameWidth, std::max(minimum, natural)};
          },
          palvik::Rgba{0, 0, 0, 0}) {
  palvik::installStyle(Gdk::Display::get_default());
  // The switch's constructor installs no style, so its rules travel in the panel's sheet.
  palvik::installDisplayStyle("touchPaging", Gdk::Display::get_default(),
                              std::string(css) + TalvoTouchPagingSwitch::css());
  // build() comes first: applyTexts() and refresh() dereference the cells it creates.
  build();
  applyScheme();
  applyTexts();
  refresh();
  // Both connections are declared after the widgets, so they are destroyed before the widgets that
  // their handlers touch.
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyScheme(); });
}

TalvoTouchPagingView::~TalvoTouchPagingView() = default;

// Runs once, from the constructor. It fills cells and cellFrames in the order of
// allWebTouchPagingModes, and refresh() and applyTexts() pair them with the modes by that index.
void TalvoTouchPagingView::build() {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-touch-fade");
  append(panelLayer);
  set_name("touchPaging.layer");

  cardFrame.append(card);
  // This margin is the room that the size callback adds as 2 × shadowRoom; the two must change
  // together.
  card.set_margin(shadowRoom);
  card.set_hexpand(true);
  // Clips the children to the card's rounded corners; the card's own shadow lies outside and is
  // still drawn.
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.set_name("touchPaging.panel");
  card.add_css_class("talvo-touch-card");
  setAccessibleModal(card, true);

  for (std::size_t i = 0; i < allWebTouchPagingModes.size(); ++i) {
    const WebTouchPagingMode mode = allWebTouchPagingModes[i];
    // Indexes 0 to 2 go to the first row and 3 to 5 to the second; two rows of three hold the six
    // modes.
    auto& row = cellRows[i / 3];
    auto* frame = Gtk::make_managed<Gtk::Box>();
    frame->add_css_class("talvo-touch-icon-frame");
    frame->set_size_request(layout.iconWidth, layout.iconHeight);
    frame->set_margin(layout.iconInset);
    frame->set_halign(Gtk::Align::CENTER);
    frame->set_valign(Gtk::Align::CENTER);
    auto* icon = Gtk::make_managed<TalvoIcon>(touchPagingIcon(mode), layout.iconWidth);
    icon->set_size_request(layout.iconWidth, layout.iconHeight);
    icon->set_hexpand(true);
    frame->append(*icon);
    auto* cell = Gtk::make_managed<Gtk::Button>();
    cell->add_css_class("talvo-touch-plain");
    // The name is the untranslated key, so it stays the same in all languages.
    cell->set_name(titleKey(mode));
    cell->set_hexpand(true);
    cell->set_halign(Gtk::Align::CENTER);
    cell->set_child(*frame);
    // The mark does not move here, and a click on the cell already marked is reported too.
    cell->signal_clicked().connect([this, mode] {
      if (auto select = selectMode) select(mode);
    });
    // Equal columns in both rows keep the cells aligned one above the other.
    row.set_homogeneous(true);
    row.set_hexpand(true);
    row.append(*cell);
    cells[i] = cell;
    cellFrames[i] = frame;
  }
  for (auto& row : cellRows) {
    row.set_margin_top(layout.contentInset);
    row.set_margin_start(layout.contentInset);
    row.set_margin_end(layout.contentInset);
    card.append(row);
  }

  switchLabel.add_css_class("talvo-touch-switch-label");
  switchLabel.set_xalign(0);
  switchLabel.set_hexpand(true);
  switchLabel.set_wrap(true);
  switchRow.set_margin(2 * layout.contentInset);
  // Must follow set_margin, which sets all four sides: 20 around, then 30 at the top.
  switchRow.set_margin_top(3 * layout.contentInset);
  switchRow.append(switchLabel);
  switchRow.append(toggle);
  card.append(switchRow);

  separator.add_css_class("talvo-touch-separator");
  card.append(separator);

  done.set_name("touchPaging.done");
  done.add_css_class("talvo-touch-plain");
  doneLabel.add_css_class("talvo-touch-done-label");
  done.set_child(doneLabel);
  done.set_size_request(-1, layout.doneMinimumHeight);
  done.signal_clicked().connect([this] { requestDismiss(); });
  card.append(done);

  // A click beside the card closes the panel; the layer claims the press,
  // so this runs in the capture phase and waits for the main loop.
  auto backdropClick = Gtk::GestureClick::create();
  backdropClick->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  backdropClick->signal_pressed().connect([this](int presses, double x, double y) {
    // Counting the first press alone keeps a double click from queuing a second dismissal.
    if (presses != 1 || panelLayer.isOnPanel(x, y)) return;
    // track_obj ties the queued call to this view, so it is dropped if the view is destroyed
    // first.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { requestDismiss(); }, *this));
  });
  panelLayer.add_controller(backdropClick);

  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope lets Escape work wherever the focus is in the window, not just inside the panel.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                            Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                              requestDismiss();
                              // Marks the key as handled, so that Escape does not go on to
                              // something else in the window.
                              return true;
                            })));
  add_controller(shortcuts);
}

// Indexes by the enum's value while build() fills by list position, so the enum must count from 0
// in the order of allWebTouchPagingModes.
Gtk::Button& TalvoTouchPagingView::cell(WebTouchPagingMode mode) { return *cells[static_cast<std::size_t>(mode)]; }

// After construction, the shown values change nowhere else.
void TalvoTouchPagingView::update(bool isEnabled, WebTouchPagingMode mode) {
  enabled = isEnabled;
  shownMode = mode;
  refresh();
}

void TalvoTouchPagingView::refresh() {
  toggle.setOn(enabled);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The class is added or removed for all cells, so the previous mark goes without being
    // remembered.
    const bool marked = allWebTouchPagingModes[i] == shownMode;
    if (marked)
      cellFrames[i]->add_css_class("talvo-touch-marked");
    else
      cellFrames[i]->remove_css_class("talvo-touch-marked");
    setAccessibleSelected(*cells[i], marked);
  }
}

// OK, Escape and the backdrop all end here. The copy keeps the handler alive if dismissing
// destroys the view.
void TalvoTouchPagingView::requestDismiss() {
  if (auto close = dismiss) close();
}

void TalvoTouchPagingView::applyTexts() {
  switchLabel.set_text(AppLanguage::localized("touchPaging.enable"));
  doneLabel.set_text(AppLanguage::localized("common.ok"));
  toggle.applyTexts();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A cell shows just a picture, so its title is given to assistive technology and as a tooltip.
    const std::string title = AppLanguage::localized(titleKey(allWebTouchPagingModes[i]));
    setAccessibleLabel(*cells[i], title);
    palvik::setTooltip(*cells[i], title);
  }
}

void TalvoTouchPagingView::applyScheme() {
  const bool dark = palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark;
  // The opposite class goes first, so the card never carries both; on the first call there is none
  // to remove.
  card.remove_css_class(dark ? "talvo-touch-day" : "talvo-touch-night");
  card.add_css_class(dark ? "talvo-touch-night" : "talvo-touch-day");
}
