/*
 * Lays out the address area as three children in a row: the capsule, with a neighbouring tab's
 * card one full width away on either side, clipped until the capsule slides. Pointer drags and
 * touchpad scrolling both go through dragBegan, dragChanged and dragEnded, which ask the tracker
 * for a decision, move the capsule and report the offset to the owner. An accepted swipe then
 * settles through an animation and a timer of the same length, and the timer's finishSwipe tells
 * the owner the outcome and returns tracker and capsule to rest. update() supplies the values and
 * actions the other steps read.
 */
#include "chrome/addresstoolbar/AddressCapsule.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "language/AppLanguage.h"

namespace {

constexpr int textPadding = 10;

// An address with no display text shows the search hint instead, and the CSS class follows the
// same test so that the hint's styling does not stay on a real address.
void setAddressText(Gtk::Label& label, const std::string& address) {
  const auto shown = addressDisplayText(address);
  label.set_text(shown.empty() ? AppLanguage::localized("toolbar.searchHint") : shown);
  if (shown.empty())
    label.add_css_class("talvo-capsule-hint");
  else
    label.remove_css_class("talvo-capsule-hint");
}

void styleText(Gtk::Label& label) {
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_single_line_mode(true);
  label.set_hexpand(true);
  label.set_margin_start(textPadding);
  label.set_margin_end(textPadding);
  label.add_css_class("talvo-capsule-text");
}

// The icon keeps its own size, centred in a frame of the given size: an icon
// stretched to its frame would stand over the capsule's edge.
void frameIcon(TalvoIcon& icon, int iconSize, int frameWidth, int frameHeight) {
  icon.set_halign(Gtk::Align::CENTER);
  icon.set_valign(Gtk::Align::CENTER);
  icon.set_size_request(iconSize, iconSize);
  // The margins fill the frame around the icon: 18 in a frame of 36 leaves 18, so 9 on each side.
  // An odd remainder gives its extra pixel to the end margin, and an icon larger than its frame
  // gets none.
  const int side = std::max(0, frameWidth - iconSize);
  icon.set_margin_start(side / 2);
  icon.set_margin_end(side - side / 2);
  const int topAndBottom = std::max(0, frameHeight - iconSize);
  icon.set_margin_top(topAndBottom / 2);
  icon.set_margin_bottom(topAndBottom - topAndBottom / 2);
}

} // namespace

AddressCapsule::AddressCapsule() {
  set_name("toolbar.addressArea");
  // The cards are placed outside this widget's bounds at rest; clipping keeps them out of sight.
  set_overflow(Gtk::Overflow::HIDDEN);
  set_hexpand(true);
  buildCard(previousCard, "toolbar.previousTabCard");
  buildCard(nextCard, "toolbar.nextTabCard");

  capsule.add_css_class("talvo-capsule");
  capsule.set_name("toolbar.capsule");
  frameIcon(secureIcon, secureIconSize, secureIconFrameWidth, siteControlsFrame);
  secureIcon.set_can_target(false);
  addressContent.append(secureIcon);
  styleText(addressText);
  addressText.set_name("toolbar.addressText");
  addressContent.append(addressText);
  address.set_child(addressContent);
  address.set_has_frame(false);
  address.set_hexpand(true);
  address.set_name("toolbar.address");
  address.add_css_class("talvo-capsule-button");
  address.signal_clicked().connect([this] {
    // A drag that starts on the button can still end in a click, which must not open the address
    // input.
    if (tracker.suppressesTap()) return;
    actions.run(BrowserWindowCommand::focusAddress);
  });
  siteControlsIcon.set_halign(Gtk::Align::CENTER);
  siteControlsIcon.set_valign(Gtk::Align::CENTER);
  siteControls.set_child(siteControlsIcon);
  siteControls.set_has_frame(false);
  siteControls.set_size_request(siteControlsFrame, siteControlsFrame);
  siteControls.set_name("toolbar.siteControls");
  siteControls.add_css_class("talvo-capsule-button");
  siteControls.signal_clicked().connect([this] { actions.run(BrowserWindowCommand::showSiteControls); });
  capsule.append(address);
  capsule.append(siteControls);
  // Children attached with set_parent are this class's own duty: size_allocate_vfunc places them
  // and the destructor unparents them.
  previousCard.box.set_parent(*this);
  capsule.set_parent(*this);
  nextCard.box.set_parent(*this);

  // Ahead of the buttons, without taking the press from them.
  drag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  drag->signal_drag_begin().connect([this](double, double) { dragBegan(); });
  drag->signal_drag_update().connect([this](double dx, double dy) { dragChanged(dx, dy); });
  drag->signal_drag_end().connect([this](double, double) { dragEnded(); });
  add_controller(drag);

  touchpad->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  touchpad->signal_scroll().connect(
      [this](double dx, double dy) {
        // A mouse wheel scrolls; only a touchpad's fingers slide the capsule.
        const auto event = touchpad->get_current_event();
        // Returning false leaves the wheel event to other handlers.
        if (event && event->get_device() && event->get_device()->get_source() == Gdk::InputSource::MOUSE) return false;
        const bool inWheelUnits =
            event && gtk_event_controller_scroll_get_unit(touchpad->gobj()) == GDK_SCROLL_UNIT_WHEEL;
        // Wheel units become points before the tracker compares them with its distances: a step of
        // 0.5 counts as 10 points.
        const double scale = inWheelUnits ? touchpadPointsPerWheelUnit : 1.0;
        return touchpadScrolled(dx * scale, dy * scale);
      },
      false);
  touchpad->signal_scroll_end().connect([this] { touchpadEnded(); });
  add_controller(touchpad);
}

