/*
 * Shows the text being read as a scrolling column of clickable rows under a cover and title
 * header, and keeps the spoken row marked and centred. New values go through applyValues, which
 * rebuilds the rows if the texts changed and then calls follow to refresh the header, the mark and
 * the scroll target. Only a contiguous run of rows exists as widgets, starting at firstRow; it
 * grows in idle time as the viewport nears either end. When rows are added above, an anchor row
 * corrects the scroll position after layout. A click on a row sends the controller to its text.
 */
#include "readaloud/views/ReaderTTSTextStage.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "readaloud/text/ReaderSpeechParagraph.h"
#include "readaloud/views/ReaderTTSRowText.h"

#include <cmath>

namespace readaloud {

namespace {

constexpr int headerBottomPadding = 12;
constexpr int headerTrailingPadding = 48;
constexpr double microsecondsPerSecond = 1e6;

bool animationsEnabled() {
  // Without a settings object, animations count as enabled.
  auto settings = Gtk::Settings::get_default();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

} // namespace

// The cover is built from values, not from the moved-from initial, so values must be declared
// before cover.
ReaderTTSTextStage::ReaderTTSTextStage(ReaderSpeechController& speech, ReaderTTSStageValues initial)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), controller(speech), values(std::move(initial)),
      cover(values.title, values.coverIndex, true) {
  set_name("reader.tts.textStage");
  set_hexpand(true);
  set_vexpand(true);
  topSpacer.set_can_target(false);
  append(topSpacer);
  scroller.set_name("reader.tts.textViewport");
  // Scrolls by wheel, touch and keys with no indicator over the text.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::EXTERNAL);
  scroller.set_vexpand(true);
  scroller.set_overflow(Gtk::Overflow::HIDDEN);
  append(scroller);

  content.set_margin_bottom(contentBottomPadding);
  header.set_margin_bottom(headerBottomPadding);
  headerLines.set_margin_end(headerTrailingPadding);
  headerLines.set_valign(Gtk::Align::CENTER);
  headerLines.set_hexpand(true);
  chapterLabel.add_css_class("tts-chapter-line");
  chapterLabel.set_xalign(0);
  chapterLabel.set_wrap(true);
  chapterLabel.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  chapterLabel.set_lines(2);
  chapterLabel.set_ellipsize(Pango::EllipsizeMode::END);
  titleLine.add_css_class("tts-title-line");
  titleLine.set_xalign(0);
  titleLine.set_single_line_mode(true);
  titleLine.set_ellipsize(Pango::EllipsizeMode::END);
  headerLines.append(chapterLabel);
  headerLines.append(titleLine);
  content.append(header);
  scroller.set_child(content);
  // The horizontal adjustment reports a change when the viewport gets a new width, which is when
  // the side padding may have to switch.
  scroller.get_hadjustment()->signal_changed().connect([this] { followWidth(); });
  // Both adjustment signals can fire many times before the main loop is idle; the pending check
  // folds them into one run.
  const auto rowsNeeded = [this] {
    if (!pendingRows.isActive() && !rows.empty())
      pendingRows = runtime::runWhenIdle([this] { makeRowsNearViewport(); });
  };
  scroller.get_vadjustment()->signal_changed().connect(rowsNeeded);
  scroller.get_vadjustment()->signal_value_changed().connect(rowsNeeded);
  // Rows made above have their place once the window's layout ran: the shown ones go back in the same frame.
  signal_map().connect([this] {
    // The frame clock belongs to the window, so the connection is made on each map and dropped on
    // unmap. Passing true runs the handler after the ordinary layout handlers, when the bounds are
    // those of the current frame.
    laidOut = get_frame_clock()->signal_layout().connect([this] { keepAnchorInPlace(); }, true);
    if (jumpWhenMapped) scrollToTarget(true);
  });
  signal_unmap().connect([this] { laidOut.reset(); });
  content.set_margin_start(static_cast<int>(ReaderTTSStageLayout::narrowHorizontalPadding));
  content.set_margin_end(static_cast<int>(ReaderTTSStageLayout::narrowHorizontalPadding));

  cover.set_name("reader.tts.cover");
  cover.set_size_request(coverWidth, coverHeight);
  cover.set_valign(Gtk::Align::CENTER);
  header.append(cover);
  header.append(headerLines);

  // Runs last, because it fills the header and inserts rows after it.
  applyValues(true);
}

ReaderTTSTextStage::~ReaderTTSTextStage() {
  // The layout handler and the tick callback both capture this, so they go before the members they
  // use.
  laidOut.reset();
  if (scrollTick) remove_tick_callback(scrollTick);
}

void ReaderTTSTextStage::update(ReaderTTSStageValues next) {
  // Has to be compared before the move, which overwrites the old values.
  const bool textsChanged = next.chunks != values.chunks || next.layout != values.layout;
  values = std::move(next);
  applyValues(textsChanged);
}

void ReaderTTSTextStage::applyValues(bool textsChanged) {
  cover.set(values.title, values.coverIndex);
  cover.setImageFile(values.coverImage);
  topSpacer.set_size_request(-1, static_cast<int>(std::max(values.insets.top, 0.0)) + closeBand);
  set_margin_bottom(static_cast<int>(values.insets.bottom) + controlsReserve);
  if (textsChanged || rows.empty()) {
    rowsChunk = -1;
    rebuildRows();
  }
  // Comes after the rebuild, since it marks and scrolls to rows of the new texts.
  follow();
}

ReaderTTSStagePosition ReaderTTSTextStage::position() const {
  // An idle controller still holds the last session's place (or none): the pages' chunk is the one to show.
  if (!controller.isActive()) return {false, values.shownChunkIndex, 0};
  return {true, controller.currentChunkIndex(), controller.characterOffset()};
}

void ReaderTTSTextStage::rebuildRows() {
  const int chunkCount = static_cast<int>(values.chunks.size());
  const int shownChunk = ReaderTTSStageLayout::displayChunkIndex(position().currentChunkIndex, chunkCount);
  rowsChunk = shownChunk;
  if (values.layout == TalvoReaderTTSTextLayout::currentChunk) {
    std::vector<std::string> paragraphs;
    if (chunkCount > 0)
      for (auto& paragraph : ReaderSpeechParagraph::paragraphs(values.chunks[static_cast<std::size_t>(shownChunk)]))
        paragraphs.push_back(std::move(paragraph.text));
    // The same paragraphs keep their buttons, so the scroll position and the mark survive an
    // update that changes nothing visible.
    if (paragraphs == paragraphTexts && !rows.empty()) return;
    paragraphTexts = std::move(paragraphs);
  } else {
    paragraphTexts.clear();
  }
  // Reads paragraphTexts through rowCount and rowText, so the texts must be in place by now.
  restartRowsAround(static_cast<std::size_t>(focusRow()));
}

std::size_t ReaderTTSTextStage::rowCount() const {
  return values.layout == TalvoReaderTTSTextLayout::continuous ? values.chunks.size() : paragraphTexts.size();
}

// The view points into values or paragraphTexts and is good only until they change;
// ReaderTTSRowText copies it into its own string.
std::string_view ReaderTTSTextStage::rowText(std::size_t index) const {
  if (values.layout == TalvoReaderTTSTextLayout::continuous) return values.chunks[index];
  return paragraphTexts[index];
}

int ReaderTTSTextStage::focusRow() const {
  const auto now = position();
  if (values.layout == TalvoReaderTTSTextLayout::continuous)
    return ReaderTTSStageLayout::displayChunkIndex(now.currentChunkIndex, static_cast<int>(values.chunks.size()));
  // With no marked paragraph the rows are built from the first one.
  return std::max(ReaderTTSStageLayout::currentParagraphIndex(now, values.chunks), 0);
}

void ReaderTTSTextStage::restartRowsAround(std::size_t focus) {
  // The waiting idle run and the anchor refer to the old rows, so both are dropped before those
  // rows are removed.
  pendingRows = {};
  anchor = nullptr;
  for (auto& row : rows) content.remove(*row);
  rows.clear();
  marked = -1;
  if (rowCount() == 0) {
    firstRow = 0;
    return;
  }
  focus = std::min(focus, rowCount() - 1);
  // The inner min keeps the unsigned subtraction from wrapping: a focus of 3 with more than 3 rows
  // wanted before it starts at 0.
  firstRow = focus - std::min(focus, rowsBeforeFocus);
  extendRows(firstRow, std::min(rowCount(), firstRow + firstRows));
  // A long page costs its first rows before the first frame; the rest come between frames.
  pendingRows = runtime::runWhenIdle([this] { makeRowsNearViewport(); });
}

// The stage's rows list owns the button and content only parents it, so both must get it at the
// same end. For a row above, the caller has already lowered firstRow to this index.
Gtk::Button* ReaderTTSTextStage::makeRow(std::size_t index, bool above) {
  const bool web = values.layout == TalvoReaderTTSTextLayout::continuous;
  auto row = std::make_unique<Gtk::Button>();
  row->set_child(*Gtk::make_managed<ReaderTTSRowText>(rowText(index)));
  row->add_css_class("tts-row");
  row->set_name((web ? "reader.tts.webParagraph." : "reader.tts.paragraph.") + std::to_string(index));
  setAccessibleDescription(*row, AppLanguage::localized("reader.tts.startParagraph"));
  // The handler keeps the index in the whole text, not the place in rows, which shifts when rows
  // are added above.
  row->signal_clicked().connect([this, index = static_cast<int>(index)] { startRow(index); });
  auto* made = row.get();
  if (!above) {
    content.append(*made);
    rows.push_back(std::move(row));
  } else {
    content.insert_child_after(*made, header);
    rows.push_front(std::move(row));
  }
  return made;
}

// Grows the run to cover start up to end and never shrinks it. Rows are added one by one next to
// the existing ones, so the run stays without gaps.
void ReaderTTSTextStage::extendRows(std::size_t start, std::size_t end) {
  end = std::min(end, rowCount());
  if (rows.empty()) {
    firstRow = start;
    if (start < end) makeRow(start, false);
  }
  while (firstRow + rows.size() < end) makeRow(firstRow + rows.size(), false);
  if (start >= firstRow) return;
  // The rows above move what is shown down: the first row made keeps its place on screen.
  graphene_rect_t bounds;
  // An anchor still waiting is kept, because its top was measured before the earlier rows went in
  // above it. A row of no height has not been laid out and cannot serve as one.
  if (!anchor && gtk_widget_compute_bounds(GTK_WIDGET(rows.front()->gobj()), GTK_WIDGET(content.gobj()), &bounds) &&
      bounds.size.height > 0) {
    anchor = rows.front().get();
    anchorTop = bounds.origin.y;
  }
  while (firstRow > start) makeRow(--firstRow, true);
}

// Runs after each layout while the stage is mapped. An anchor that was at 80 and is now at 200
// moved by 120, so a scroll value of 300 becomes 420 and the same text stays in view. If it has
// not moved yet, the anchor waits for a later layout.
void ReaderTTSTextStage::keepAnchorInPlace() {
  graphene_rect_t bounds;
  if (!anchor || !gtk_widget_compute_bounds(GTK_WIDGET(anchor->gobj()), GTK_WIDGET(content.gobj()), &bounds) ||
      bounds.size.height <= 0 || bounds.origin.y == anchorTop)
    return;
  auto adjustment = scroller.get_vadjustment();
  const double moved = bounds.origin.y - anchorTop;
  // With the anchor gone, makeRowsNearViewport may extend the rows again.
  anchor = nullptr;
  // A glide under way moves with the rows, or its next frame puts the view back above its row.
  scrollFrom += moved;
  scrollTo += moved;
  adjustment->set_value(adjustment->get_value() + moved);
}

void ReaderTTSTextStage::makeRowsNearViewport() {
  auto adjustment = scroller.get_vadjustment();
  const double page = adjustment->get_page_size();
  // Not laid out yet, or rows made above still wait for their place: the next change comes back here.
  if (page <= 0 || anchor || rows.empty()) return;
  const std::size_t end = firstRow + rows.size();
  // Extends one end per run, above first, when less than a page is left there. With a page of 600
  // and an upper of 2000, rows go in above below a value of 600 and underneath past 800. The new
  // rows change the adjustment, which schedules the next run until both ends have enough.
  if (adjustment->get_value() < page && firstRow > 0)
    extendRows(firstRow - std::min(firstRow, rowsPerIdle), end);
  else if (adjustment->get_value() + 2 * page > adjustment->get_upper() && end < rowCount())
    extendRows(firstRow, end + rowsPerIdle);
}

void ReaderTTSTextStage::refreshHeader() {
  const int shownChunk =
      ReaderTTSStageLayout::displayChunkIndex(position().currentChunkIndex, static_cast<int>(values.chunks.size()));
  auto chapter = ReaderTTSStageLayout::chapterTitle(shownChunk, values.chapters, values.title);
  if (chapter != shownChapter || chapterLabel.get_text().empty()) {
    shownChapter = chapter;
    chapterLabel.set_text(shownChapter);
  }
  titleLine.set_text(values.title);
  // Where no chapter applies the chapter line already shows the title, so the second line is
  // hidden rather than repeat it.
  titleLine.set_visible(shownChapter != values.title);
}

// Gives the button for an index, making it first if needed, or null outside the text. A near index
// extends the run up to it; one at least farRows past the end, or more than farRows before the
// start, starts a new run there instead of building everything between. That new run destroys the
// old buttons, so pointers from earlier calls must not be kept.
Gtk::Button* ReaderTTSTextStage::row(int index) {
  if (index < 0 || index >= static_cast<int>(rowCount())) return nullptr;
  const auto at = static_cast<std::size_t>(index);
  const std::size_t end = firstRow + rows.size();
  if (rows.empty() || at + farRows < firstRow || at >= end + farRows)
    restartRowsAround(at);
  else
    extendRows(std::min(at, firstRow), std::max(at + 1, end));
  return rows[at - firstRow].get();
}

void ReaderTTSTextStage::mark(int index) {
  if (index == marked) return;
  // The row marked before may have gone with the rows made far from here.
  if (marked >= 0 && static_cast<std::size_t>(marked) >= firstRow &&
      static_cast<std::size_t>(marked) < firstRow + rows.size()) {
    // The old row is unmarked before row() is called below, as that call may destroy it.
    auto& old = *rows[static_cast<std::size_t>(marked) - firstRow];
    old.remove_css_class("current");
    setAccessibleSelected(old, false);
  }
  // Set only after row() returns, because a restart inside it resets marked to -1. For an index of
  // -1 both calls give null and the mark is just cleared.
  marked = row(index) ? index : -1;
  if (auto* now = row(marked)) {
    now->add_css_class("current");
    setAccessibleSelected(*now, true);
  }
}

void ReaderTTSTextStage::follow() {
  const auto now = position();
  const int chunkCount = static_cast<int>(values.chunks.size());
  // Only the paragraph layout depends on the chunk; in the continuous one each chunk already has
  // its row. This must precede mark, whose index counts paragraphs of the new chunk.
  if (values.layout == TalvoReaderTTSTextLayout::currentChunk &&
      ReaderTTSStageLayout::displayChunkIndex(now.currentChunkIndex, chunkCount) != rowsChunk)
    rebuildRows();
  refreshHeader();
  if (values.layout == TalvoReaderTTSTextLayout::continuous)
    mark(now.isActive ? ReaderTTSStageLayout::displayChunkIndex(now.currentChunkIndex, chunkCount) : -1);
  else
    mark(ReaderTTSStageLayout::currentParagraphIndex(now, values.chunks));
  // Scrolls when the row to follow changes; on opening it is put in view at once, without the glide.
  const auto next = ReaderTTSStageLayout::scrollTarget(values.layout, now, values.chunks);
  const bool first = !followedOnce;
  followedOnce = true;
  // An unchanged target leaves the scroll alone, so a reader who scrolled away is not pulled back
  // on each update.
  if (next == target) return;
  target = next;
  if (target) scrollToTarget(first);
}

void ReaderTTSTextStage::startRow(int index) {
  if (values.layout == TalvoReaderTTSTextLayout::continuous) {
    // In the continuous layout a row's index is its chunk's index.
    controller.jumpToChunk(index);
    return;
  }
  if (rowsChunk < 0 || rowsChunk >= static_cast<int>(values.chunks.size())) return;
  // paragraphTexts holds only the strings, so the chunk is split again for the offsets. It is
  // rowsChunk, the chunk the rows were made from, whatever the controller reads now.
  const auto paragraphs = ReaderSpeechParagraph::paragraphs(values.chunks[static_cast<std::size_t>(rowsChunk)]);
  if (index < 0 || index >= static_cast<int>(paragraphs.size())) return;
  controller.seekToCharacterOffset(paragraphs[static_cast<std::size_t>(index)].range.location);
}

void ReaderTTSTextStage::scrollToTarget(bool jump) {
  if (!target) return;
  auto* shown = row(target->index);
  if (!shown) return;
  // Frames come only once shown: the stage's first map jumps there.
  jumpWhenMapped = !get_mapped();
  if (jumpWhenMapped) return;
  // Kept in a member, because the tick callback may be the one to carry out the scroll.
  jumps = jump || !animationsEnabled();
  auto adjustment = scroller.get_vadjustment();
  const auto centred = centredTargetValue();
  // A row made a moment ago has no place yet: try again on the next frame.
  if (!centred) {
    if (!scrollTick) {
      scrollStart = 0;
      scrollTick =
          add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return animateScroll(clock); });
    }
    return;
  }
  scrollFrom = adjustment->get_value();
  scrollTo = *centred;
  if (jumps) {
    adjustment->set_value(scrollTo);
    return;
  }
  // Zero makes the next frame start the glide afresh from the current position. A tick already
  // running picks this up, so there are never two at once.
  scrollStart = 0;
  if (!scrollTick)
    scrollTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return animateScroll(clock); });
}

