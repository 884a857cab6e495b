/*
 * Cuts reserved regions out of rectangles and reports where such regions lie. The mask widens thin
 * divisions and splits a rectangle into the pieces left around them and around the occlusions. The
 * reader is a widget that takes no input: on mapping, resizing, hinge changes and window
 * activation it builds a snapshot in its own coordinates and, if that differs from the latest,
 * hands it to `resolve` when the main loop is idle. Once stopObserving has run, refreshes and
 * queued reports do nothing.
 */
#include "reader/layout/ReaderReservedRegions.h"

#include <cairo.h>

#include <algorithm>
#include <tuple>

namespace reader {

// Only the thinner side grows, evenly about its middle. Were the minimum 20, an upright line at x
// 400 with width 0 would cover 390 to 410. A square counts as lying flat and grows in height.
std::vector<ReaderRect> ReaderReservedRegionMask::widenedDivisions() const {
  std::vector<ReaderRect> widened;
  for (const auto& division : divisions) {
    const ReaderRect d = division.standardized();
    if (d.width < d.height) {
      const double width = std::max(d.width, minimumDivisionWidth);
      widened.push_back({d.midX() - width / 2, d.y, width, d.height});
    } else {
      const double height = std::max(d.height, minimumDivisionWidth);
      widened.push_back({d.x, d.midY() - height / 2, d.width, height});
    }
  }
  return widened;
}

// Takes the cut-outs one after another, each from the pieces the previous ones left. The result is
// empty when they cover the whole rectangle.
std::vector<ReaderRect> ReaderReservedRegionMask::pieces(const ReaderRect& rect) const {
  std::vector<ReaderRect> cutOuts = widenedDivisions();
  cutOuts.insert(cutOuts.end(), occlusions.begin(), occlusions.end());
  std::vector<ReaderRect> remaining{rect.standardized()};
  for (const auto& cutOut : cutOuts) {
    std::vector<ReaderRect> next;
    for (const auto& piece : remaining) {
      ReaderRect cut;
      if (!intersection(piece, cutOut.standardized(), cut)) {
        next.push_back(piece);
        continue;
      }
      // Strips above and below in full width, then left and right at the cut's height, so the
      // parts do not overlap. A 100 by 100 piece with a 20 by 30 cut at (40, 20) leaves 100 by 20
      // above, 100 by 50 below and 40 by 30 on either side. Where the cut touches an edge, that
      // strip has no size and is dropped.
      const ReaderRect parts[] = {
          {piece.minX(), piece.minY(), piece.width, cut.minY() - piece.minY()},
          {piece.minX(), cut.maxY(), piece.width, piece.maxY() - cut.maxY()},
          {piece.minX(), cut.minY(), cut.minX() - piece.minX(), cut.height},
          {cut.maxX(), cut.minY(), piece.maxX() - cut.maxX(), cut.height},
      };
      for (const auto& part : parts)
        if (part.width > 0 && part.height > 0) next.push_back(part);
    }
    remaining = std::move(next);
  }
  return remaining;
}

// Only adds to the current path; filling or clipping is left to the caller.
void ReaderReservedRegionMask::appendPath(cairo_t* context, const ReaderRect& rect) const {
  for (const auto& piece : pieces(rect)) cairo_rectangle(context, piece.x, piece.y, piece.width, piece.height);
}

ReaderReservedRegionReader::ReaderReservedRegionReader(Resolve resolve) : resolve(std::move(resolve)) {
  set_can_target(false);
  set_can_focus(false);
  set_focusable(false);
  set_hexpand(true);
  set_vexpand(true);
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  hingeInteraction =
      UIKitRuntimeProbeMakeHingeInteraction(lifetime.guard([this](bool isActive, double, long long status) {
        setHingeStatus(isActive ? std::optional(status) : std::nullopt);
      }));
}

ReaderReservedRegionReader::~ReaderReservedRegionReader() {
  lifetime.end();
  stopObserving();
}

void ReaderReservedRegionReader::update(Resolve next) {
  resolve = std::move(next);
  refreshSnapshot();
}

// `observing` falls first, so that a refresh or report still to run returns early.
void ReaderReservedRegionReader::stopObserving() {
  observing = false;
  latest.reset();
  pendingReport.cancel();
  hingeRefreshTask.cancel();
  windowActivity.reset();
  // Must come before the reset below, as setHingeEnabled does nothing without an interaction.
  setHingeEnabled(false);
  hingeInteraction.reset();
}

void ReaderReservedRegionReader::setHingeStatus(std::optional<long long> status) {
  hingeStatus = status;
  // The refresh waits for idle and checks `observing` again, as observation may have stopped by
  // then.
  hingeRefreshTask = runtime::runWhenIdle([this] {
    if (observing) refreshSnapshot();
  });
}

void ReaderReservedRegionReader::setHingeEnabled(bool enabled) {
  if (hingeInteraction) UIKitRuntimeProbeSetHingeInteractionEnabled(hingeInteraction, enabled);
}

// Drops the connection to the former window first, since the widget can be mapped again under
// another one. The hinge interaction is on only while the window is active, and activation
// refreshes at once to catch what changed meanwhile.
void ReaderReservedRegionReader::followWindowActivity() {
  windowActivity.reset();
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  setHingeEnabled(window && window->is_active());
  if (!window || !observing) return;
  windowActivity = window->property_is_active().signal_changed().connect([this, window] {
    if (window->is_active()) {
      setHingeEnabled(true);
      refreshSnapshot();
    } else {
      setHingeEnabled(false);
      hingeRefreshTask.cancel();
    }
  });
}

// Asks this widget first and its window only if the widget reports no regions; the first source
// with any decides. A probe without a result gives an empty list at once.
std::vector<ReaderRect> ReaderReservedRegionReader::regions(bool divisions) {
  std::vector<Gtk::Widget*> sources{this};
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root()); window && window != static_cast<Gtk::Widget*>(this))
    sources.push_back(window);
  std::vector<ReaderRect> frames;
  for (Gtk::Widget* source : sources) {
    const auto found = UIKitRuntimeProbeReservedRegions(*source, divisions, 1);
    if (!found) return {};
    if (found->empty()) continue;
    for (const auto& region : *found) {
      double x = 0;
      double y = 0;
      // Regions come in the source's coordinates; one that cannot be translated into this widget's
      // is left out.
      if (!source->translate_coordinates(*this, region.frame.get_x(), region.frame.get_y(), x, y)) continue;
      const ReaderRect frame{x, y, static_cast<double>(region.frame.get_width()),
                             static_cast<double>(region.frame.get_height())};
      // A division may be a line (a hinge); an occlusion must cover something.
      const bool hasArea = frame.width > 0 && frame.height > 0;
      const bool isLine = frame.width >= 0 && frame.height >= 0 && (frame.width > 0 || frame.height > 0);
      if (divisions ? isLine : hasArea) frames.push_back(frame);
    }
    break;
  }
  // A fixed order makes snapshots comparable: the same regions reported in another order do not
  // count as a change.
  std::ranges::sort(frames, [](const ReaderRect& a, const ReaderRect& b) {
    return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
  });
  return frames;
}

