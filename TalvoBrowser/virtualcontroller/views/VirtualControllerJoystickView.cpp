/*
 * Turns drags, arrow keys and activation into axis values and paints the stick as a ring with a
 * knob or as a direction pad. The drive holds the current push and returns an optional report,
 * which report() forwards to onAxes; drawing reads the drive's axes afresh, so a change must be
 * followed by queue_draw(). Pushes from the keyboard are ended by a timer through resetToCenter(),
 * the path a lifted pointer also takes.
 */
#include "virtualcontroller/views/VirtualControllerJoystickView.h"

#include <algorithm>
#include <cmath>

#include "virtualcontroller/views/VirtualControllerControlLook.h"

namespace {

// Half the emphasised rim width of 3, so the outer edge of that stroke lands on the widget's edge
// instead of being cut off.
constexpr double outlineInset = 1.5;
constexpr double padArmInset = 3;
constexpr double padArmRadius = 4;
constexpr double padHighlightAlpha = 0.7;
constexpr int axisLabelTop = 8;
constexpr int axisLabelHeight = 16;
constexpr double axisLabelFont = 13;

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, const VirtualControllerRect& r, double radius) {
  // The radius never exceeds half the shorter side: a radius of 4 on a 10 by 6 rectangle becomes
  // 3.
  const double rr = std::min({radius, r.width / 2, r.height / 2});
  // Without a new sub-path, cairo would draw a line from the previous shape to the first arc; this
  // lets several rectangles share one path.
  cr->begin_new_sub_path();
  cr->arc(r.maxX() - rr, r.minY() + rr, rr, -M_PI / 2, 0);
  cr->arc(r.maxX() - rr, r.maxY() - rr, rr, 0, M_PI / 2);
  cr->arc(r.minX() + rr, r.maxY() - rr, rr, M_PI / 2, M_PI);
  cr->arc(r.minX() + rr, r.minY() + rr, rr, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

} // namespace

VirtualControllerJoystickView::VirtualControllerJoystickView(VirtualControllerIDMaker newID)
    : VirtualControllerControlView("VirtualControllerJoystickView"), drive(std::move(newID)) {
  axisLabel.set_text("W \u2191");
  Pango::AttrList attributes;
  auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(axisLabelFont * PANGO_SCALE));
  attributes.insert(size);
  auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
  attributes.insert(weight);
  axisLabel.set_attributes(attributes);
  // The label lies over the stick, so it must let pointer events through.
  axisLabel.set_can_target(false);
  axisLabel.add_css_class("talvo-virtual-controller-title");
  axisLabel.set_parent(*this);
  axisLabel.set_visible(verticalOnly_);
}

VirtualControllerJoystickView::~VirtualControllerJoystickView() {
  onAxes = nullptr;
  // A child attached with set_parent() must be detached by its parent before the parent is gone.
  axisLabel.unparent();
}

void VirtualControllerJoystickView::setVerticalOnly(bool verticalOnly) {
  verticalOnly_ = verticalOnly;
  axisLabel.set_visible(verticalOnly);
}

void VirtualControllerJoystickView::setDirectionMode(ControllerDirectionMode next) {
  // Setting the same mode again must not interrupt a push in progress.
  if (next == mode) return;
  // Centres the stick while the old mode still applies, so a push made under one shape is not
  // carried into the other.
  resetToCenter();
  mode = next;
  queue_resize();
  queue_draw();
  stateChanged();
}

void VirtualControllerJoystickView::setDirectionLabels(const std::string& up, const std::string& down,
                                                       const std::string& left, const std::string& right) {
  labels = {{ControllerDirection::up, up},
            {ControllerDirection::down, down},
            {ControllerDirection::left, left},
            {ControllerDirection::right, right}};
}

void VirtualControllerJoystickView::resetToCenter() {
  // The timer of an earlier key push must not end a push that starts after this reset.
  accessibilityEnd.cancel();
  report(drive.resetToCenter());
  queue_draw();
}

