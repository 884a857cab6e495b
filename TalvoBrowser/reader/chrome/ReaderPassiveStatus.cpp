/*
 * Shows the quiet page frame: a header button with the chapter's title, and a bottom line with
 * battery, clock and page progress. passiveStatusValues() gathers the reader's state into one
 * comparable value, and update() lays out and restyles only when that value differs from the last.
 * The clock, the battery and the language refresh the bottom line between updates through
 * refreshLineOnItsOwn(), which emits lineChanged if something shown there changed. update()
 * refreshes the same line but emits nothing, as its caller already knows of the change.
 */
#include "reader/chrome/ReaderPassiveStatus.h"

#include <algorithm>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "reader/chrome/ReaderStatusText.h"
#include "reader/chrome/ReaderSurfaceStyle.h"

namespace reader {

namespace {

constexpr int bodyWidth = 22;
constexpr int bodyHeight = 11;
constexpr int terminalWidth = 2;
constexpr int terminalHeight = 5;
constexpr double bodyCornerRadius = 3;
constexpr double fillCornerRadius = 1;
constexpr double fillInset = 2;
constexpr double fillOpacity = 0.7;
constexpr int edgePadding = 22;
constexpr int minimumButtonHeight = 44;

// Adds a closed path and leaves stroking or filling to the caller. The radius is capped at half of
// the shorter side, so a 1 px wide fill with radius 1 is drawn with 0.5 and its corners cannot
// overlap.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cairo, double x, double y, double width, double height,
                      double radius) {
  radius = std::min({radius, width / 2, height / 2});
  if (radius <= 0) {
    cairo->rectangle(x, y, width, height);
    return;
  }
  // Without a new sub-path, cairo would join the current point to the start of the first arc with
  // a line. The arcs then run clockwise from the top right corner, and cairo adds the straight
  // edges between them.
  cairo->begin_new_sub_path();
  cairo->arc(x + width - radius, y + radius, radius, -G_PI / 2, 0);
  cairo->arc(x + width - radius, y + height - radius, radius, 0, G_PI / 2);
  cairo->arc(x + radius, y + height - radius, radius, G_PI / 2, G_PI);
  cairo->arc(x + radius, y + radius, radius, G_PI, 3 * G_PI / 2);
  cairo->close_path();
}

} // namespace

// Keeps the number of chapters rather than the list, so the comparison in update() does not have
// to walk through the chapters.
ReaderPassiveStatusValues passiveStatusValues(const std::vector<ReaderNavigationChapter>& chapters,
                                              const std::string& bookTitle, const ReaderChapterPageInfo& info,
                                              ReaderTheme theme, ReaderEdgeInsets safeAreaInsets) {
  return {.safeAreaInsets = safeAreaInsets,
          .title = statusChapterTitle(chapters, info.navigationIndex, bookTitle),
          .chapterPageInfo = info,
          .chapterCount = static_cast<std::int64_t>(chapters.size()),
          .theme = theme};
}

ReaderBatteryIndicator::ReaderBatteryIndicator() {
  set_name("reader.battery");
  set_content_width(bodyWidth + terminalWidth);
  set_content_height(bodyHeight);
  set_valign(Gtk::Align::CENTER);
  setAccessibleHidden(*this, true);
  set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cairo, int, int) {
    cairo->set_source_rgba(tint.red, tint.green, tint.blue, tint.alpha);
    cairo->set_line_width(1);
    // A 1 px line is centred on its path, so the half-pixel offset and the size of 21 by 10 make
    // the outline cover exactly the 22 by 11 body without blurring.
    roundedRectangle(cairo, 0.5, 0.5, bodyWidth - 1, bodyHeight - 1, bodyCornerRadius);
    cairo->stroke();
    cairo->set_source_rgba(tint.red, tint.green, tint.blue, tint.alpha * fillOpacity);
    const double fill = batteryFillWidth(shownPercent);
    if (fill > 0) {
      // An inset of 2 on each side leaves a height of 7 inside the 11 px body; only the width
      // follows the charge.
      roundedRectangle(cairo, fillInset, fillInset, fill, bodyHeight - 2 * fillInset, fillCornerRadius);
      cairo->fill();
    }
    // The terminal sits right after the body, from x = 22 to 24, and is centred at y = 3. It is
    // filled with the same reduced opacity as the charge.
    cairo->rectangle(bodyWidth, (bodyHeight - terminalHeight) / 2.0, terminalWidth, terminalHeight);
    cairo->fill();
  });
}

// refreshLine() calls this on each tick, so equal values return early and cost no redraw.
void ReaderBatteryIndicator::setValues(int percent, ReaderColor color) {
  if (percent == shownPercent && color == tint) return;
  shownPercent = percent;
  tint = color;
  queue_draw();
}

