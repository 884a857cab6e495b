/*
 * Draws a text reader's spreads from whole states handed to show, which keeps the last one in
 * shown and sorts reusable cells into three rows. placeRows gives the cells fixed places in the
 * stack; after that only the stack as a whole moves. applyAnimation works out that position from
 * the vertical offset and the running turn, so every change to either ends there. One tick
 * callback drives both movements and removes itself once neither is left.
 */
#include "reader/textreader/TextReaderPageArea.h"

#include <algorithm>
#include <cmath>

#include "runtime/GLibOwnership.h"

namespace reader {

namespace {

constexpr int spinnerSize = 32;

// Negative results become 0, because GTK reads a size request of -1 as no request: -0.6 would
// round to -1.
int pixels(double value) { return std::max(static_cast<int>(std::lround(value)), 0); }

} // namespace

TextReaderPageArea::TextReaderPageArea(TextReaderPageAreaInputs in) : inputs(std::move(in)) {
  set_name("reader.pageArea");
  set_hexpand(true);
  set_vexpand(true);
  // The screen around it has the keys: a stop here would be a second, unmarked one.
  set_focusable(false);

  clip.set_overflow(Gtk::Overflow::HIDDEN);
  clip.set_name("reader.spread");
  oldSpread.set_can_target(false);
  oldSpread.set_can_shrink(true);
  oldSpread.set_keep_aspect_ratio(false);
  oldSpread.set_visible(false);
  clip.place(oldSpread, {});
  clip.place(stack, {});
  put(clip, 0, 0);

  coverBackdrop.set_can_target(false);
  coverBackdrop.set_visible(false);
  // The colour is read from shown at draw time, so the function need not be set again for a new
  // state.
  coverBackdrop.set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cr, int, int) {
    const auto& colour = shown.pageColor;
    cr->set_source_rgba(colour.red, colour.green, colour.blue, 1);
    cr->paint();
  });
  // Put in before any cell, so it stays behind them: GTK draws children in the order they were
  // added.
  stack.put(coverBackdrop, 0, 0);

  gutterBox.set_name("reader.spreadGutter");
  gutterBox.set_visible(false);
  auto gutterClick = Gtk::GestureClick::create();
  gutterClick->signal_released().connect([this](int presses, double, double) {
    // The second release of a double click arrives with presses at 2, so a double click acts once.
    if (presses == 1 && inputs.gutterTapped) inputs.gutterTapped();
  });
  gutterBox.add_controller(gutterClick);
  stack.put(gutterBox, 0, 0);

  spinner.set_size_request(spinnerSize, spinnerSize);
  spinner.set_visible(false);
  put(spinner, 0, 0);
}

// The tick callback captures this and goes first. Cells leave the stack while it still exists. The
// surfaces are raw pointers that get dereferenced, so they must still be alive here or have been
// taken out through their setters.
TextReaderPageArea::~TextReaderPageArea() {
  if (tickID) remove_tick_callback(tickID);
  clip.removeChild(oldSpread);
  clip.removeChild(stack);
  for (auto& [id, cell] : cells) stack.remove(*cell);
  if (curlSurface && curlSurface->get_parent() == this) remove(*curlSurface);
  if (autoScrollSurface && autoScrollSurface->get_parent() == this) remove(*autoScrollSurface);
}

// n pages and n - 1 gaps: two pages of 400 with a gap of 20 give 820. A spread count below 1
// counts as one page, a negative gap as none.
double TextReaderPageArea::spreadWidth() const {
  const auto& g = shown.geometry;
  const auto n = static_cast<double>(std::max<std::int64_t>(g.spreadCount, 1));
  return g.viewport.width * n + std::max(g.gap, 0.0) * std::max(n - 1, 0.0);
}