// The tick callback captures this, so it goes first; GTK also expects a widget's children to be
// unparented before it is finalized.
AddressCapsule::~AddressCapsule() {
  if (tickID) remove_tick_callback(tickID);
  previousCard.box.unparent();
  capsule.unparent();
  nextCard.box.unparent();
}

void AddressCapsule::buildCard(Card& card, const char* name) {
  card.box.set_name(name);
  card.box.add_css_class("talvo-capsule");
  card.box.add_css_class("talvo-capsule-card");
  // Cards are only pictures of the neighbouring tabs and take no pointer input.
  card.box.set_can_target(false);
  frameIcon(card.secure, secureIconSize, secureIconFrameWidth, siteControlsFrame);
  card.box.append(card.secure);
  styleText(card.text);
  card.box.append(card.text);
  frameIcon(card.data, cardDataIconSize, siteControlsFrame, siteControlsFrame);
  card.box.append(card.data);
  card.box.set_visible(false);
}

void AddressCapsule::showCard(Card& card, const std::optional<AddressToolbarTabPreview>& preview) {
  card.box.set_visible(preview.has_value());
  if (!preview) return;
  setAddressText(card.text, preview->addressText);
  // Opacity rather than visibility keeps the icon's space, so the text starts at the same place
  // with or without the padlock.
  card.secure.set_opacity(addressShowsSecureIcon(preview->addressText) ? 1 : 0);
  card.data.set_visible(preview->showsDataButton);
  // A private neighbour's card is dark whatever the capsule is.
  if (preview->isPrivate)
    card.box.add_css_class("talvo-capsule-dark");
  else
    card.box.remove_css_class("talvo-capsule-dark");
}

void AddressCapsule::update(const AddressToolbarValues& newValues, const AddressToolbarHost& newActions) {
  actions = newActions;
  // The empty label catches the first update, when an empty address equals the default value and
  // the hint would otherwise not be set.
  if (newValues.addressText != values.addressText || addressText.get_text().empty())
    setAddressText(addressText, newValues.addressText);
  // The padlock only for https: on other pages it would present the page as secure.
  secureIcon.set_opacity(addressShowsSecureIcon(newValues.addressText) ? 1 : 0);
  setAccessibleLabel(address, AppLanguage::localized("toolbar.address"));
  setAccessibleDescription(address, addressDisplayText(newValues.addressText));
  setAccessibleLabel(siteControls, AppLanguage::localized("toolbar.siteControls"));
  siteControls.set_sensitive(actions.offers(BrowserWindowCommand::showSiteControls));
  showCard(previousCard, newValues.previousTabPreview);
  showCard(nextCard, newValues.nextTabPreview);
  // Stored last, because the comparison at the top needs the previous address.
  values = newValues;
}

void AddressCapsule::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                   int& minimum_baseline, int& natural_baseline) const {
  // A baseline of -1 tells GTK there is none.
  minimum_baseline = natural_baseline = -1;
  if (orientation == Gtk::Orientation::VERTICAL) {
    minimum = natural = height;
    return;
  }
  int capsuleMinimum = 0, capsuleNatural = 0, ignored = 0;
  capsule.measure(orientation, for_size, capsuleMinimum, capsuleNatural, ignored, ignored);
  // No minimum width is asked for, so a long address cannot force the toolbar wider.
  minimum = 0;
  natural = capsuleNatural;
}

// Positions all three children from one offset: with a width of 300 and an offset of -100, the
// previous card is at -400, the capsule at -100 and the next card at 200.
void AddressCapsule::size_allocate_vfunc(int width, int allocatedHeight, int) {
  areaWidth = width;
  const int offset = static_cast<int>(shownOffset);
  auto place = [&](Gtk::Widget& child, int x) {
    if (!child.get_visible()) return;
    int minimum = 0, natural = 0, ignored = 0;
    child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // GTK warns when a child gets less than its minimum, so a narrow area lets the child overflow
    // and be clipped.
    child.size_allocate(Gtk::Allocation(x, 0, std::max(width, minimum), allocatedHeight), -1);
  };
  place(previousCard.box, offset - width);
  place(capsule, offset);
  place(nextCard.box, offset + width);
}

