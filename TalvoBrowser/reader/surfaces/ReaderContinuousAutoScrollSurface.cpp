/*
 * Shows the strip as child widgets, one for each block of rows, while a ReaderAutoScrollMotion
 * decides where it stands. Blocks live in a map by block index and are placed at their spot in the
 * whole strip; the snapshot shifts the drawing by the offset. New values set up the motion first,
 * then blocks are dropped or built, the clock is adjusted and events go out last. Frames and wheel
 * steps share one path: move, redraw if the offset changed, refresh the blocks if the top row
 * changed, then deliver.
 */
#include "reader/surfaces/ReaderContinuousAutoScrollSurface.h"

#include <algorithm>
#include <cmath>

namespace reader {

namespace {

std::vector<std::string> rowIDs(const std::vector<ReaderAutoScrollItem>& items) {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const auto& item : items) ids.push_back(item.id());
  return ids;
}

// A block that owns its rows: each row leaves the box before it goes, so
// rows that own widgets of their own let go of them in order.
class RowBlock : public Gtk::Box {
public:
  RowBlock() : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {}
  // Runs before the vector and the base box are destroyed, so both the rows and their parent are
  // still alive here.
  ~RowBlock() override {
    for (auto& row : rows) remove(*row);
  }
  void add(std::unique_ptr<Gtk::Widget> row) {
    append(*row);
    rows.push_back(std::move(row));
  }

private:
  std::vector<std::unique_ptr<Gtk::Widget>> rows;
};

} // namespace

ReaderContinuousAutoScrollSurface::ReaderContinuousAutoScrollSurface(std::shared_ptr<ReaderFrameSource> source)
    : frames(std::move(source)) {
  set_name("reader.autoPage.scrollSurface");
  set_overflow(Gtk::Overflow::HIDDEN);
  set_hexpand(true);
  set_vexpand(true);
}

ReaderContinuousAutoScrollSurface::~ReaderContinuousAutoScrollSurface() {
  // The frame callback holds this, so it goes before the blocks it would touch.
  ticks.reset();
  // GTK expects children attached with set_parent to be unparented by their parent before it is
  // finalized.
  for (auto& [index, block] : blocks) block->unparent();
}

std::vector<std::int64_t> ReaderContinuousAutoScrollSurface::builtBlocks() const {
  std::vector<std::int64_t> built;
  for (const auto& [index, block] : blocks) built.push_back(index);
  return built;
}

void ReaderContinuousAutoScrollSurface::update(ReaderContinuousAutoScrollValues next) {
  // The hasSession test makes the first update start a session even when its ID equals the default
  // 0.
  const bool newSession = !hasSession || next.sessionID != values.sessionID;
  apply(std::move(next), newSession);
}

void ReaderContinuousAutoScrollSurface::apply(ReaderContinuousAutoScrollValues next, bool resetting) {
  // The old IDs have to be taken before values is overwritten further down.
  const auto previousIDs = rowIDs(values.items);
  const auto nextIDs = rowIDs(next.items);
  // Going from 8 rows to 12 keeps block 0 and builds block 1. Going from 10 to 12 drops the
  // blocks, because block 1 was built with two rows and would lack the new ones.
  const auto previousCount = static_cast<std::int64_t>(previousIDs.size());
  // Whole blocks appended: the blocks drawn so far stay as they are.
  const bool append = previousCount > 0 && nextIDs.size() > previousIDs.size() &&
                      std::equal(previousIDs.begin(), previousIDs.end(), nextIDs.begin()) &&
                      previousCount % autoScrollBlockRows == 0;
  const bool sameRows = previousIDs == nextIDs;
  const bool sameRevision = values.renderRevision == next.renderRevision;
  // Heights below 1 are drawn as 1, so a change among them is no change.
  const bool heightChanged = std::max(next.viewportHeight, 1.0) != std::max(values.viewportHeight, 1.0);
  values = std::move(next);
  motion.setPointsPerSecond(std::isnan(values.pointsPerSecond) ? 0 : values.pointsPerSecond);
  motion.setRowHeight(values.viewportHeight);
  motion.setRowCount(static_cast<std::int64_t>(values.items.size()));

  ReaderAutoScrollMotion::Events events;
  if (resetting) {
    hasSession = true;
    dropBlocks();
    events = motion.startSession(frames->now(*this));
  } else if (!append && !(sameRows && sameRevision && !heightChanged)) {
    // Rows or their look changed: draw them again where the strip stands.
    dropBlocks();
  }
  ensureBlocks();
  updateTicks();
  queue_draw();
  // Delivered last, so a callback that calls update finds the blocks and the clock already in step
  // with the present values.
  deliver(events);
}

void ReaderContinuousAutoScrollSurface::dropBlocks() {
  for (auto& [index, block] : blocks) block->unparent();
  blocks.clear();
}