void TextReaderPageArea::show(const TextReaderPageAreaState& state) {
  // The first state has nothing to turn from, so it never animates.
  const bool turned = hasShown && state.turnToken != shown.turnToken;
  const bool animates = turned && state.transition != ReaderPageTransition::none && state.ready && shown.ready &&
                        state.geometry == shown.geometry && !state.curlActive && get_mapped();
  // A running turn ends before shown is replaced, as finishTurn still places things by the old
  // geometry. A state with the same token and geometry leaves the turn running.
  if (turned || !(state.geometry == shown.geometry)) finishTurn();
  if (animates) {
    // The old spread as it looks now: the new one moves over or past it.
    const auto live = runtime::GObjectRef<GdkPaintable>::adopt(gtk_widget_paintable_new(GTK_WIDGET(clip.gobj())));
    // The widget's paintable follows the clip live; its current image is a fixed picture that
    // keeps the old pages after the cells below change.
    const auto still = runtime::GObjectRef<GdkPaintable>::adopt(gdk_paintable_get_current_image(live.get()));
    gtk_picture_set_paintable(oldSpread.gobj(), still.get());
  }
  shown = state;
  hasShown = true;

  const auto& g = state.geometry;
  const double width = spreadWidth();
  const double height = g.viewport.height;
  clip.setSize(pixels(width), pixels(height));
  move(clip, g.contentOrigin.x, g.contentOrigin.y);
  stack.set_size_request(pixels(width), pixels(3 * height));
  coverBackdrop.set_size_request(pixels(width), pixels(height));
  // One height down is the current spread's row, so the backdrop travels with that spread when the
  // stack moves.
  stack.move(coverBackdrop, 0, height);

  // Ready pages with an empty current spread still count as waiting.
  const bool waiting = !state.ready || state.current.empty();
  spinner.set_visible(waiting);
  spinner.set_spinning(waiting);
  if (waiting)
    move(spinner, g.contentOrigin.x + width / 2 - spinnerSize / 2.0,
         g.contentOrigin.y + height / 2 - spinnerSize / 2.0);

  // The strip wins over the curl surface when both are asked for, but gives way while waiting. The
  // clip shows only when neither surface does.
  const bool scrollShown = state.autoScrollShown && autoScrollSurface && !waiting;
  const bool curlShown = state.curlActive && curlSurface && !scrollShown;
  clip.set_visible(!curlShown && !scrollShown);
  if (curlSurface) curlSurface->set_visible(curlShown);
  if (autoScrollSurface) {
    autoScrollSurface->set_visible(scrollShown);
    if (scrollShown) move(*autoScrollSurface, g.contentOrigin.x, g.contentOrigin.y);
  }

  // All cells start as unused and fillRow takes back the ones it needs. The rows hold plain
  // pointers into these cells, so they are emptied before any cell can be destroyed.
  std::multimap<std::string, std::unique_ptr<ReaderPageCell>> unused = std::move(cells);
  cells.clear();
  for (auto& row : rows) row.cells.clear();
  if (state.ready) {
    // The current spread picks first: if a page also appears in a neighbour row but has one old
    // cell, the visible one gets it.
    fillRow(1, state.current, unused);
    fillRow(0, state.previous, unused);
    fillRow(2, state.next, unused);
  }
  // Cells no row claimed leave the stack before clear destroys them. When the state is not ready,
  // that is all of them.
  for (auto& [id, cell] : unused) stack.remove(*cell);
  unused.clear();

  shownIDs.clear();
  for (auto* cell : rows[1].cells) shownIDs.push_back(cell->pageID());

  const bool hasGutter = state.ready && g.spreadCount >= 2 && g.gap > 0;
  gutterBox.set_visible(hasGutter);
  gutterBox.set_can_target(state.gutterTakesTaps);
  if (hasGutter) {
    gutterBox.set_size_request(pixels(g.gap), pixels(height));
    // Between the first and second page of the middle row: with pages of 400 and a gap of 20 it
    // covers x 400 to 420, in either reading direction.
    stack.move(gutterBox, g.viewport.width, height);
  }

  if (animates) {
    // A start of 0 means not started; the first tick puts in its frame time, so time spent before
    // that frame is not counted.
    animation = Animation{state.transition, state.turnForward, state.rightToLeft, 0, 0};
    oldSpread.set_visible(true);
    coverBackdrop.set_visible(state.transition == ReaderPageTransition::cover);
    if (!tickID) tickID = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return tick(clock); });
  }
  // Also applies the animation at progress 0, so the new spread begins at its starting place and
  // not at rest.
  placeRows();
}

