/*
 * Shows one page of the book in a text view that fills the cell, colours ranges of it and turns
 * pointer input into reader actions. Raw presses and releases feed the tap recognizer, touch drags
 * feed the drag callbacks, and a secondary click on a selection opens a menu. A call to show fills
 * the text and then lays the current highlights on it; setHighlights changes only the colours.
 */
#include "reader/textreader/pages/ReaderPageCell.h"

#include <algorithm>
#include <cmath>

#include "app/style/Accessibility.h"
#include "foundation/Utf16.h"
#include "language/AppLanguage.h"
#include "reader/layout/ReaderPagination.h"
#include "reader/textreader/pages/ReaderPageGestures.h"

namespace reader {

namespace {

constexpr const char* pageStyleKey = "talvo-reader-page-style";

// The style goes in once per display. The entry under the key marks that as done, and the
// reference it holds is released with the display.
void installPageStyle() {
  auto display = Gdk::Display::get_default();
  if (!display || g_object_get_data(G_OBJECT(display->gobj()), pageStyleKey)) return;
  auto provider = Gtk::CssProvider::create();
  // The page colour lies under the text views.
  provider->load_from_data("textview.talvo-reader-page, textview.talvo-reader-page > text "
                           "{ background-color: transparent; }\n");
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(display->gobj()), pageStyleKey, g_object_ref(provider->gobj()), g_object_unref);
}

GdkRGBA rgba(const ReaderColor& color) {
  return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
          static_cast<float>(color.alpha)};
}

// The monotonic clock keeps a change of the system time from distorting drag velocities.
double seconds() { return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC; }

} // namespace

// The slot is read when a tap ends, not captured here, so a later change of it is respected.
ReaderPageCell::ReaderPageCell(const ReaderPageCellActions& pageActions)
    : actions(pageActions), taps([this](ReaderPoint at) {
        if (actions.tapEnded) actions.tapEnded(slot, at);
      }) {
  installPageStyle();
  set_overflow(Gtk::Overflow::HIDDEN);
  set_focusable(false);
  set_valign(Gtk::Align::START);
  set_halign(Gtk::Align::START);
  text.set_name("reader.selectableText");
  setAccessibleLabel(text, AppLanguage::localized("reader.pageText"));
  languageConnection = AppLanguage::signalChanged().connect(
      [this] { setAccessibleLabel(text, AppLanguage::localized("reader.pageText")); });
  text.add_css_class("talvo-reader-page");
  // Keys stay with the reader (arrows turn pages); the mouse still selects.
  text.set_can_focus(false);
  text.set_focusable(false);
  // Filling the page: a text view lays out only the lines inside its own
  // height when it is allocated, and its natural height is 0 until its lines
  // are laid out, so a view given its natural height would stay empty.
  text.set_valign(Gtk::Align::FILL);
  text.set_halign(Gtk::Align::FILL);
  // The view is parented by hand, so this class has to measure, allocate and unparent it itself.
  text.set_parent(*this);

  // Raw presses and releases: the text view's own gestures claim the
  // pointer for selecting, which would cancel a gesture of ours.
  GtkEventController* pointer = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
  g_signal_connect(pointer, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer cell) {
                     return static_cast<gboolean>(static_cast<ReaderPageCell*>(cell)->legacyEvent(event));
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(gobj()), pointer);

  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The gesture is captured as a plain pointer, since a RefPtr held by its own signal handler
  // would be a reference cycle. A press is claimed only if the menu opened; otherwise it goes on
  // to the text view.
  secondary->signal_pressed().connect([this, gesture = secondary.get()](int, double x, double y) {
    double tx = x;
    double ty = y;
    if (!translate_coordinates(text, x, y, tx, ty)) return;
    if (openSelectionMenu(tx, ty)) gesture->set_state(Gtk::EventSequenceState::CLAIMED);
  });
  add_controller(secondary);

  // Touchscreens swipe and pull the pages; a mouse drag selects text.
  touchDrag = Gtk::GestureDrag::create();
  touchDrag->set_touch_only(true);
  touchDrag->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // Both samples start at the same time with no movement, so a drag that ends without an update
  // has no velocity.
  touchDrag->signal_drag_begin().connect([this](double x, double y) {
    dragStart = {x, y};
    lastSample = previousSample = {seconds(), {0, 0}};
  });
  touchDrag->signal_drag_update().connect([this](double dx, double dy) { touchDragUpdated(dx, dy); });
  touchDrag->signal_drag_end().connect([this](double dx, double dy) { touchDragEnded(dx, dy); });
  add_controller(touchDrag);

  menuActions = Gio::SimpleActionGroup::create();
  menuActions->add_action("search-selection", [this] { searchSelectedText(); });
  menuActions->add_action("copy", [this] { text.get_buffer()->copy_clipboard(text.get_clipboard()); });
  menuActions->add_action("select-all", [this] {
    auto buffer = text.get_buffer();
    buffer->select_range(buffer->begin(), buffer->end());
  });
  // The prefix has to match the menu items' action names, such as page.copy.
  insert_action_group("page", menuActions);
}

