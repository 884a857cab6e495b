#pragma once
// How far the current cover interval has run, drawn over the page: a veil
// grows down from the top, a thin line marks its lower edge and a small
// triangle at the leading edge points at the line. The view holds no state
// of its own beyond its inputs; while an interval runs it redraws with the
// display, at most 60 times a second, and idles otherwise. It takes no input.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>

#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/screen/ReaderTheme.h"
#include "reader/surfaces/ReaderFrameSource.h"

namespace reader {

struct ReaderAutoPageCoverProgressValues {
  std::optional<double> startedAt; // seconds on the frame source's clock
  double duration = 0;
  ReaderTheme theme = ReaderTheme::paper;

  bool operator==(const ReaderAutoPageCoverProgressValues&) const = default;
};

// The share of the interval run at time t, 0...1; 0 without a start or a duration.
double autoPageCoverProgress(const ReaderAutoPageCoverProgressValues& values, double t);
// Whether the view redraws by itself (an interval with a positive duration).
bool autoPageCoverClockRuns(const ReaderAutoPageCoverProgressValues& values);

struct ReaderAutoPageVeilLayout {
  ReaderRect veil;
  ReaderRect edgeLine;
  ReaderRect handle;
  ReaderColor veilColor;
  ReaderColor lineColor;
  ReaderColor handleColor;
};

// The three layers for a progress in an area of that size.
ReaderAutoPageVeilLayout autoPageVeilLayout(double progress, ReaderSize area, ReaderTheme theme);

class ReaderAutoPageCoverProgress : public Gtk::Widget {
public:
  static constexpr double edgeLineHeight = 1.5;
  static constexpr double handleWidth = 36;
  static constexpr double handleHeight = 14;
  // At most this many redraws a second.
  static constexpr double redrawRate = 60;

  explicit ReaderAutoPageCoverProgress(std::shared_ptr<ReaderFrameSource> frames = ReaderFrameSource::display());
  ~ReaderAutoPageCoverProgress() override;

  void update(const ReaderAutoPageCoverProgressValues& values);
  const ReaderAutoPageCoverProgressValues& values() const { return shown; }
  // The time of the last drawn frame and whether the view asks for frames.
  double drawnTime() const { return lastDrawnTime; }
  bool isTicking() const { return ticking; }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void on_map() override;
  void on_unmap() override;

private:
  void updateClock();
  void onFrame(double time);

  std::shared_ptr<ReaderFrameSource> frames;
  std::unique_ptr<ReaderFrameSource::Ticks> ticks;
  ReaderAutoPageCoverProgressValues shown;
  double lastDrawnTime = 0;
  std::optional<double> lastRedraw;
  bool ticking = false;
};

} // namespace reader
