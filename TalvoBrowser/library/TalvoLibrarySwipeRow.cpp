/*
 * Draws a list row as two stacked children, a front with the row's content and a delete button at
 * the right edge, and slides the front to uncover the button. Values and actions come in through
 * the constructor or update and reach the widgets through applyValues, which ends in applyOffset.
 * A drag runs through dragBegan, dragMoved and dragEnded, and settleAnimated then eases the row to
 * its resting place. The position has three parts: settled is the resting place, drag the movement
 * of a running gesture, and easingFrom the start of an easing. Only size_allocate_vfunc turns them
 * into pixels.
 */
#include "library/TalvoLibrarySwipeRow.h"

#include <algorithm>
#include <cmath>

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "library/LibraryStyle.h"
#include "palvik/Tooltip.h"

namespace {

// 1 - (1 - t)^2: quick at first, slow at the end.
double easeOut(double t) { return 1 - (1 - t) * (1 - t); }

} // namespace

// The ObjectBase name registers the class as a GType of its own. A settledOffset outside the range
// from openOffset to 0 is pulled to the nearer end, so 12 becomes 0.
TalvoLibrarySwipeRow::TalvoLibrarySwipeRow(TalvoLibraryRowValues values, TalvoLibraryRowActions rowActions,
                                           double settledOffset, CollectionFavicon::Services iconServices)
    : Glib::ObjectBase("TalvoLibrarySwipeRow"), shown(std::move(values)), actions(std::move(rowActions)),
      settled(std::clamp(settledOffset, LibrarySwipe::openOffset, 0.0)),
      icon(CollectionFavicon::Values{}, std::move(iconServices)) {
  installLibraryStyle();
  set_name("collection.row");
  set_overflow(Gtk::Overflow::HIDDEN);
  build();
  applyValues();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyValues(); });
}

// Language signal and frame tick are cut first, so neither calls into a row that is being torn
// down. Children attached with set_parent have to be unparented by hand, since GTK expects a
// widget to have no children left when it is finalized.
TalvoLibrarySwipeRow::~TalvoLibrarySwipeRow() {
  languageChanged.reset();
  if (easingTick) remove_tick_callback(easingTick);
  if (menu) menu->unparent();
  front.unparent();
  deleteButton_.unparent();
}