// Children parented by hand must be unparented before the cell itself goes, or GTK warns that it
// still has children.
ReaderPageCell::~ReaderPageCell() {
  if (menu) menu->unparent();
  text.unparent();
}

// The cell asks for exactly the page's size, whatever its text would need; a baseline of -1 means
// it has none.
void ReaderPageCell::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                   int& naturalBaseline) const {
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? pageWidth : pageHeight;
  minimumBaseline = naturalBaseline = -1;
}

void ReaderPageCell::size_allocate_vfunc(int width, int height, int) {
  int minimum = 0;
  int natural = 0;
  int ignored = 0;
  // If the page is 800 high and the view's minimum is 830, the view gets 830 and the hidden
  // overflow cuts off the last 30.
  text.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
  // At least the whole page, more if the view asks for it; the cell clips it to the page.
  text.size_allocate(Gtk::Allocation(0, 0, width, std::max(minimum, height)), -1);
  // A popover parented to a custom widget is not placed by GTK's layout, so the parent presents it
  // again on each allocation.
  if (menu && menu->get_visible()) menu->present();
}

void ReaderPageCell::show(const ReaderPageSlice& page, const ReaderTextStyle& style, ReaderSize pageSize) {
  const auto id = page.id();
  // Nothing is done for a page already shown in the same look. The text is compared as well as the
  // id, so changed text under an unchanged id is still taken up.
  if (id == shownID && shownStyle == style && shownSize == pageSize && shownText == page.text) return;
  shownID = id;
  shownStyle = style;
  shownSize = pageSize;
  shownText = page.text;
  // A new page also takes a changed app language.
  setAccessibleLabel(text, AppLanguage::localized("reader.pageText"));
  languageConnection = AppLanguage::signalChanged().connect(
      [this] { setAccessibleLabel(text, AppLanguage::localized("reader.pageText")); });
  // Sizes are rounded to whole pixels and kept at 1 or more: 411.6 becomes 412, and 0 becomes 1.
  const int width = std::max(static_cast<int>(std::lround(pageSize.width)), 1);
  const int height = std::max(static_cast<int>(std::lround(pageSize.height)), 1);
  if (width != pageWidth || height != pageHeight) {
    pageWidth = width;
    pageHeight = height;
    queue_resize();
  }
  text.set_size_request(width, -1);
  ReaderPagination::pageLook(page, style, pageSize).showIn(text.gobj());
  // The highlights come after the page is in place, because their ranges are clamped to the
  // characters the buffer now holds.
  applyHighlights();
}

void ReaderPageCell::setHighlights(const ReaderPageHighlights& next) {
  if (next == highlights) return;
  highlights = next;
  applyHighlights();
}