// Gives one timed push. It returns false, with nothing reported and no timer started, when input
// is off or the drive yields no push; otherwise the axes are reported at once and resetToCenter()
// ends the push after accessibilityPushLength.
bool VirtualControllerJoystickView::performAccessibilityDirection(ControllerDirection direction) {
  if (!inputEnabled()) return false;
  auto push = drive.accessibilityPush(direction, verticalOnly_);
  if (!push) return false;
  report(push);
  queue_draw();
  accessibilityEnd =
      runtime::runAfter(accessibilityPushLength, sigc::track_obj([this] { resetToCenter(); }, *this));
  return true;
}

bool VirtualControllerJoystickView::accessibilityActivate() {
  if (isEditing()) return onEditorActivate ? onEditorActivate() : false;
  // Activation carries no direction, so while playing it stands for a push up.
  return performAccessibilityDirection(ControllerDirection::up);
}

// Built anew for each pointer event, so a changed size or mode counts from the next movement on.
VirtualControllerStickShape VirtualControllerJoystickView::shape() const {
  return {static_cast<double>(get_width()), static_cast<double>(get_height()), verticalOnly_, mode};
}

bool VirtualControllerJoystickView::playPointer(const VirtualControllerPointerEvent& event) {
  switch (event.phase) {
  case VirtualControllerPointerPhase::began:
    // Only the start depends on enabled input; later phases are matched to the push by their
    // sequence.
    if (inputEnabled()) report(drive.begin(event.sequence, shape(), event.x, event.y));
    break;
  case VirtualControllerPointerPhase::moved:
    report(drive.move(event.sequence, shape(), event.x, event.y));
    break;
  case VirtualControllerPointerPhase::ended:
  case VirtualControllerPointerPhase::cancelled:
    // Only the sequence that owns the stick may centre it, so lifting a second finger does not end
    // the first one's push.
    if (drive.ownedSequence() == event.sequence) resetToCenter();
    break;
  }
  queue_draw();
  return true;
}

bool VirtualControllerJoystickView::playKey(guint keyval) {
  switch (keyval) {
  case GDK_KEY_Up:
    return performAccessibilityDirection(ControllerDirection::up);
  case GDK_KEY_Down:
    return performAccessibilityDirection(ControllerDirection::down);
  case GDK_KEY_Left:
    return performAccessibilityDirection(ControllerDirection::left);
  case GDK_KEY_Right:
    return performAccessibilityDirection(ControllerDirection::right);
  default:
    // Keys other than the arrows are left to other handlers.
    return false;
  }
}

void VirtualControllerJoystickView::report(const std::optional<VirtualControllerAxesReport>& each) {
  // An empty report means there is nothing to tell the owner.
  if (each && onAxes) onAxes(each->sourceID, each->x, each->y);
}

// Walks the twelve corners of a plus sign clockwise from the top arm's left corner, with arms a
// third of the rectangle wide. For a 90 by 90 rectangle at 0, 0 the path starts 30, 0 then 60, 0
// then 60, 30 then 90, 30.
std::vector<VirtualControllerPoint> VirtualControllerJoystickView::directionPadOutline(const VirtualControllerRect& r) {
  const double x1 = r.minX() + r.width / 3, x2 = r.maxX() - r.width / 3;
  const double y1 = r.minY() + r.height / 3, y2 = r.maxY() - r.height / 3;
  return {{x1, r.minY()}, {x2, r.minY()}, {x2, y1},         {r.maxX(), y1}, {r.maxX(), y2}, {x2, y2},
          {x2, r.maxY()}, {x1, r.maxY()}, {x1, y2},         {r.minX(), y2}, {r.minX(), y1}, {x1, y1}};
}