void TalvoLibrarySwipeRow::build() {
  front.add_css_class("talvo-library-row-front");
  front.set_parent(*this);

  open.set_name("collection.row.open");
  open.add_css_class("talvo-library-row-open");
  open.set_has_frame(false);
  openLayout.set_spacing(static_cast<int>(LibraryRowMetrics::tileSpacing));
  openLayout.set_margin_top(static_cast<int>(LibraryRowMetrics::verticalPadding));
  openLayout.set_margin_bottom(static_cast<int>(LibraryRowMetrics::verticalPadding));
  icon.set_valign(Gtk::Align::CENTER);
  openLayout.append(icon);
  // A folder shows a folder, not a letter of its title.
  folderIcon.set_name("collection.row.folderIcon");
  folderIcon.set_from_icon_name("folder-symbolic");
  folderIcon.set_pixel_size(static_cast<int>(LibraryRowMetrics::tileSize / 2));
  folderIcon.set_size_request(static_cast<int>(LibraryRowMetrics::tileSize),
                              static_cast<int>(LibraryRowMetrics::tileSize));
  folderIcon.set_valign(Gtk::Align::CENTER);
  openLayout.append(folderIcon);
  lines.set_spacing(static_cast<int>(LibraryRowMetrics::lineSpacing));
  lines.set_valign(Gtk::Align::CENTER);
  lines.set_hexpand(true);
  titleLabel.set_name("collection.row.title");
  titleLabel.add_css_class("talvo-library-row-title");
  addressLabel.set_name("collection.row.address");
  addressLabel.add_css_class("talvo-library-row-address");
  for (auto* label : {&titleLabel, &addressLabel}) {
    label->set_xalign(0);
    label->set_single_line_mode(true);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    lines.append(*label);
  }
  openLayout.append(lines);
  open.set_child(openLayout);
  // The closure is looked up at the time of the click, so the ones handed to update take effect
  // without connecting again.
  open.signal_clicked().connect([this] {
    if (actions.open) actions.open();
  });
  front.set_child(open);

  tile.set_name("collection.row.tile");
  tile.add_css_class("talvo-library-tile");
  tile.set_has_frame(false);
  tile.set_size_request(static_cast<int>(LibraryRowMetrics::tileSize), static_cast<int>(LibraryRowMetrics::tileSize));
  tile.set_halign(Gtk::Align::START);
  tile.set_valign(Gtk::Align::CENTER);
  tile.signal_clicked().connect([this] {
    if (actions.iconOpen) actions.iconOpen();
  });
  // As an overlay of the icon's size at the start edge, the tile lies above the open button and
  // takes the press there. Hidden, it lets the press through to open.
  front.add_overlay(tile);

  deleteButton_.set_name("collection.row.deleteButton");
  deleteButton_.add_css_class("talvo-library-delete");
  deleteButton_.set_has_frame(false);
  // The icon keeps its own size inside the larger button.
  deleteIcon.set_halign(Gtk::Align::CENTER);
  deleteIcon.set_valign(Gtk::Align::CENTER);
  deleteButton_.set_child(deleteIcon);
  deleteButton_.signal_clicked().connect([this] { pressDelete(); });
  // Added after front, the button comes later in the child order, so it is drawn above the front
  // and is found first when a press is looked up.
  deleteButton_.set_parent(*this);

  // The swipe sees the drag before the buttons inside the row do.
  swipe = Gtk::GestureDrag::create();
  swipe->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  swipe->signal_drag_begin().connect([this](double x, double y) { dragBegan(x, y); });
  swipe->signal_drag_update().connect([this](double x, double y) { dragMoved(x, y); });
  swipe->signal_drag_end().connect([this](double x, double y) { dragEnded(x, y); });
  add_controller(swipe);

  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect([this, secondary](int, double x, double y) {
    // A row that is swiped open has its delete button out and offers no menu, the same threshold
    // at which applyOffset stops the front from taking presses.
    if (!actions.edit || currentOffset() <= LibrarySwipe::buttonShowsBelow) return;
    secondary->set_state(Gtk::EventSequenceState::CLAIMED);
    // The menu opens at the pointer, as menus of a click do.
    double rowX = x, rowY = y;
    // The click is measured from the front, which may be shifted, while the menu is a child of the
    // row and needs the row's coordinates.
    front.translate_coordinates(*this, x, y, rowX, rowY);
    showContextMenu(Gdk::Rectangle(static_cast<int>(rowX), static_cast<int>(rowY), 1, 1));
  });
  front.add_controller(secondary);

  auto keys = Gtk::ShortcutController::create();
  auto menuAction = Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
    // Returning false leaves the key unhandled, so it can go on to other handlers.
    if (!actions.edit || currentOffset() <= LibrarySwipe::buttonShowsBelow) return false;
    showContextMenu();
    return true;
  });
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Menu), menuAction));
  keys->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_F10, Gdk::ModifierType::SHIFT_MASK), menuAction));
  add_controller(keys);
}

// Lets a list reuse the row for another entry. The row takes its new place at once, without easing
// and without calling offsetSettled, since the caller supplied the offset. A menu still open is
// closed because its items hold copies of the earlier actions.
void TalvoLibrarySwipeRow::update(TalvoLibraryRowValues values, TalvoLibraryRowActions rowActions,
                                  double settledOffset) {
  shown = std::move(values);
  actions = std::move(rowActions);
  settled = std::clamp(settledOffset, LibrarySwipe::openOffset, 0.0);
  drag = 0;
  easingFrom.reset();
  if (menu) menu->popdown();
  applyValues();
}