// Lays the three kinds of highlight on the buffer from scratch. Each tag is first removed from the
// whole buffer, so ranges from earlier highlights do not linger.
void ReaderPageCell::applyHighlights() {
  auto buffer = text.get_buffer();
  auto table = buffer->get_tag_table();
  // Later tags draw over earlier ones: matches, then speech, then the active match.
  const char* names[] = {"talvo-find-match", "talvo-speech", "talvo-active-match"};
  const ReaderColor colours[] = {ReaderPageHighlights::matchColor, highlights.speechColor,
                                 ReaderPageHighlights::activeMatchColor};
  GtkTextTag* tags[3];
  // A tag is created once per tag table and then reused. Its priority follows the order of
  // creation, so the order of the names decides which colour wins where ranges overlap. The colour
  // is set each time because the speech colour can change.
  for (int i = 0; i < 3; ++i) {
    GtkTextTag* tag = gtk_text_tag_table_lookup(table->gobj(), names[i]);
    if (!tag) tag = gtk_text_buffer_create_tag(buffer->gobj(), names[i], nullptr);
    const GdkRGBA colour = rgba(colours[i]);
    g_object_set(tag, "background-rgba", &colour, nullptr);
    tags[i] = tag;
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer->gobj(), &start, &end);
    gtk_text_buffer_remove_tag(buffer->gobj(), tag, &start, &end);
  }
  const auto length = static_cast<std::int64_t>(foundation::utf16Length(shownText));
  const auto shownCharacters = buffer->end().get_offset();
  // Ranges count UTF-16 units while the buffer counts characters. In a text of a, one emoji that
  // takes two units, and b, the b is at unit 3 but at character 2. A range that is negative or
  // runs past the text is dropped whole, not cut; the offsets are then limited to what the buffer
  // holds, and an empty result is skipped.
  auto apply = [&](GtkTextTag* tag, const Utf16Range& range) {
    if (range.location < 0 || range.length < 0 || range.end() > length) return;
    auto from =
        static_cast<int>(foundation::utf16OffsetToCodePoint(shownText, static_cast<std::size_t>(range.location)));
    auto to = static_cast<int>(foundation::utf16OffsetToCodePoint(shownText, static_cast<std::size_t>(range.end())));
    from = std::min(from, shownCharacters);
    to = std::min(to, shownCharacters);
    if (from >= to) return;
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_iter_at_offset(buffer->gobj(), &start, from);
    gtk_text_buffer_get_iter_at_offset(buffer->gobj(), &end, to);
    gtk_text_buffer_apply_tag(buffer->gobj(), tag, &start, &end);
  };
  for (const auto& range : highlights.matches) apply(tags[0], range);
  if (highlights.speech) apply(tags[1], *highlights.speech);
  if (highlights.activeMatch) apply(tags[2], *highlights.activeMatch);
}

// An empty selection counts as none. The const_cast is there because a const view gives out only a
// const buffer.
std::optional<std::string> ReaderPageCell::selectedText() const {
  auto buffer = const_cast<Gtk::TextView&>(text).get_buffer();
  Gtk::TextBuffer::iterator start;
  Gtk::TextBuffer::iterator end;
  if (!buffer->get_selection_bounds(start, end) || start == end) return std::nullopt;
  return buffer->get_text(start, end, false).raw();
}

bool ReaderPageCell::openSelectionMenu(double x, double y) {
  const auto selected = selectedText();
  if (!selected) return false;
  // The text is kept as it was when the menu opened, and the search uses this copy even if the
  // selection has changed since.
  menuSelection = *selected;
  // The menu's items are built anew at each opening, so they take the current language; the
  // popover itself is made once and reused.
  auto model = Gio::Menu::create();
  model->append(AppLanguage::localized("reader.searchSelection"), "page.search-selection");
  model->append(AppLanguage::localized("common.copy"), "page.copy");
  model->append(AppLanguage::localized("menu.selectAll"), "page.select-all");
  if (!menu) {
    menu = std::make_unique<Gtk::PopoverMenu>();
    menu->set_name("reader.selectionMenu");
    menu->set_has_arrow(false);
    menu->set_parent(*this);
  }
  menu->set_menu_model(model);
  // The point is in the text view's coordinates, which are also the cell's, because the view is
  // allocated at the cell's origin.
  const Gdk::Rectangle at(static_cast<int>(x), static_cast<int>(y), 1, 1);
  menu->set_pointing_to(at);
  menu->popup();
  return true;
}

// Works on a local copy of the text, so the callback's argument does not change if the menu's copy
// is replaced meanwhile.
void ReaderPageCell::searchSelectedText() {
  const auto selected = menuSelection;
  auto buffer = text.get_buffer();
  // Placing the cursor collapses the selection, so the next press is not reported as one made with
  // text selected.
  buffer->place_cursor(buffer->begin());
  if (menu) menu->popdown();
  if (actions.searchSelection && !selected.empty()) actions.searchSelection(selected);
}