ReaderPassiveStatus::ReaderPassiveStatus(ReaderBatteryProvider& provider, std::function<void()> backToBookshelf,
                                         ReaderStatusClock& clockSource)
    : ReaderPassThroughBox(Gtk::Orientation::VERTICAL), batteryProvider(provider), statusClock(clockSource),
      back(std::move(backToBookshelf)) {
  set_name("reader.passiveStatus");
  add_css_class("reader-passive-status");
  set_hexpand(true);
  set_vexpand(true);

  button.set_name("reader.passiveBookshelf");
  button.set_has_frame(false);
  button.set_focus_on_click(false);
  // The header reads as the chapter's title: a Tab stop there would let Return close the book.
  // The keyboard leaves through the controls' Back and the window's Close.
  button.set_focusable(false);
  button.set_size_request(-1, minimumButtonHeight);
  backIcon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::back, 12);
  buttonContent.append(*backIcon);
  titleLabel.set_ellipsize(Pango::EllipsizeMode::END);
  titleLabel.set_single_line_mode(true);
  titleLabel.set_xalign(0);
  titleLabel.set_hexpand(true);
  buttonContent.append(titleLabel);
  button.set_child(buttonContent);
  // Goes through runChromeAction() because the action may lead to update(), which assigns back
  // while it would still be running.
  button.signal_clicked().connect([this] { runChromeAction(back); });
  append(button);

  // Takes all the free height, which holds the header at the top and the line at the bottom.
  spacer.set_vexpand(true);
  append(spacer);

  // Equal columns keep the middle one centred however long the time or the progress text gets. The
  // line takes no clicks, so they reach what lies beneath it.
  line.set_homogeneous(true);
  line.set_can_target(false);
  leftColumn.set_halign(Gtk::Align::START);
  leftColumn.append(battery);
  leftColumn.append(clock);
  clock.set_name("reader.clock");
  progress.set_name("reader.chapterPageProgress");
  progress.set_halign(Gtk::Align::END);
  progress.set_single_line_mode(true);
  line.append(leftColumn);
  line.append(middleColumn);
  line.append(progress);
  append(line);

  // Fills the line once before the signals are connected; until the first update() it shows the
  // default values.
  applyTexts();
  clockTicked = statusClock.connectTick([this] { refreshLineOnItsOwn(); });
  batteryChanged = batteryProvider.signalChanged().connect([this] { refreshLineOnItsOwn(); });
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

ReaderPassiveStatus::~ReaderPassiveStatus() = default;

// The time and the digits of the progress follow the language as well, so the bottom line is
// refreshed together with the label.
void ReaderPassiveStatus::applyTexts() {
  const auto text = AppLanguage::localized("reader.bookshelf");
  setAccessibleLabel(button, text);
  refreshLineOnItsOwn();
}

void ReaderPassiveStatus::update(const ReaderPassiveStatusValues& values, std::function<void()> backToBookshelf) {
  // Stored before the comparison, because functions cannot be compared: a new action has to take
  // effect even when the values are the same.
  back = std::move(backToBookshelf);
  // hasValues lets the first call through even if its values equal the defaults; otherwise the
  // title, colours and margins would never be applied.
  if (hasValues && values == shown) return;
  hasValues = true;
  shown = values;
  titleLabel.set_text(values.title);
  setAccessibleDescription(button, values.title);
  auto color = textColor(values.theme);
  color.alpha = textOpacity;
  const auto insets = values.safeAreaInsets;
  const int leading = static_cast<int>(insets.leading) + edgePadding;
  const int trailing = static_cast<int>(insets.trailing) + edgePadding;
  // The floors keep the text off the edge where there is no inset. A top inset of 0 gives 8 and
  // one of 24 gives 29; a bottom inset of 0 gives 16 and one of 34 gives 38.
  const int top = std::max(static_cast<int>(insets.top) + 5, 8);
  const int bottom = std::max(static_cast<int>(insets.bottom) + 4, 16);
  const auto px = [](int value) { return std::to_string(value) + "px"; };
  applyWidgetCss(*this, "box { color: " + cssColor(color) + "; }");
  applyWidgetCss(button, "button { background: none; border: none; box-shadow: none; padding: 6px 0; min-height: 0; "
                         "font-size: 14px; font-weight: 500; color: " +
                             cssColor(color) + "; margin: " + px(top) + " " + px(trailing) + " 0 " + px(leading) +
                             "; }");
  applyWidgetCss(line, "box { font-size: 13px; font-weight: 500; margin: 5px " + px(trailing) + " " + px(bottom) + " " +
                           px(leading) + "; }");
  refreshLine();
}

// Recomputes the battery, clock and progress from their sources and returns whether a percentage,
// a text or the battery's visibility changed. A new colour alone does not count.
bool ReaderPassiveStatus::refreshLine() {
  auto color = textColor(shown.theme);
  color.alpha = textOpacity;
  const auto percent = batteryPercent(batteryProvider.level());
  const auto time = readerClockText(statusClock.now(), AppLanguage::currentTag());
  const auto counter =
      languageDigits(chapterProgressText(shown.chapterPageInfo, shown.chapterCount), AppLanguage::currentTag());
  // Must run before the setters below, since it compares the new values with what the widgets
  // still show.
  const bool changed = battery.get_visible() != percent.has_value() || (percent && *percent != battery.percent()) ||
                       clock.get_text().raw() != time || progress.get_text().raw() != counter;
  // Without a known level the battery is hidden and keeps its old percentage. It gets its colour
  // by hand because it draws itself, while the labels take theirs from the CSS.
  battery.set_visible(percent.has_value());
  if (percent) battery.setValues(*percent, color);
  clock.set_text(time);
  progress.set_text(counter);
  return changed;
}

void ReaderPassiveStatus::refreshLineOnItsOwn() {
  if (refreshLine()) lineChanged.emit();
}

} // namespace reader
