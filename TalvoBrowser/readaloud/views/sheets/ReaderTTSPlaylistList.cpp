/*
 * Shows a long chapter list through a small pool of reused row buttons inside a scrolled window.
 * apply() stores the data and queues a layout; the allocation pass then works out which rows the
 * scroll position uncovers and binds pool buttons to them. Scrolling only queues another
 * allocation, so the same path serves both. Centring runs beside this on a timer: a pending row
 * waits until the viewport is mapped and has a height, and is then scrolled to once.
 */
#include "readaloud/views/sheets/ReaderTTSPlaylistList.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/style/Accessibility.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistLayout.h"
#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

namespace {

constexpr int rowHeight = ReaderTTSPlaylistMetrics::rowHeight;
// Reserved even while the mark is empty, so titles start at the same x in every row.
constexpr int indicatorWidth = 28;
// Two black vertical rectangles mark the current chapter.
constexpr const char* currentMark = "\u25AE\u25AE";

// A reusable button, not tied to one chapter. `row` says which chapter it shows now and is empty
// while the widget is spare.
struct RowWidget {
  Gtk::Button button;
  Gtk::Box line{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Label indicator, title;
  std::optional<std::size_t> row;

  RowWidget() {
    button.add_css_class("reader-tts-plain");
    button.add_css_class("reader-tts-chapter");
    indicator.add_css_class("reader-tts-chapter-indicator");
    indicator.set_size_request(indicatorWidth, -1);
    title.set_ellipsize(Pango::EllipsizeMode::END);
    title.set_single_line_mode(true);
    title.set_xalign(0);
    title.set_hexpand(true);
    line.append(indicator);
    line.append(title);
    button.set_child(line);
  }

  // Runs for each visible row at every allocation, scroll steps included, so the title and the
  // name are compared first and left alone when they already match.
  void configure(const reader::ReaderNavigationChapter& chapter, bool isCurrent) {
    if (title.get_text().raw() != chapter.title) {
      title.set_text(chapter.title);
      setAccessibleLabel(button, chapter.title);
    }
    indicator.set_text(isCurrent ? currentMark : "");
    const auto name = "reader.tts.playlist.chapter." + std::to_string(chapter.chunkIndex);
    if (button.get_name().raw() != name) button.set_name(name);
    markReaderTTSSelected(button, isCurrent, "current");
  }
};

} // namespace

// The rows' full height scrolls in a viewport; only the visible ones exist.
class ReaderTTSPlaylistList::Rows : public Gtk::Widget {
public:
  std::vector<reader::ReaderNavigationChapter> chapters;
  // Empty until the first apply(), which is how that first call counts as a change.
  std::optional<std::int64_t> currentID;
  std::function<void(std::int64_t)> select;
  Glib::RefPtr<Gtk::Adjustment> adjustment;

  Rows() { add_css_class("reader-tts-playlist-rows"); }
  // Children attached with set_parent must be unparented by hand before their parent goes away;
  // GTK does not do it for a custom widget.
  ~Rows() override {
    for (auto& widget : pool) widget->button.unparent();
  }

  // Both tests are needed: a spare button stays in the pool, and a button that has scrolled on
  // belongs to another row.
  Gtk::Button* visibleRow(std::size_t row) {
    for (auto& widget : pool)
      if (widget->row == row && widget->button.get_child_visible()) return &widget->button;
    return nullptr;
  }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

  void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    // The height covers all chapters, built or not, so the scroll range is right: 1000 chapters
    // ask for 54000 px. The width asks for nothing and takes what the list is given.
    minimum = natural = orientation == Gtk::Orientation::VERTICAL ? static_cast<int>(chapters.size()) * rowHeight : 0;
    minimumBaseline = naturalBaseline = -1;
  }

  void size_allocate_vfunc(int width, int height, int) override {
    const double top = adjustment ? adjustment->get_value() : 0;
    const double page = adjustment && adjustment->get_page_size() > 0 ? adjustment->get_page_size() : height;
    const auto count = static_cast<std::ptrdiff_t>(chapters.size());
    // Rows from first up to but not including last touch the visible strip. With top 100 and page
    // 300, floor(1.85) is 1 and ceil(7.4) is 8, so rows 1 to 7 are bound. The clamps keep a scroll
    // value left over from a longer list inside the chapters.
    const auto first = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(top / rowHeight)), 0, count);
    const auto last =
        std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::ceil((top + page) / rowHeight)), first, count);
    while (static_cast<std::ptrdiff_t>(pool.size()) < last - first) addPoolRow();
    // Pool entry i takes row first + i, so one button shows different chapters as the list
    // scrolls. Entries past the last visible row are hidden and kept for later.
    for (std::size_t i = 0; i < pool.size(); ++i) {
      auto& widget = *pool[i];
      const auto row = first + static_cast<std::ptrdiff_t>(i);
      if (row >= last) {
        widget.row.reset();
        widget.button.set_child_visible(false);
        continue;
      }
      const auto& chapter = chapters[static_cast<std::size_t>(row)];
      widget.row = static_cast<std::size_t>(row);
      widget.configure(chapter, currentID && *currentID == chapter.chunkIndex);
      widget.button.set_child_visible(true);
      // The position is in the full content's coordinates; the viewport does the shifting.
      widget.button.size_allocate(Gtk::Allocation(0, static_cast<int>(row) * rowHeight, width, rowHeight), -1);
    }
  }

