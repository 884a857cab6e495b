/*
 * Builds a card with one button for each action the element offers and places it at the bottom
 * centre of a layer that asks for no size of its own. The constructor creates the rows, and
 * applyTexts fills in their titles then and after each language change. Allocation records the
 * card's rectangle, which isOnCard later uses to tell presses on the card from those beside it. A
 * row calls perform directly, while outside presses and Escape go through dismissSoon, which waits
 * for the main loop to be idle.
 */
#include "web/contextmenu/TalvoWebContextMenuView.h"

#include <fmt/format.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/PalvikStyle.h"

namespace {

// Doubled braces come out of fmt as the single braces CSS needs; single ones mark the named
// arguments. The opacities are passed as text and so reach the CSS exactly as written.
std::string menuCss(palvik::ColorScheme scheme) {
  const bool dark = scheme == palvik::ColorScheme::dark;
  return fmt::format(R"css(
.talvo-context-card {{ padding: {padding}px; border-radius: {cardRadius}px;
  background-color: alpha(@talvo_panel, {panelOpacity}); border: 1px solid @talvo_panelBorder; }}
button.talvo-context-row {{ border: none; box-shadow: none; background-image: none; padding: 0 10px; min-width: 0;
  border-radius: {rowRadius}px; background-color: alpha(@talvo_control, {rowOpacity}); color: @talvo_text;
  outline-offset: -2px; }}
button.talvo-context-row:active {{ opacity: 0.7; }}
.talvo-context-row-title {{ color: @talvo_text; }}
)css",
                     fmt::arg("padding", webcontextmenu::cardPadding),
                     fmt::arg("cardRadius", webcontextmenu::cardCornerRadius),
                     fmt::arg("rowRadius", webcontextmenu::rowCornerRadius),
                     fmt::arg("panelOpacity", dark ? "0.88" : "0.86"), fmt::arg("rowOpacity", dark ? "0.46" : "0.54"));
}

void installMenuStyle() {
  auto display = Gdk::Display::get_default();
  if (!display) return;
  palvik::installStyle(display);
  palvik::installDisplayStyle("web-context-menu", display, std::function<std::string(palvik::ColorScheme)>(menuCss));
}

Pango::AttrList titleAttributes(double itemFontSize) {
  Pango::AttrList attributes;
  // Pango takes an absolute size in device units times PANGO_SCALE (1024), so a size of 20 is
  // passed as 20480.
  auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(std::lround(itemFontSize * PANGO_SCALE)));
  attributes.insert(size);
  auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::BOLD);
  attributes.insert(weight);
  return attributes;
}

} // namespace

TalvoWebContextMenuView::TalvoWebContextMenuView(WebContextMenuPresentation presentation,
                                                 std::function<void(WebContextMenuAction)> perform,
                                                 std::function<void()> dismiss, double itemFontSize)
    : Glib::ObjectBase("TalvoWebContextMenuView"), shownPresentation(std::move(presentation)),
      performAction(std::move(perform)), dismissAction(std::move(dismiss)) {
  installMenuStyle();
  set_hexpand(true);
  set_vexpand(true);
  set_name("webContextMenu");

  cardBox.add_css_class("talvo-context-card");
  cardBox.set_name("webContextMenu.card");
  // Rounded up so that a row never falls below its minimum: 57.2 would give 58.
  const int rowHeight = static_cast<int>(std::ceil(webcontextmenu::rowMinimumHeight(itemFontSize)));
  for (const WebContextMenuAction action : webContextMenuRows(shownPresentation.element)) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("webContextMenu." + std::string(toRaw(action)));
    button->set_has_frame(false);
    button->add_css_class("talvo-context-row");
    button->set_size_request(-1, rowHeight);
    button->set_hexpand(true);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->add_css_class("talvo-context-row-title");
    auto attributes = titleAttributes(itemFontSize);
    label->set_attributes(attributes);
    label->set_justify(Gtk::Justification::CENTER);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // The line limit works only together with wrapping and ellipsizing; text beyond it ends in an
    // ellipsis.
    label->set_lines(webcontextmenu::rowMaximumLines);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    // The card's width decides where lines break, not a character count.
    label->set_width_chars(1);
    label->set_max_width_chars(1);
    label->set_halign(Gtk::Align::FILL);
    label->set_valign(Gtk::Align::CENTER);
    button->set_child(*label);
    button->signal_clicked().connect([this, action] {
      // The window may destroy the view from inside perform.
      const auto run = performAction;
      // The local copy keeps the callable alive while it runs. Nothing of the view may be used
      // after this call.
      if (run) run(action);
    });
    cardBox.append(*button);
    // The raw pointers stay valid because the managed widgets belong to cardBox, which outlives
    // this list.
    rows.push_back(Row{action, button, label});
  }
  // The card is a direct child without a layout manager, so this class has to allocate it and
  // unparent it itself.
  cardBox.set_parent(*this);

  // Presses beside the card close the menu and reach nothing below. Presses on
  // the card are left alone: claiming them here, in the capture phase, would
  // cancel the rows' own buttons.
  auto click = Gtk::GestureClick::create();
  // Button 0 listens to every mouse button, so a right press beside the card closes the menu too.
  click->set_button(0);
  click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The gesture is captured as a plain pointer: a RefPtr held by its own handler would be a cycle
  // that keeps it alive for good.
  click->signal_pressed().connect([this, click = click.get()](int, double x, double y) {
    if (isOnCard(x, y)) return;
    click->set_state(Gtk::EventSequenceState::CLAIMED);
    dismissSoon();
  });
  add_controller(click);
  dismissOnEscape(*this, [this] { dismissSoon(); });

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