void ReaderContinuousAutoScrollSurface::ensureBlocks() {
  const auto rows = static_cast<std::int64_t>(values.items.size());
  // With row 17 on top this is block 2: blocks 0 and 1 are let go, and 2 to 4 are wanted.
  // Scrolling back by hand builds the earlier ones again.
  const auto visibleBlock = motion.visibleRow() / autoScrollBlockRows;
  // Blocks scrolled past are let go.
  for (auto it = blocks.begin(); it != blocks.end();) {
    if (it->first < visibleBlock || it->first >= autoScrollBlockCount(rows)) {
      it->second->unparent();
      it = blocks.erase(it);
    } else {
      ++it;
    }
  }
  if (!values.render) return;
  // With no rows this is -1 and the loop does not run; with 20 rows the last block is 2, however
  // many should be ahead.
  const auto lastBlock = std::min(visibleBlock + blocksAhead, autoScrollBlockCount(rows) - 1);
  bool built = false;
  for (auto index = visibleBlock; index <= lastBlock; ++index) {
    if (blocks.contains(index)) continue;
    auto box = std::make_unique<RowBlock>();
    // Pointer input passes the rows by and reaches the surface instead.
    box->set_can_target(false);
    const auto first = index * autoScrollBlockRows;
    const auto end = std::min(first + autoScrollBlockRows, rows);
    for (auto row = first; row < end; ++row) {
      auto view = values.render(values.items[static_cast<std::size_t>(row)].spread);
      // An empty box keeps the row's height, so the rows after it stay where the motion expects
      // them.
      if (!view) view = std::make_unique<Gtk::Box>();
      view->set_size_request(-1, static_cast<int>(std::max(values.viewportHeight, 1.0)));
      box->add(std::move(view));
    }
    box->set_parent(*this);
    blocks.emplace(index, std::move(box));
    ++buildCount;
    built = true;
  }
  // The surface's own size does not depend on its blocks, so placing the children again is enough.
  if (built) queue_allocate();
}

void ReaderContinuousAutoScrollSurface::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                                      int& minimumBaseline, int& naturalBaseline) const {
  // Asks for no space, so the tall blocks cannot stretch the window; the expand flags let the
  // surface take what its parent has.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void ReaderContinuousAutoScrollSurface::size_allocate_vfunc(int width, int, int) {
  // Blocks sit at their place in the whole strip; frames only move the drawing.
  const double rowHeight = std::max(values.viewportHeight, 1.0);
  for (auto& [index, block] : blocks) {
    const auto first = index * autoScrollBlockRows;
    const auto rows =
        std::min<std::int64_t>(autoScrollBlockRows, static_cast<std::int64_t>(values.items.size()) - first);
    // Rounded after multiplying, so a fractional row height does not add up to a drift. With rows
    // 800 high, block 2 starts at 12800, and out of 20 rows it holds 4, making it 3200 tall.
    const int y = static_cast<int>(std::lround(static_cast<double>(first) * rowHeight));
    block->size_allocate(Gtk::Allocation(0, y, std::max(width, 1), static_cast<int>(std::lround(rowHeight * rows))),
                         -1);
  }
}

void ReaderContinuousAutoScrollSurface::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  // The saved state keeps the shift to the blocks; without the restore it would carry over to
  // later drawing.
  gtk_snapshot_save(snapshot->gobj());
  {
    const graphene_point_t by_ = GRAPHENE_POINT_INIT(0, static_cast<float>(-motion.offset()));
    gtk_snapshot_translate(snapshot->gobj(), &by_);
  }
  for (auto& [index, block] : blocks) snapshot_child(*block, snapshot);
  gtk_snapshot_restore(snapshot->gobj());
}

void ReaderContinuousAutoScrollSurface::on_map() {
  Gtk::Widget::on_map();
  updateTicks();
}

void ReaderContinuousAutoScrollSurface::on_unmap() {
  ticks.reset();
  // Forgets the last frame time, so the time spent hidden does not move the strip; the offset
  // stays.
  motion.pause();
  Gtk::Widget::on_unmap();
}

void ReaderContinuousAutoScrollSurface::updateTicks() {
  const bool wanted = get_mapped() && motion.wantsFrames();
  // The ticks pointer itself tells whether the clock runs, so a running one is kept when new
  // values arrive.
  if (wanted == (ticks != nullptr)) return;
  if (wanted) {
    ticks = frames->start(*this, [this](double time) { onFrame(time); });
  } else {
    ticks.reset();
    motion.pause();
  }
}

void ReaderContinuousAutoScrollSurface::onFrame(double time) {
  const double before = motion.offset();
  auto events = motion.frame(time, get_height());
  // Frames during the start delay or at the end of the strip leave the offset alone and cost no
  // redraw.
  if (motion.offset() != before) queue_draw();
  // The blocks wanted depend on the top row, so frames within one row need no look at them.
  if (events.shownRow) ensureBlocks();
  deliver(events);
}

// Returns true even when the strip is at its end and cannot move. Works with the clock stopped
// too, so it queues its own redraw.
bool ReaderContinuousAutoScrollSurface::scrollBy(double points) {
  if (!hasSession || values.items.empty()) return false;
  const double before = motion.offset();
  auto events = motion.scrollBy(points);
  if (motion.offset() != before) queue_draw();
  if (events.shownRow) ensureBlocks();
  deliver(events);
  return true;
}

void ReaderContinuousAutoScrollSurface::deliver(const ReaderAutoScrollMotion::Events& events) {
  // Copies: a callback may hand the strip new values at once.
  auto didShow = values.didShowItem;
  auto more = values.requestMore;
  auto end = values.reachedEnd;
  // The row is reported before the request and the end. If this callback brings new values, the
  // other two still go to the callbacks copied above.
  if (events.shownRow && didShow) didShow(*events.shownRow);
  if (events.requestMore && more) more();
  if (events.reachedEnd && end) end();
}

} // namespace reader