// Turns a raw press or release into text view coordinates for the tap recognizer. It returns false
// on every path, so the event still reaches the text view and can select text.
bool ReaderPageCell::legacyEvent(GdkEvent* raw) {
  const auto type = gdk_event_get_event_type(raw);
  const bool press = type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN;
  const bool release = type == GDK_BUTTON_RELEASE || type == GDK_TOUCH_END;
  if (!press && !release) return false;
  // Only button events carry a button, so the type is checked before asking for it; touches pass
  // as they are.
  if ((type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE) &&
      gdk_button_event_get_button(raw) != GDK_BUTTON_PRIMARY)
    return false;
  double ex = 0;
  double ey = 0;
  if (!gdk_event_get_position(raw, &ex, &ey)) return false;
  GtkWidget* native = GTK_WIDGET(gtk_widget_get_native(GTK_WIDGET(gobj())));
  if (!native) return false;
  double sx = 0;
  double sy = 0;
  // Event positions count from the surface, while the window's content may start further in, for
  // instance inside its shadow. With a transform of 20, an event at x 120 is at 100 in the window,
  // and is translated to the view from there.
  gtk_native_get_surface_transform(GTK_NATIVE(native), &sx, &sy);
  double x = 0;
  double y = 0;
  if (!gtk_widget_translate_coordinates(native, GTK_WIDGET(text.gobj()), ex - sx, ey - sy, &x, &y)) return false;
  if (press) {
    pointerPressed(x, y, gdk_event_get_modifier_state(raw));
  } else {
    pointerReleased(x, y);
  }
  return false;
}

void ReaderPageCell::pointerPressed(double x, double y, GdkModifierType modifiers) {
  ReaderPageTapRecognizer::Press press;
  press.location = {x, y};
  press.modifiers = modifiers;
  GtkWidget* picked = gtk_widget_pick(GTK_WIDGET(gobj()), x, y, GTK_PICK_DEFAULT);
  press.onControl = picked && ReaderDesktopClickGuard::landsOnControl(picked, GTK_WIDGET(gobj()));
  // This runs in the capture phase, before the text view sees the press, so it still finds a
  // selection that the press is about to clear.
  press.textHasSelection = text.get_buffer()->get_has_selection();
  taps.pressed(press);
}

// The selection is read again here, because a mouse drag since the press may have made one, and
// the recognizer needs to tell that from a tap.
void ReaderPageCell::pointerReleased(double x, double y) {
  taps.released({x, y}, text.get_buffer()->get_has_selection());
}

// The sequence is claimed only while its state is still NONE, hence once per drag; claiming
// cancels the text view's gestures on it. The last two samples are kept for the velocity at the
// end.
void ReaderPageCell::touchDragUpdated(double dx, double dy) {
  // Past the drag threshold the finger drags the pages, not the selection.
  if (touchDrag->get_current_sequence() &&
      touchDrag->get_sequence_state(touchDrag->get_current_sequence()) == Gtk::EventSequenceState::NONE &&
      std::hypot(dx, dy) > ReaderPageTapRecognizer::Timing::fromSettings().dragThreshold)
    touchDrag->set_state(Gtk::EventSequenceState::CLAIMED);
  previousSample = lastSample;
  lastSample = {seconds(), {dx, dy}};
  if (actions.dragChanged) actions.dragChanged({dx, dy}, {dragStart.x + dx, dragStart.y + dy});
}

// The velocity comes from the last two updates: 8 pixels to the left within 0.01 seconds give -800
// pixels per second. With no time between them it stays zero, which avoids a division by zero.
void ReaderPageCell::touchDragEnded(double dx, double dy) {
  const double elapsed = lastSample.time - previousSample.time;
  ReaderSize velocity;
  if (elapsed > 0)
    velocity = {(lastSample.translation.width - previousSample.translation.width) / elapsed,
                (lastSample.translation.height - previousSample.translation.height) / elapsed};
  // A finger that ended beyond the threshold has dragged, so its pending tap is dropped; a smaller
  // movement can still count as a tap.
  if (std::hypot(dx, dy) > ReaderPageTapRecognizer::Timing::fromSettings().dragThreshold) taps.cancel();
  // The callback gets the movement, its predicted end and the finger's position, which is the
  // starting point plus the movement.
  if (actions.dragEnded)
    actions.dragEnded({dx, dy}, predictedTranslation({dx, dy}, velocity), {dragStart.x + dx, dragStart.y + dy});
}

} // namespace reader