// Fills a row with at most one spread of pages and ignores the rest. A reused cell is erased from
// unused, so a page listed twice gets two cells.
void TextReaderPageArea::fillRow(int index, const std::vector<ReaderPageSlice>& pages,
                                 std::multimap<std::string, std::unique_ptr<ReaderPageCell>>& unused) {
  const auto& g = shown.geometry;
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(g.spreadCount, 1));
  for (std::size_t i = 0; i < pages.size() && i < n; ++i) {
    const auto& page = pages[i];
    const auto id = page.id();
    std::unique_ptr<ReaderPageCell> cell;
    if (auto found = unused.find(id); found != unused.end()) {
      cell = std::move(found->second);
      unused.erase(found);
    } else {
      cell = std::make_unique<ReaderPageCell>(inputs.cell);
      stack.put(*cell, 0, 0);
    }
    cell->set_name("reader.page." + std::to_string(i));
    cell->setSlot(static_cast<std::int64_t>(i));
    cell->show(page, shown.style, g.viewport);
    if (inputs.highlights) cell->setHighlights(inputs.highlights(page));
    // Only the current spread speaks to assistive technology.
    cell->set_visible(true);
    rows[index].cells.push_back(cell.get());
    // Moving the unique_ptr leaves the cell at its address, so the pointer just stored in the row
    // stays valid.
    cells.emplace(id, std::move(cell));
  }
}

void TextReaderPageArea::placeRows() {
  const auto& g = shown.geometry;
  const double height = g.viewport.height;
  const double step = g.viewport.width + std::max(g.gap, 0.0);
  for (int r = 0; r < 3; ++r) {
    for (std::size_t i = 0; i < rows[r].cells.size(); ++i) {
      // Left to right in reading order; a right-to-left screen mirrors the spread.
      const double x = shown.rightToLeft ? spreadWidth() - g.viewport.width - step * static_cast<double>(i)
                                         : step * static_cast<double>(i);
      stack.move(*rows[r].cells[i], x, height * r);
    }
  }
  applyAnimation();
}

// Setting an offset at once drops a running move, which would otherwise overwrite it on the next
// tick. An unmapped widget gets no frames, so it jumps too.
void TextReaderPageArea::setVerticalOffset(double offset, std::chrono::milliseconds duration) {
  if (duration.count() <= 0 || !get_mapped()) {
    offsetMove.reset();
    if (offset == verticalOffset) return;
    verticalOffset = offset;
    applyAnimation();
    return;
  }
  // Starts from the offset shown now, so replacing a move halfway causes no jump.
  offsetMove = OffsetMove{verticalOffset, offset, 0, duration};
  if (!tickID) tickID = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return tick(clock); });
}

void TextReaderPageArea::applyAnimation() {
  const double width = spreadWidth();
  const double height = shown.geometry.viewport.height;
  double x = 0;
  // At rest the middle row fills the clip. With a height of 600, y is -600; an offset of 100 makes
  // it -500 and uncovers the last 100 of the previous spread.
  double y = -height + verticalOffset;
  bool neighboursShown = true;
  if (animation) {
    const double sign = animation->forward ? 1 : -1;
    if (animation->transition == ReaderPageTransition::cover) {
      // From the trailing edge forward, the leading edge back.
      const double e = easeOut(animation->progress);
      const double side = animation->rightToLeft ? -sign : sign;
      // With a width of 800, a forward turn at e = 0.25 has the new spread at 600, or at -600
      // right to left.
      x = side * (1 - e) * width;
      oldSpread.set_opacity(1 - e);
      clip.place(oldSpread, {0, 0, width, height});
    } else {
      // Forward: the new spread rises from the bottom, the old one leaves at the top.
      const double e = easeInOut(animation->progress);
      // With a height of 600 and e = 0.25 forward, y is -150, so the new spread's top is at 450,
      // just where the old picture, moved to -150, ends.
      y += sign * (1 - e) * height;
      oldSpread.set_opacity(1);
      clip.place(oldSpread, {0, -sign * e * height, width, height});
    }
    neighboursShown = false;
  }
  // During a transition the old spread's picture stands in for the neighbours.
  for (int r = 0; r < 3; ++r)
    for (auto* cell : rows[r].cells) cell->set_child_visible(r == 1 || neighboursShown);
  clip.place(stack, {x, y, width, 3 * height});
}

