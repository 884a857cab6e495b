/*
 * Turns pointer sequences and keyboard activation into press reports and paints the disc with its
 * title. The press set in presses_ decides what each event changes and returns a list of reports;
 * report() passes them to onPress, then refreshPressState() brings the accessible value and the
 * drawing in line. Activation has no release event, so a timer ends it through
 * releaseAllPresses().
 */
#include "virtualcontroller/views/VirtualControllerActionView.h"

#include <algorithm>
#include <cmath>

#include "virtualcontroller/views/VirtualControllerControlLook.h"
#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"

namespace {

// The title's box as shares of the button, and its font's size limits.
constexpr double labelLeft = 0.14;
// The shares leave equal margins: 0.14 + 0.72 + 0.14 across and 0.17 + 0.66 + 0.17 down. A button
// 100 wide would get a font of 34, which is limited to 22; one 20 wide would get 6.8, raised to
// 10.
constexpr double labelTop = 0.17;
constexpr double labelWidth = 0.72;
constexpr double labelHeight = 0.66;
constexpr double fontShare = 0.34;
constexpr double smallestFont = 10;
constexpr double largestFont = 22;
constexpr int titleLines = 2;

} // namespace

VirtualControllerActionView::VirtualControllerActionView(std::string controlID, VirtualControllerIDMaker newID)
    : VirtualControllerControlView("VirtualControllerActionView"), presses_(std::move(controlID), std::move(newID)) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, releasedValue.c_str(), -1);
}

VirtualControllerActionView::~VirtualControllerActionView() {
  // Cleared first, so nothing that runs during the rest of the teardown can report to the owner.
  onPress = nullptr;
}

void VirtualControllerActionView::setTitle(const std::string& title) {
  title_ = title;
  queue_draw();
}

void VirtualControllerActionView::setAccessibilityValues(const std::string& pressed, const std::string& released) {
  pressedValue = pressed;
  releasedValue = released;
  // The texts may change while a press is held, so the current state picks which one is announced.
  const std::string& value = hasActivePress() ? pressedValue : releasedValue;
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, value.c_str(), -1);
}

void VirtualControllerActionView::releaseAllPresses() {
  // A timer left from an activation would otherwise fire later and end presses begun in the
  // meantime.
  accessibilityRelease.cancel();
  report(presses_.releaseAll());
  refreshPressState();
}

bool VirtualControllerActionView::accessibilityActivate() {
  if (isEditing()) return onEditorActivate ? onEditorActivate() : false;
  if (!inputEnabled()) return false;
  auto press = presses_.beginAccessibilityPress();
  if (!press) return false;
  report({*press});
  refreshPressState();
  accessibilityRelease =
      runtime::runAfter(accessibilityPressLength, sigc::track_obj([this] { releaseAllPresses(); }, *this));
  return true;
}

bool VirtualControllerActionView::playPointer(const VirtualControllerPointerEvent& event) {
  switch (event.phase) {
  case VirtualControllerPointerPhase::began:
    // A disabled button still consumes the event. Moves and ends skip this check, as they concern
    // presses that have already begun.
    if (!inputEnabled()) return true;
    report(presses_.begin(event.sequence));
    break;
  case VirtualControllerPointerPhase::moved:
    report(presses_.move(event.sequence, overlaygeometry::insideCircle(get_width(), get_height(), event.x, event.y)));
    break;
  case VirtualControllerPointerPhase::ended:
  // A cancelled sequence ends its press just as a lifted pointer does, or the button would stay
  // held.
  case VirtualControllerPointerPhase::cancelled:
    report(presses_.end(event.sequence));
    break;
  }
  refreshPressState();
  return true;
}

// The base class handles Return and space before it gets here; false lets other keys travel on.
bool VirtualControllerActionView::playKey(guint) { return false; }

void VirtualControllerActionView::report(const std::vector<VirtualControllerPressReport>& reports) {
  for (const auto& each : reports) {
    if (onPress) onPress(controlID(), each.sourceID, each.isPressed);
  }
}

void VirtualControllerActionView::refreshPressState() {
  const std::string& value = hasActivePress() ? pressedValue : releasedValue;
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, value.c_str(), -1);
  queue_draw();
}

void VirtualControllerActionView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double width = get_width();
  const double height = get_height();
  // The scale below is (size - 2) / 2, which would be zero or negative here and leave cairo
  // without a usable matrix.
  if (width <= 2 || height <= 2) return;
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
  // Only the path is built under the scale. Restoring before the stroke keeps the rim equally
  // thick on a button that is not square.
  cr->save();
  cr->translate(width / 2, height / 2);
  cr->scale((width - 2) / 2, (height - 2) / 2);
  cr->arc(0, 0, 1, 0, 2 * M_PI);
  cr->restore();
  controllook::setColor(cr, {0, 0, 0, visualOpacity()});
  cr->fill_preserve();
  const bool emphasised = isSelected() || hasActivePress();
  controllook::setColor(cr, emphasised ? controllook::selectionBlue : controllook::rimWhite);
  cr->set_line_width(emphasised ? controllook::emphasisedRimWidth : controllook::rimWidth);
  cr->stroke();

  // The title: semibold, sized by the button and shrunk (down to 10 points) to
  // fit its box on one line; what still does not fit wraps to a second line.
  const double boxWidth = labelWidth * width;
  double fontSize = std::clamp(fontShare * width, smallestFont, largestFont);
  auto layout = create_pango_layout(title_);
  Pango::FontDescription font = layout->get_context()->get_font_description();
  font.set_weight(Pango::Weight::SEMIBOLD);
  // An absolute size is in device units, so the screen's font resolution does not scale it again.
  font.set_absolute_size(fontSize * PANGO_SCALE);
  layout->set_font_description(font);
  int lineWidth = 0, lineHeight = 0;
  layout->get_pixel_size(lineWidth, lineHeight);
  if (lineWidth > boxWidth && lineWidth > 0) {
    // At width 60 the font starts at 20.4 and the box is 43.2 wide: a line of 80 shrinks it to
    // about 11, while one of 120 would need 7.3 and stops at 10.
    fontSize = std::max(smallestFont, fontSize * boxWidth / lineWidth);
    font.set_absolute_size(fontSize * PANGO_SCALE);
    layout->set_font_description(font);
  }
  layout->set_alignment(Pango::Alignment::CENTER);
  layout->set_wrap(Pango::WrapMode::WORD_CHAR);
  layout->set_ellipsize(Pango::EllipsizeMode::END);
  layout->set_width(static_cast<int>(boxWidth * PANGO_SCALE));
  // Pango reads a negative height as a number of lines, here two, before it ellipsizes.
  layout->set_height(-titleLines);
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  const double boxHeight = labelHeight * height;
  // Text taller than the box starts at its top edge instead of above it. At height 60 the box
  // starts at 10.2 and is 39.6 high, so text 20 high is drawn from 10.2 + 9.8 = 20.
  const double shown = std::min<double>(textHeight, boxHeight);
  cr->move_to(labelLeft * width, labelTop * height + (boxHeight - shown) / 2);
  cr->set_source_rgba(1, 1, 1, 1);
  layout->show_in_cairo_context(cr);
}