// Splits the square into three by three cells and returns an inset cell for each axis that is not
// zero, so a diagonal gives two and the centre none. With side 90 and x above 0, the right cell at
// 60, 30 becomes 63, 33 with sides of 24. Positive y picks the bottom cell, since y grows
// downwards.
std::vector<VirtualControllerRect> VirtualControllerJoystickView::padHighlight(double side, ControllerAxes axes) {
  const double c = side / 3;
  std::vector<VirtualControllerRect> arms;
  auto inset = [](VirtualControllerRect r) {
    return VirtualControllerRect{r.x + padArmInset, r.y + padArmInset, r.width - 2 * padArmInset,
                                 r.height - 2 * padArmInset};
  };
  if (axes.x != 0) arms.push_back(inset({axes.x > 0 ? 2 * c : 0, c, c, c}));
  if (axes.y != 0) arms.push_back(inset({c, axes.y > 0 ? 2 * c : 0, c, c}));
  return arms;
}

// Travel is measured by the shorter side on both axes, so the knob moves equally far each way in a
// frame that is not square; zero axes put it in the middle.
VirtualControllerPoint VirtualControllerJoystickView::knobCenter(double width, double height, ControllerAxes axes) {
  const double m = std::min(width, height);
  return {width / 2 + travelShare * m * axes.x, height / 2 + travelShare * m * axes.y};
}

void VirtualControllerJoystickView::size_allocate_vfunc(int width, int, int baseline) {
  // The label gets a band over the full width at a fixed distance from the top, whatever the
  // stick's height.
  axisLabel.size_allocate(Gtk::Allocation(0, axisLabelTop, width, axisLabelHeight), baseline);
}

void VirtualControllerJoystickView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double w = get_width();
  const double h = get_height();
  // Smaller sizes would give the outline no area, and the circle's scale would be zero or
  // negative.
  if (w <= 2 * outlineInset || h <= 2 * outlineInset) return;
  const double m = std::min(w, h);
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
  const VirtualControllerRect outline{outlineInset, outlineInset, w - 2 * outlineInset, h - 2 * outlineInset};
  if (mode == ControllerDirectionMode::dpad) {
    const auto points = directionPadOutline(outline);
    cr->move_to(points.front().x, points.front().y);
    for (const auto& point : points) cr->line_to(point.x, point.y);
    cr->close_path();
  } else {
    cr->save();
    cr->translate(w / 2, h / 2);
    cr->scale(outline.width / 2, outline.height / 2);
    cr->arc(0, 0, 1, 0, 2 * M_PI);
    // The scale is undone before stroking, so it shapes the ellipse but not the line width.
    cr->restore();
  }
  const double alpha = overlaygeometry::visualOpacity(visualOpacity());
  controllook::setColor(cr, {0, 0, 0, alpha});
  cr->fill_preserve();
  const controllook::Color accent = isSelected() ? controllook::selectionBlue : controllook::rimWhite;
  controllook::setColor(cr, accent);
  cr->set_line_width(isSelected() ? controllook::emphasisedRimWidth : controllook::rimWidth);
  cr->stroke();

  const ControllerAxes shown = drive.axes();
  if (mode == ControllerDirectionMode::dpad) {
    if (shown.x != 0 || shown.y != 0) {
      // The arms are gathered in one path and filled together below.
      for (const auto& arm : padHighlight(m, shown)) roundedRect(cr, arm, padArmRadius);
      // The highlight fades with the overlay: at an alpha of 0.5 it is drawn at 0.7 * 0.5 = 0.35.
      controllook::setColor(cr, controllook::selectionBlue, padHighlightAlpha * alpha);
      cr->fill();
    }
  } else {
    const VirtualControllerPoint knob = knobCenter(w, h, shown);
    // The knob is a ring without a fill, so the dark disc shows through it.
    cr->arc(knob.x, knob.y, knobShare * m, 0, 2 * M_PI);
    controllook::setColor(cr, accent);
    cr->set_line_width(controllook::rimWidth);
    cr->stroke();
  }
  // Overriding the snapshot means the child must be drawn explicitly; coming last, it lies on top
  // of the stick.
  snapshot_child(axisLabel, snapshot);
}