// Frame times are in microseconds and durations in milliseconds, hence the factor 1000: 125000 of
// 250 ms is 0.5. Returning false removes the callback, and tickID must be 0 by then or no later
// movement would add a new one.
bool TextReaderPageArea::tick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (offsetMove) {
    if (offsetMove->start == 0) offsetMove->start = now;
    const double t =
        static_cast<double>(now - offsetMove->start) / (static_cast<double>(offsetMove->duration.count()) * 1000);
    verticalOffset = offsetMove->from + (offsetMove->to - offsetMove->from) * easeOut(t);
    if (t >= 1) offsetMove.reset();
    // With a turn running, the code below applies the new offset together with the turn's
    // progress.
    if (!animation) applyAnimation();
  }
  if (!animation) {
    if (offsetMove) return true;
    tickID = 0;
    return false;
  }
  if (animation->start == 0) animation->start = now;
  const auto duration = animation->transition == ReaderPageTransition::cover ? ReaderPageTransitionTiming::cover
                                                                             : ReaderPageTransitionTiming::vertical;
  animation->progress = static_cast<double>(now - animation->start) / (static_cast<double>(duration.count()) * 1000);
  if (animation->progress >= 1) {
    finishTurn();
    if (offsetMove) return true;
    tickID = 0;
    return false;
  }
  applyAnimation();
  return true;
}

// The animation is reset before applyAnimation, which then puts the stack at rest and shows the
// neighbours again. The tick callback is left alone and ends itself on its next frame.
void TextReaderPageArea::finishTurn() {
  if (!animation) return;
  animation.reset();
  oldSpread.set_visible(false);
  oldSpread.set_paintable(Glib::RefPtr<Gdk::Paintable>());
  coverBackdrop.set_visible(false);
  applyAnimation();
}

void TextReaderPageArea::refreshHighlights() {
  if (!inputs.highlights) return;
  // fillRow adds cells in page order, so cell i shows page i; a row can have fewer cells than
  // pages.
  const std::vector<ReaderPageSlice>* pages[3] = {&shown.previous, &shown.current, &shown.next};
  for (int r = 0; r < 3; ++r)
    for (std::size_t i = 0; i < rows[r].cells.size() && i < pages[r]->size(); ++i)
      rows[r].cells[i]->setHighlights(inputs.highlights((*pages[r])[i]));
}

void TextReaderPageArea::setCurlSurface(Gtk::Widget* surface) { replaceSurface(curlSurface, surface); }

void TextReaderPageArea::setAutoScrollSurface(Gtk::Widget* surface) { replaceSurface(autoScrollSurface, surface); }

void TextReaderPageArea::replaceSurface(Gtk::Widget*& slot, Gtk::Widget* surface) {
  if (surface == slot) return;
  if (slot && slot->get_parent() == this) remove(*slot);
  slot = surface;
  if (slot) {
    slot->set_visible(false);
    put(*slot, 0, 0);
  }
  // The state equals itself in token and geometry, so no turn starts; this only works out again
  // which surface is visible.
  if (hasShown) show(shown);
}

// In reading order, so right to left the first cell is the rightmost.
std::vector<ReaderPageCell*> TextReaderPageArea::currentCells() { return rows[1].cells; }

std::vector<Gtk::TextView*> TextReaderPageArea::pageViews() {
  std::vector<Gtk::TextView*> views;
  for (auto* cell : rows[1].cells) views.push_back(&cell->textView());
  return views;
}

} // namespace reader