void AddressCapsule::setShownOffset(double offset) {
  shownOffset = offset;
  queue_allocate();
}

void AddressCapsule::dragBegan() { tracker.dragBegan(); }

// dx and dy are the whole translation since the drag began, not the step since the last call. When
// the tracker returns nothing, the capsule stays where it is.
void AddressCapsule::dragChanged(double dx, double dy) {
  const AddressSwipeTracker::Context context{
      .width = static_cast<double>(areaWidth),
      .canSwipeTabs = values.canSwipeTabs,
      .isAddressFocused = values.isAddressFocused,
      .beginSwipe = actions.owner ? [owner = actions.owner](bool next) { return owner->beginAddressSwipe(next); }
                                  : std::function<bool(bool)>{},
  };
  if (const auto offset = tracker.dragChanged(dx, dy, context)) {
    setShownOffset(*offset);
    reportOffset(*offset);
  }
}

void AddressCapsule::dragEnded() {
  const auto settling = tracker.dragEnded(static_cast<double>(areaWidth));
  // No swipe was accepted, so there is nothing to animate; only the tap suppression has to end.
  if (!settling) {
    tapReleaseTimer =
        runtime::runAfter(AddressSwipeRules::tapReleaseDelay, [this] { tracker.releaseTapSuppression(); });
    return;
  }
  animateTo(settling->targetOffset, settling->duration);
  // The plan is copied into the callback because settling is gone once this function returns.
  settleTimer = runtime::runAfter(settling->duration, [this, plan = *settling] { finishSwipe(plan); });
}

// Touchpad events carry steps while the tracker wants totals, so the steps are summed: three
// events with dx 5 give -5, -10 and -15. The result is true, claiming the event, once a swipe is
// tracked or settling.
bool AddressCapsule::touchpadScrolled(double dx, double dy) {
  if (!touchpadActive) {
    touchpadActive = true;
    touchpadX = touchpadY = 0;
    dragBegan();
  }
  // Content follows the fingers: scrolling towards the right moves the capsule left.
  touchpadX -= dx;
  touchpadY -= dy;
  dragChanged(touchpadX, touchpadY);
  touchpadQuiet = runtime::runAfter(touchpadPause, [this] { touchpadEnded(); });
  return tracker.phase() != AddressSwipeTracker::Phase::idle;
}

void AddressCapsule::touchpadEnded() {
  // Both the scroll-end signal and the quiet timer lead here; the flag lets only the first one end
  // the drag.
  if (!touchpadActive) return;
  touchpadActive = false;
  touchpadQuiet.cancel();
  dragEnded();
}

void AddressCapsule::reportOffset(double offset) {
  if (actions.owner) actions.owner->updateAddressSwipe(offset);
}

void AddressCapsule::animateTo(double target, std::chrono::milliseconds duration) {
  if (tickID) remove_tick_callback(tickID);
  auto clock = get_frame_clock();
  // A widget that is not realized has no frame clock, so the offset jumps straight to its target.
  if (!clock) {
    setShownOffset(target);
    reportOffset(target);
    tickID = 0;
    return;
  }
  const double start = shownOffset;
  const gint64 startTime = clock->get_frame_time();
  // Frame times are in microseconds, so the duration is converted to match.
  const double length = static_cast<double>(std::chrono::microseconds(duration).count());
  tickID = add_tick_callback([this, start, target, startTime, length](const Glib::RefPtr<Gdk::FrameClock>& frames) {
    const double t = std::clamp(static_cast<double>(frames->get_frame_time() - startTime) / length, 0.0, 1.0);
    // Fast at first, then slowing: halfway through the time, t = 0.5 gives 0.75, so a move from
    // -100 to -300 is already at -250.
    const double eased = 1 - (1 - t) * (1 - t); // ease out
    setShownOffset(start + (target - start) * eased);
    // The page area follows the capsule home.
    reportOffset(shownOffset);
    if (t < 1) return true;
    // Returning false removes the callback, so the ID is cleared to keep it from being removed a
    // second time.
    tickID = 0;
    return false;
  });
}

void AddressCapsule::finishSwipe(AddressSwipeSettling settling) {
  // The timer may fire before the animation's last frame; a tick left running would move the
  // capsule away from 0 again.
  if (tickID) {
    remove_tick_callback(tickID);
    tickID = 0;
  }
  // Held: switching tabs rebuilds the toolbar's inputs.
  if (auto* owner = actions.owner) {
    owner->endAddressSwipe(settling.committed);
    if (settling.committed) owner->finishAddressSwipe(settling.towardsNext);
  }
  // Only now does the tracker accept drag changes again; it ignored them while settling.
  tracker.settled();
  setShownOffset(0);
  tapReleaseTimer = runtime::runAfter(AddressSwipeRules::tapReleaseDelay, [this] { tracker.releaseTapSuppression(); });
}