private:
  void addPoolRow() {
    auto widget = std::make_unique<RowWidget>();
    widget->button.set_parent(*this);
    // The row is looked up at click time because the button is rebound while scrolling. The raw
    // pointer stays valid when the pool grows, since the vector moves the owners and not the
    // widgets.
    widget->button.signal_clicked().connect([this, raw = widget.get()] {
      // The chapter's first chunk, never the row number.
      if (!raw->row || *raw->row >= chapters.size() || !select) return;
      // The callback may lead back to apply(), which replaces `select`; the copy keeps the running
      // function alive.
      auto chosen = select;
      chosen(chapters[*raw->row].chunkIndex);
    });
    pool.push_back(std::move(widget));
  }

  // Grows to the largest number of rows visible at once and never shrinks.
  std::vector<std::unique_ptr<RowWidget>> pool;
};

ReaderTTSPlaylistList::ReaderTTSPlaylistList() : rows(std::make_unique<Rows>()) {
  installReaderTTSSheetStyle();
  set_name("reader.tts.playlist.list");
  // Scrolls by wheel, touch and keys, with no indicator beside the rows.
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::EXTERNAL);
  set_child(*rows);
  // GTK wraps a child that cannot scroll itself in a viewport. Its scroll-to-focus is turned off
  // so that focusing a row button does not move the list.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_scroll_to_focus(false);
  rows->adjustment = get_vadjustment();
  // A new scroll value changes which rows are bound but not the size, so an allocation is enough.
  scrolled = rows->adjustment->signal_value_changed().connect([this] { rows->queue_allocate(); });
  set_vexpand(true);
}

// The scroll handler uses `rows`, so it is disconnected first; the child is then detached before
// the member that owns it is destroyed.
ReaderTTSPlaylistList::~ReaderTTSPlaylistList() {
  scrolled.reset();
  unset_child();
}

const std::vector<reader::ReaderNavigationChapter>& ReaderTTSPlaylistList::chapters() const { return rows->chapters; }

Gtk::Button* ReaderTTSPlaylistList::visibleRow(std::size_t row) { return rows->visibleRow(row); }

void ReaderTTSPlaylistList::apply(std::vector<reader::ReaderNavigationChapter> chapters, std::int64_t currentChapterID,
                                  std::function<void(std::int64_t)> select) {
  // Compared before the stored values are overwritten. The new callback is stored even when
  // nothing else changed.
  const bool changed = readerTTSPlaylistChanged(rows->chapters, rows->currentID, chapters, currentChapterID);
  rows->chapters = std::move(chapters);
  rows->currentID = currentChapterID;
  rows->select = std::move(select);
  if (!changed) return;
  ++reloads;
  rows->queue_resize();
  if (const auto row = readerTTSPlaylistRow(rows->chapters, currentChapterID)) requestCentering(*row);
}

// A newer row replaces the waiting one, and a timer that is already running serves it without
// starting again.
void ReaderTTSPlaylistList::requestCentering(std::size_t row) {
  pendingRow = row;
  scheduleCentering(centringDelay);
}

void ReaderTTSPlaylistList::scheduleCentering(std::chrono::milliseconds delay) {
  if (!pendingRow || centringScheduled) return;
  centringScheduled = true;
  centringTimer = runtime::runAfter(delay, [this] {
    // Cleared before the attempt, because a retry goes through scheduleCentering, which refuses
    // while the flag is set.
    centringScheduled = false;
    centrePendingRow();
  });
}

void ReaderTTSPlaylistList::centrePendingRow() {
  const int height = get_child() ? get_child()->get_height() : 0;
  if (!pendingRow || height <= 0 || !get_mapped() || *pendingRow >= rows->chapters.size()) {
    scheduleCentering(centringRetry);
    return;
  }
  const auto row = *pendingRow;
  pendingRow.reset();
  // Worked out from the chapters because the adjustment may still hold the range of the previous
  // list, which would cut off the new value.
  const double content = static_cast<double>(rows->chapters.size()) * rowHeight;
  // The viewport sets the same range at its next layout and keeps this value.
  rows->adjustment->configure(readerTTSPlaylistCentredOffset(row, rows->chapters.size(), height), 0,
                              std::max<double>(content, height), height * 0.1, height * 0.9, height);
}