// Can run any number of times: every property is set in both directions, such as the bookmark
// class being added or removed, so nothing of an earlier entry stays behind. A language change
// runs it too, with shown and actions unchanged.
void TalvoLibrarySwipeRow::applyValues() {
  icon.update(CollectionFavicon::Values{shown.title, shown.address.value_or(""), shown.pageURL});
  const bool isFolder = shown.style == TalvoLibraryRowStyle::folder;
  icon.set_visible(!isFolder);
  folderIcon.set_visible(isFolder);
  titleLabel.set_text(shown.title);
  addressLabel.set_text(shown.address.value_or(""));
  addressLabel.set_visible(shown.address.has_value());
  const double height = LibraryRowMetrics::rowHeight(shown.style, currentTextScale());
  // Only the height is requested; -1 leaves the width to the content.
  front.set_size_request(-1, static_cast<int>(std::lround(height)));
  tile.set_visible(static_cast<bool>(actions.iconOpen));
  setAccessibleLabel(open, shown.title);
  setAccessibleDescription(open, AppLanguage::localized("collection.openHint"));
  setAccessibleLabel(tile, AppLanguage::localized("toolbar.action.newTab"));
  palvik::setTooltip(tile, AppLanguage::localized("toolbar.action.newTab"));
  const auto shape = LibraryDeleteButtonShape::forStyle(shown.style);
  deleteButton_.set_size_request(static_cast<int>(shape.width), static_cast<int>(shape.height));
  deleteIcon.set_size_request(static_cast<int>(shape.iconSize), static_cast<int>(shape.iconSize));
  if (shown.style == TalvoLibraryRowStyle::bookmark)
    deleteButton_.add_css_class("bookmark");
  else
    deleteButton_.remove_css_class("bookmark");
  setAccessibleLabel(deleteButton_, AppLanguage::localized("common.delete"));
  // Comes last because a new set of actions may have gained or lost remove, which decides whether
  // the button shows.
  applyOffset();
}

bool TalvoLibrarySwipeRow::isDeleteButtonShown() const {
  return actions.remove && currentOffset() < LibrarySwipe::buttonShowsBelow;
}

void TalvoLibrarySwipeRow::applyOffset() {
  // While a row eases shut, settled is already 0, so the start of the easing keeps the button
  // visible until the last tick calls this again.
  const bool shows =
      isDeleteButtonShown() || (easingFrom && *easingFrom < LibrarySwipe::buttonShowsBelow && actions.remove);
  deleteButton_.set_visible(shows);
  // An open row's front takes no presses and shows no menu.
  front.set_can_target(currentOffset() > LibrarySwipe::buttonShowsBelow);
  queue_allocate();
}

void TalvoLibrarySwipeRow::dragBegan(double, double) {
  dragging = false;
  drag = 0;
}

void TalvoLibrarySwipeRow::dragMoved(double width, double height) {
  if (!dragging) {
    // Shorter movements stay a press, and dragEnded then finds no target. Once the distance is
    // reached, dragging stays true even if the pointer comes back.
    if (std::hypot(width, height) < LibrarySwipe::minimumDragDistance) return;
    dragging = true;
    // A drag is no press: the buttons below let go of it.
    if (actions.remove && std::abs(height) < std::abs(width)) swipe->set_state(Gtk::EventSequenceState::CLAIMED);
  }
  // The previous drag goes back in with each update, which is why dragBegan has to reset it to 0.
  drag = LibrarySwipe::dragOffset(width, height, drag, static_cast<bool>(actions.remove));
  // The front now follows the pointer directly. A tick still running sees the empty easingFrom and
  // ends itself.
  easingFrom.reset();
  applyOffset();
}

void TalvoLibrarySwipeRow::dragEnded(double width, double height) {
  const bool wasDragging = dragging;
  dragging = false;
  // Read before drag is cleared, because currentOffset counts it in; the easing has to begin where
  // the row was last seen.
  const double shownOffset = currentOffset();
  drag = 0;
  const auto target = wasDragging
                          ? LibrarySwipe::releasedOffset(settled, width, height, static_cast<bool>(actions.remove))
                          : std::nullopt;
  if (!target) {
    // Back to where it rested.
    if (shownOffset != settled) {
      easingFrom = shownOffset;
      settleAnimated(settled);
    } else {
      applyOffset();
    }
    return;
  }
  easingFrom = shownOffset;
  settleAnimated(*target);
}

// Callers set easingFrom beforehand; without it the row jumps. settled takes the target
// immediately, so settledOffset reports the end position while the drawing catches up.
void TalvoLibrarySwipeRow::settleAnimated(double target) {
  const bool moved = target != settled;
  settled = target;
  easingStart = g_get_monotonic_time();
  // A tick that is still running is kept and simply continues from the new easingStart, so there
  // is one callback at most.
  if (!easingTick && easingFrom) {
    easingTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      const double elapsed = (g_get_monotonic_time() - easingStart) / 1e6;
      if (elapsed >= LibrarySwipe::settleSeconds || !easingFrom) {
        easingFrom.reset();
        // Returning false removes the callback, so the id is cleared with it; otherwise the
        // destructor would remove an id that no longer exists.
        easingTick = 0;
        applyOffset();
        return false;
      }
      queue_allocate();
      return true;
    });
  }
  applyOffset();
  // Reported only for a new resting place; a row that springs back to where it was stays silent.
  if (moved && offsetSettled) offsetSettled(settled);
}

