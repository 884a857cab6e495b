#pragma once
// What must stay clear inside the reader's page area: division regions (a
// fold), occlusion regions and the on-screen keyboard. Linux desktops have
// none of them: the system probes answer with no hinge and no regions, and
// GTK has no keyboard frame, so the reader behind the page area reports its
// bounds with empty region lists and no keyboard; the mask still cuts out
// whatever regions it is given.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/probes/UIKitRuntimeProbes.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

typedef struct _cairo cairo_t;

namespace reader {

struct ReaderReservedRegionSnapshot {
  ReaderSize boundsSize;
  std::vector<ReaderRect> divisionRegions;
  std::vector<ReaderRect> occlusionRegions;
  std::optional<ReaderRect> keyboardFrame;

  bool operator==(const ReaderReservedRegionSnapshot&) const = default;
};

// The page area less the widened divisions and the occlusions.
struct ReaderReservedRegionMask {
  std::vector<ReaderRect> divisions;
  std::vector<ReaderRect> occlusions;
  double minimumDivisionWidth = 0;

  // Each division grown across its length to the minimum width, about its middle.
  std::vector<ReaderRect> widenedDivisions() const;
  // Non-overlapping rectangles covering the rest of the rectangle.
  std::vector<ReaderRect> pieces(const ReaderRect& rect) const;
  // Adds the pieces to the context's path, one rectangle each.
  void appendPath(cairo_t* context, const ReaderRect& rect) const;
};

// An invisible widget placed behind the page area. It reports a snapshot of
// its own bounds whenever that changes, from an idle callback rather than
// from inside layout; an equal snapshot is not reported twice, and a window
// change reports again.
class ReaderReservedRegionReader : public Gtk::Widget {
public:
  using Resolve = std::function<void(const ReaderReservedRegionSnapshot&)>;

  explicit ReaderReservedRegionReader(Resolve resolve);
  ~ReaderReservedRegionReader() override;

  // Replaces the closure and refreshes.
  void update(Resolve resolve);
  // No more reports, also from refreshes already queued.
  void stopObserving();

  // Reads the current snapshot now and queues its report when it changed.
  void refreshSnapshot();
  const std::optional<ReaderReservedRegionSnapshot>& pendingOrResolvedSnapshot() const { return latest; }
  // A hinge update reads the regions again one main-loop turn later; the status itself is not reported.
  void setHingeStatus(std::optional<long long> status);

protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void on_map() override;

private:
  // The regions of one kind, from the first of the probe and its window that names any.
  std::vector<ReaderRect> regions(bool divisions);
  // The hinge follows the window: on while it is the active one.
  void followWindowActivity();
  void setHingeEnabled(bool enabled);

  Resolve resolve;
  std::optional<ReaderReservedRegionSnapshot> latest;
  std::shared_ptr<HingeInteraction> hingeInteraction;
  std::optional<long long> hingeStatus;
  runtime::SourceHandle hingeRefreshTask;
  bool observing = true;
  GtkRoot* reportedRoot = nullptr;
  runtime::SourceHandle pendingReport;
  runtime::ScopedConnection windowActivity;
  runtime::LifetimeToken lifetime;
};

} // namespace reader
