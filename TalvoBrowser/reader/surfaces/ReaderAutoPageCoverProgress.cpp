/*
 * Draws how much of a timed interval has passed. Plain functions turn start, duration and time
 * into a share from 0 to 1, and that share into rectangles and colours; the widget adds the clock
 * and the painting. New values and mapping both go through updateClock, which starts or stops the
 * frame callback. A frame that is due records its time and queues a draw, and the snapshot works
 * out the layout afresh from that time.
 */
#include "reader/surfaces/ReaderAutoPageCoverProgress.h"

#include <algorithm>

namespace reader {

namespace {

struct VeilOpacities {
  double veil;
  double line;
  double handle;
};
// The veil is black, so over the night theme's black background it shows just by dimming what is
// drawn there; night is stronger in all three layers.
constexpr VeilOpacities nightOpacities{0.32, 0.36, 0.44};
constexpr VeilOpacities dayOpacities{0.10, 0.28, 0.34};

ReaderColor withAlpha(ReaderColor color, double alpha) {
  color.alpha *= alpha;
  return color;
}

Gdk::RGBA rgba(const ReaderColor& color) {
  Gdk::RGBA value;
  value.set_rgba(static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                 static_cast<float>(color.alpha));
  return value;
}

} // namespace

double autoPageCoverProgress(const ReaderAutoPageCoverProgressValues& values, double t) {
  // Written as a negated comparison so that a duration that is not a number also gives 0, as does
  // zero, which would otherwise divide.
  if (!values.startedAt || !(values.duration > 0)) return 0;
  const double f = (t - *values.startedAt) / values.duration;
  // Catches times before the start. With start 10 and duration 8, time 12 gives 0.25 and time 9
  // gives 0.
  if (!(f > 0)) return 0;
  return f >= 1 ? 1 : f;
}

bool autoPageCoverClockRuns(const ReaderAutoPageCoverProgressValues& values) {
  return values.startedAt.has_value() && values.duration > 0;
}

ReaderAutoPageVeilLayout autoPageVeilLayout(double progress, ReaderSize area, ReaderTheme theme) {
  // Progress 0.25 in an area 800 high gives a veil of 200, a line starting at 200 and a handle
  // from 193 to 207.
  const double fill = std::clamp(progress, 0.0, 1.0) * area.height;
  const auto opacities = theme == ReaderTheme::night ? nightOpacities : dayOpacities;
  const auto ink = textColor(theme);
  ReaderAutoPageVeilLayout layout;
  layout.veil = {0, 0, area.width, fill};
  layout.edgeLine = {0, fill, area.width, ReaderAutoPageCoverProgress::edgeLineHeight};
  layout.handle = {0, fill - ReaderAutoPageCoverProgress::handleHeight / 2, ReaderAutoPageCoverProgress::handleWidth,
                   ReaderAutoPageCoverProgress::handleHeight};
  layout.veilColor = {0, 0, 0, opacities.veil};
  layout.lineColor = withAlpha(ink, opacities.line);
  layout.handleColor = withAlpha(ink, opacities.handle);
  return layout;
}

ReaderAutoPageCoverProgress::ReaderAutoPageCoverProgress(std::shared_ptr<ReaderFrameSource> source)
    : frames(std::move(source)) {
  set_name("reader.autoPage.coverProgress");
  set_can_target(false);
  set_can_focus(false);
  set_hexpand(true);
  set_vexpand(true);
  // Decoration only: nothing here for assistive technologies.
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

ReaderAutoPageCoverProgress::~ReaderAutoPageCoverProgress() { ticks.reset(); }

void ReaderAutoPageCoverProgress::update(const ReaderAutoPageCoverProgressValues& values) {
  // Equal values leave at once, so repeating an update does not reset the redraw limit below.
  if (values == shown) return;
  shown = values;
  // With no last redraw the snapshot asks the frame source for the present time, and the next
  // frame is drawn however soon it comes.
  lastRedraw.reset();
  updateClock();
  queue_draw();
}

void ReaderAutoPageCoverProgress::on_map() {
  // The base call comes first, because updateClock asks get_mapped().
  Gtk::Widget::on_map();
  updateClock();
}

void ReaderAutoPageCoverProgress::on_unmap() {
  // Stopped directly, since the widget still counts as mapped until the base call; ticking is
  // cleared too, or the next map would not start the clock again.
  ticks.reset();
  ticking = false;
  Gtk::Widget::on_unmap();
}

void ReaderAutoPageCoverProgress::updateClock() {
  const bool wanted = get_mapped() && autoPageCoverClockRuns(shown);
  if (wanted == ticking) return;
  ticking = wanted;
  if (wanted)
    ticks = frames->start(*this, [this](double time) { onFrame(time); });
  else
    ticks.reset();
}

void ReaderAutoPageCoverProgress::onFrame(double time) {
  // Frame times carry rounding: a frame a hair early still counts as due.
  constexpr double tolerance = 1e-4;
  // The limit is about 0.0166 seconds: at 120 frames a second every other frame is skipped, at 60
  // none is.
  if (lastRedraw && time - *lastRedraw < 1 / redrawRate - tolerance) return;
  lastRedraw = time;
  lastDrawnTime = time;
  queue_draw();
}

void ReaderAutoPageCoverProgress::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double time = lastRedraw ? lastDrawnTime : frames->now(*this);
  const auto layout =
      autoPageVeilLayout(autoPageCoverProgress(shown, time),
                         {static_cast<double>(get_width()), static_cast<double>(get_height())}, shown.theme);
  auto rect = [](const ReaderRect& r) {
    return GRAPHENE_RECT_INIT(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                              static_cast<float>(r.height));
  };
  if (layout.veil.height > 0) {
    const auto color_ = rgba(layout.veilColor);
    const auto box_ = rect(layout.veil);
    gtk_snapshot_append_color(snapshot->gobj(), color_.gobj(), &box_);
  }
  {
    const auto color_ = rgba(layout.lineColor);
    const auto box_ = rect(layout.edgeLine);
    gtk_snapshot_append_color(snapshot->gobj(), color_.gobj(), &box_);
  }
  // The handle: a triangle from the leading edge pointing at the line.
  const auto handleBox = rect(layout.handle);
  // The snapshot call hands over its own reference; true makes the wrapper adopt it rather than
  // add a second one that would leak.
  auto cairo = Cairo::make_refptr_for_instance(
      new Cairo::Context(gtk_snapshot_append_cairo(snapshot->gobj(), &handleBox), true));
  const auto& h = layout.handle;
  cairo->move_to(h.x, h.y);
  // The tip sits at half the handle's height, which is exactly the top of the edge line.
  cairo->line_to(h.x + h.width, h.y + h.height / 2);
  cairo->line_to(h.x, h.y + h.height);
  cairo->close_path();
  const auto& c = layout.handleColor;
  cairo->set_source_rgba(c.red, c.green, c.blue, c.alpha);
  cairo->fill();
}

} // namespace reader