void TalvoLibrarySwipeRow::pressDelete() {
  // Closed at once, without easing, then deleted.
  const bool moved = settled != 0;
  settled = 0;
  drag = 0;
  easingFrom.reset();
  applyOffset();
  if (moved && offsetSettled) offsetSettled(settled);
  if (actions.remove) {
    // The call runs on a copy, since the action may replace actions through update or remove the
    // row while it runs.
    auto remove = actions.remove;
    remove();
  }
}

void TalvoLibrarySwipeRow::showContextMenu(std::optional<Gdk::Rectangle> at) {
  if (!actions.edit) return;
  // The popover is made on first use and kept, while its items are rebuilt at each opening and so
  // match the current language and actions.
  if (!menu) {
    menu = std::make_unique<Gtk::Popover>();
    menu->set_name("collection.row.menu");
    menu->set_has_arrow(false);
    menu->set_parent(*this);
  }
  auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  auto addItem = [&](const char* name, const char* key, std::function<void()> action, bool destructive) {
    auto* item = Gtk::make_managed<Gtk::Button>(AppLanguage::localized(key));
    item->set_name(name);
    item->set_has_frame(false);
    if (destructive) item->add_css_class("destructive-action");
    item->signal_clicked().connect([this, action = std::move(action)] {
      menu->popdown();
      // The action may remove this row: let the click finish first.
      Glib::signal_idle().connect_once(sigc::track_obj([action] { action(); }, *this));
    });
    items->append(*item);
  };
  addItem("collection.row.edit", "common.edit", actions.edit, false);
  if (actions.remove) addItem("collection.row.menuDelete", "common.delete", actions.remove, true);
  // Replaces the items of an earlier opening. The pointing rectangle is set anew as well, or the
  // place of an earlier click would remain; clearing it takes the C call, as the C++ one wants a
  // rectangle.
  menu->set_child(*items);
  if (at)
    menu->set_pointing_to(*at);
  else
    gtk_popover_set_pointing_to(menu->gobj(), nullptr);
  menu->popup();
}

// Width and height do not depend on each other.
Gtk::SizeRequestMode TalvoLibrarySwipeRow::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TalvoLibrarySwipeRow::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                         int& minimum_baseline, int& natural_baseline) const {
  int frontMinimum = 0, frontNatural = 0, ignored = 0;
  front.measure(orientation, for_size, frontMinimum, frontNatural, ignored, ignored);
  int buttonMinimum = 0, buttonNatural = 0;
  deleteButton_.measure(orientation, -1, buttonMinimum, buttonNatural, ignored, ignored);
  // The button may raise the row's height but never its width, as it lies over the front instead
  // of beside it.
  minimum = std::max(frontMinimum, orientation == Gtk::Orientation::VERTICAL ? buttonMinimum : 0);
  natural = std::max(frontNatural, minimum);
  minimum_baseline = natural_baseline = -1;
}

void TalvoLibrarySwipeRow::size_allocate_vfunc(int width, int height, int) {
  double offset = currentOffset();
  if (easingFrom) {
    const double t = std::clamp((g_get_monotonic_time() - easingStart) / 1e6 / LibrarySwipe::settleSeconds, 0.0, 1.0);
    // Halfway through the time easeOut(0.5) is 0.75, so a row closing from -70 to 0 stands at
    // -17.5, which rounds to -18.
    offset = *easingFrom + (settled - *easingFrom) * easeOut(t);
  }
  front.size_allocate(Gtk::Allocation(static_cast<int>(std::lround(offset)), 0, width, height), -1);
  if (deleteButton_.get_visible()) {
    int bw = 0, bh = 0, ignored = 0;
    deleteButton_.measure(Gtk::Orientation::HORIZONTAL, -1, bw, ignored, ignored, ignored);
    deleteButton_.measure(Gtk::Orientation::VERTICAL, -1, bh, ignored, ignored, ignored);
    // Right edge, centred in height: a button 70 wide in a row of 300 starts at 230. It stays put
    // while the front moves.
    deleteButton_.size_allocate(Gtk::Allocation(width - bw, (height - bh) / 2, bw, bh), -1);
  }
}
