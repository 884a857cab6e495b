#pragma once
// The strip of automatic scrolling: page-tall rows of spreads gliding up at a
// steady speed, which the wheel moves on or back by hand. Rows are drawn in
// blocks of eight, built two blocks ahead and dropped once above the row on
// screen; a frame only moves the drawing, nothing is laid out again. It
// reports the row at the top, asks for more rows when few remain and reports
// the end once the last row reaches the top (each once per row count).
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reader/surfaces/ReaderAutoScrollItem.h"
#include "reader/surfaces/ReaderAutoScrollMotion.h"
#include "reader/surfaces/ReaderFrameSource.h"

namespace reader {

struct ReaderContinuousAutoScrollValues {
  std::vector<ReaderAutoScrollItem> items;
  double viewportHeight = 0;  // one row
  double pointsPerSecond = 0; // below 0 counts as 0
  std::int64_t sessionID = 0; // a new one starts again from the top
  std::string renderRevision; // a new one draws the rows again
  std::function<std::unique_ptr<Gtk::Widget>(const ReaderAutoScrollSpread&)> render;
  std::function<void(std::int64_t row)> didShowItem;
  std::function<void()> requestMore;
  std::function<void()> reachedEnd;
};

class ReaderContinuousAutoScrollSurface : public Gtk::Widget {
public:
  // Blocks built ahead of the block on screen.
  static constexpr std::int64_t blocksAhead = 2;

  explicit ReaderContinuousAutoScrollSurface(std::shared_ptr<ReaderFrameSource> frames = ReaderFrameSource::display());
  ~ReaderContinuousAutoScrollSurface() override;

  void update(ReaderContinuousAutoScrollValues values);

  // Moves the strip by hand; false before a session has rows.
  bool scrollBy(double points);

  double offset() const { return motion.offset(); }
  std::int64_t visibleRow() const { return motion.visibleRow(); }
  bool isTicking() const { return ticks != nullptr; }
  // Block indices with rows built now.
  std::vector<std::int64_t> builtBlocks() const;
  // How many times blocks were built (a block again after a new revision counts again).
  std::int64_t blockBuilds() const { return buildCount; }

protected:
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void on_map() override;
  void on_unmap() override;

private:
  void apply(ReaderContinuousAutoScrollValues next, bool resetting);
  void dropBlocks();
  void ensureBlocks();
  void updateTicks();
  void onFrame(double time);
  void deliver(const ReaderAutoScrollMotion::Events& events);

  std::shared_ptr<ReaderFrameSource> frames;
  ReaderContinuousAutoScrollValues values;
  bool hasSession = false;
  ReaderAutoScrollMotion motion;
  std::map<std::int64_t, std::unique_ptr<Gtk::Box>> blocks;
  std::unique_ptr<ReaderFrameSource::Ticks> ticks;
  std::int64_t buildCount = 0;
};

} // namespace reader