// Bounds relative to content serve directly as scroll values, since content is the scrolled child
// and gets no top margin here. Empty means the row is missing or not laid out yet.
std::optional<double> ReaderTTSTextStage::centredTargetValue() {
  auto* shown = target ? row(target->index) : nullptr;
  graphene_rect_t bounds;
  if (!shown || !gtk_widget_compute_bounds(GTK_WIDGET(shown->gobj()), GTK_WIDGET(content.gobj()), &bounds) ||
      bounds.size.height <= 0)
    return std::nullopt;
  auto adjustment = scroller.get_vadjustment();
  return ReaderTTSStageLayout::centredScrollValue(bounds.origin.y, bounds.size.height, adjustment->get_page_size(),
                                                  adjustment->get_upper());
}

bool ReaderTTSTextStage::animateScroll(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  if (scrollStart == 0) {
    // The first frame learns where the row is, then the ease-out runs from there.
    const auto centred = centredTargetValue();
    // Returning true keeps the callback, so the wait goes on frame by frame until the row has a
    // height.
    if (!centred) return true;
    auto adjustment = scroller.get_vadjustment();
    scrollFrom = adjustment->get_value();
    scrollTo = *centred;
    if (jumps) {
      adjustment->set_value(scrollTo);
      // Returning false removes the callback; its id is cleared with it so that a later scroll
      // adds a new one and the destructor does not remove a dead one.
      scrollTick = 0;
      return false;
    }
    scrollStart = clock->get_frame_time();
  } else if (const auto centred = centredTargetValue()) {
    // Rows made above on the way move the row down: the glide ends where it is now.
    scrollTo = *centred;
  }
  const double t = std::min((clock->get_frame_time() - scrollStart) / microsecondsPerSecond / scrollSeconds, 1.0);
  // Cubic ease-out, fast at first: half way in time it is 1 - 0.125 = 0.875, so a glide from 100
  // to 500 is already at 450.
  const double eased = 1 - std::pow(1 - t, 3);
  scroller.get_vadjustment()->set_value(scrollFrom + (scrollTo - scrollFrom) * eased);
  if (t < 1) return true;
  scrollTick = 0;
  return false;
}

void ReaderTTSTextStage::followWidth() {
  // The viewport's width is the horizontal adjustment's page size, known once it is allocated.
  const double wanted = ReaderTTSStageLayout::horizontalPadding(scroller.get_hadjustment()->get_page_size());
  if (wanted == padding) return;
  // Stored at once, so further signals with the same padding return early. The idle call reads the
  // member when it runs and so applies the latest value.
  padding = wanted;
  // Margins change outside the allocation that reported the width.
  Glib::signal_idle().connect_once(sigc::track_obj(
                                       [this] {
                                         content.set_margin_start(static_cast<int>(padding));
                                         content.set_margin_end(static_cast<int>(padding));
                                       },
                                       *this),
                                   Glib::PRIORITY_HIGH_IDLE);
}

} // namespace readaloud