TalvoWebContextMenuView::~TalvoWebContextMenuView() {
  // The handler uses this view, so it is disconnected before anything is taken apart.
  languageConnection.reset();
  // A widget parented with set_parent must be unparented before its parent is finalized, or GTK
  // warns about a child left behind.
  cardBox.unparent();
}

Gtk::Button* TalvoWebContextMenuView::rowButton(WebContextMenuAction action) {
  for (const Row& row : rows) {
    if (row.action == action) return row.button;
  }
  return nullptr;
}

bool TalvoWebContextMenuView::isOnCard(double x, double y) const {
  // The right and bottom edges are exclusive: a card at x 50 that is 300 wide covers 50 up to, but
  // not including, 350. Before the first allocation the rectangle is empty, so every point counts
  // as beside the card.
  return x >= cardAllocation.get_x() && x < cardAllocation.get_x() + cardAllocation.get_width() &&
         y >= cardAllocation.get_y() && y < cardAllocation.get_y() + cardAllocation.get_height();
}

void TalvoWebContextMenuView::applyTexts() {
  for (const Row& row : rows) {
    const std::string title = AppLanguage::localized(titleKey(row.action));
    row.label->set_text(title);
    setAccessibleLabel(*row.button, title);
  }
}

// Outside the press handler: the window removes the view when it hears of it.
void TalvoWebContextMenuView::dismissSoon() {
  // track_obj empties the slot when the view is destroyed first, so a second press queued before
  // the removal does nothing.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        // Copied for the same reason as in the row handler: the call may destroy the view and its
        // members.
        const auto run = dismissAction;
        if (run) run();
      },
      *this));
}

Gtk::SizeRequestMode TalvoWebContextMenuView::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TalvoWebContextMenuView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                            int& natural_baseline) const {
  // The layer covers what the window gives it.
  minimum = 0;
  natural = 0;
  // -1 tells GTK that there is no baseline.
  minimum_baseline = natural_baseline = -1;
}

void TalvoWebContextMenuView::size_allocate_vfunc(int width, int height, int) {
  int minimum = 0, natural = 0, ignored = 0;
  // Width has to be settled first, because wrapped titles make the card's height depend on it.
  cardBox.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  // GTK warns when a child gets less than its minimum.
  const int cardWidth = std::max(webcontextmenu::cardWidth, minimum);
  // From here on `minimum` holds the card's height for that width, no longer its least width.
  cardBox.measure(Gtk::Orientation::VERTICAL, cardWidth, minimum, natural, ignored, ignored);
  // In a 400 by 800 view, a card 300 wide and 250 high is placed at x 50, y 550.
  cardAllocation = Gtk::Allocation((width - cardWidth) / 2, height - minimum, cardWidth, minimum);
  cardBox.size_allocate(cardAllocation, -1);
}

void TalvoWebContextMenuView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  snapshot_child(cardBox, snapshot);
}

// The check for rows comes first because front() on an empty vector is undefined.
bool TalvoWebContextMenuView::grab_focus_vfunc() { return !rows.empty() && rows.front().button->grab_focus(); }