void ReaderReservedRegionReader::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                               int& naturalBaseline) const {
  // Asks for no room of its own; the size comes from expanding. A baseline of -1 means none in
  // GTK.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void ReaderReservedRegionReader::size_allocate_vfunc(int, int, int) { refreshSnapshot(); }

void ReaderReservedRegionReader::on_map() {
  Gtk::Widget::on_map();
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(gobj()));
  if (root != reportedRoot) latest.reset(); // a new window hears the values again
  followWindowActivity();
  refreshSnapshot();
}

void ReaderReservedRegionReader::refreshSnapshot() {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(gobj()));
  if (!observing || !root) return;
  // GTK has no on-screen keyboard frame to follow.
  ReaderReservedRegionSnapshot snapshot{{static_cast<double>(get_width()), static_cast<double>(get_height())},
                                        regions(true),
                                        regions(false),
                                        std::nullopt};
  if (latest == snapshot) return;
  // Recorded before the report is delivered, so that further allocations with the same values do
  // not queue it again.
  latest = snapshot;
  reportedRoot = root;
  // This can run during size allocation, so `resolve` is called later, outside the layout pass. By
  // then the widget may have moved to another window or a newer snapshot may have taken over, and
  // the outdated report is dropped.
  pendingReport = runtime::runWhenIdle([this, root, snapshot] {
    if (!observing || gtk_widget_get_root(GTK_WIDGET(gobj())) != root || latest != snapshot) return;
    if (resolve) resolve(snapshot);
  });
}

} // namespace reader
