/*
 * Lets the reader scrub through the chapters with a slider, showing the chapter under the thumb in
 * a bubble. A press starts an edit and opens the bubble, value changes during it refresh the
 * bubble alone, and the release reports the chosen index through selectAction. A change outside a
 * drag, such as a key step, is reported at once. The settingValue flag marks the slider's own
 * writes to the scale, so that update and syncThumb do not report a choice nobody made.
 */
#include "reader/chrome/ReaderChapterSlider.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/ReaderStatusText.h"
#include "reader/chrome/ReaderSurfaceStyle.h"

namespace reader {

namespace {
// The same 4 pixels stand in the trough and highlight rules in update, so the drawn track and the
// filled part line up.
constexpr int trackHeight = 4;
constexpr int bubbleMaximumWidthChars = 30;
constexpr const char* previewClass = "talvo-reader-chapter-preview";
constexpr const char* previewStyleKey = "talvo-reader-chapter-preview-style";

void installPreviewStyle() {
  auto display = Gdk::Display::get_default();
  // The mark is kept on the display itself, so several sliders on one display add the rules once.
  if (!display || g_object_get_data(G_OBJECT(display->gobj()), previewStyleKey)) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("popover.talvo-reader-chapter-preview > contents { background: rgba(17,24,39,0.94); "
                           "border-radius: 25px; color: white; padding: 7px 24px; min-height: 36px; box-shadow: none; "
                           "border: none; }\n");
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The extra reference is owned by the display's data entry and given back by g_object_unref when
  // that entry goes.
  g_object_set_data_full(G_OBJECT(display->gobj()), previewStyleKey, g_object_ref(provider->gobj()), g_object_unref);
}
} // namespace

ReaderChapterSlider::ReaderChapterSlider(std::function<void(std::int64_t)> select)
    : selectAction(std::move(select)), scale(Gtk::Orientation::HORIZONTAL) {
  set_name("reader.chapterSliderRow");
  set_hexpand(true);
  set_size_request(-1, height);
  capsule.set_hexpand(true);
  capsule.set_content_height(trackHeight);
  capsule.set_valign(Gtk::Align::CENTER);
  // The track is mere drawing: pointer events are left to the scale laid over it.
  capsule.set_can_target(false);
  capsule.set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cairo, int width, int h) {
    // Two half circles joined by straight edges: at a height of 4 the ends have a radius of 2.
    const double radius = h / 2.0;
    cairo->set_source_rgba(inactiveColor.red, inactiveColor.green, inactiveColor.blue, inactiveColor.alpha);
    cairo->begin_new_sub_path();
    cairo->arc(radius, radius, radius, G_PI / 2, 3 * G_PI / 2);
    cairo->arc(width - radius, radius, radius, -G_PI / 2, G_PI / 2);
    cairo->close_path();
    cairo->fill();
  });
  stack.set_hexpand(true);
  stack.set_child(capsule);
  scale.set_name("reader.chapterSlider");
  scale.set_draw_value(false);
  scale.set_hexpand(true);
  scale.set_valign(Gtk::Align::CENTER);
  scale.set_increments(1, 1);
  scale.set_round_digits(0);
  stack.add_overlay(scale);
  append(stack);

  // The press and release around a drag, seen before the scale's own gestures.
  GtkEventController* edits = gtk_event_controller_legacy_new();
  // In the capture phase the press reaches beginEdit before the scale moves its value, so that
  // first change already counts as part of the drag.
  gtk_event_controller_set_propagation_phase(edits, GTK_PHASE_CAPTURE);
  g_signal_connect(edits, "event", G_CALLBACK(+[](GtkEventController*, GdkEvent* event, gpointer self) -> gboolean {
                     auto* slider = static_cast<ReaderChapterSlider*>(self);
                     const auto type = gdk_event_get_event_type(event);
                     if (type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN) slider->beginEdit();
                     if (type == GDK_BUTTON_RELEASE || type == GDK_TOUCH_END || type == GDK_TOUCH_CANCEL)
                       slider->endEdit();
                     // FALSE lets the event travel on; otherwise the scale would never see the
                     // press and could not be dragged.
                     return FALSE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(scale.gobj()), edits);
  scale.signal_value_changed().connect([this] {
    if (settingValue) return;
    if (dragging) {
      refreshBubble();
      return;
    }
    // A key step is an edit of its own.
    runChromeAction(selectAction, selectedIndex());
  });

  bubble.set_name("reader.chapterSliderPreview");
  // The bubble is attached by hand and not through a container's append, so the destructor has to
  // detach it.
  bubble.set_parent(stack);
  bubble.set_autohide(false);
  bubble.set_has_arrow(false);
  bubble.set_can_target(false);
  bubble.set_position(Gtk::PositionType::TOP);
  bubble.set_offset(0, -(bubbleLift - height));
  bubbleCounter.set_name("reader.chapterSliderPreview.counter");
  bubbleTitle.set_name("reader.chapterSliderPreview.title");
  bubbleTitle.set_ellipsize(Pango::EllipsizeMode::END);
  bubbleTitle.set_max_width_chars(bubbleMaximumWidthChars);
  bubbleBox.append(bubbleCounter);
  bubbleBox.append(bubbleTitle);
  bubble.set_child(bubbleBox);
  // A popover's contents is a node of its own that only a display-wide rule reaches: without it the
  // white labels would stand on the theme's white face.
  bubble.add_css_class(previewClass);
  installPreviewStyle();
  applyWidgetCss(bubbleCounter, "label { font-size: 13px; font-weight: bold; color: white; }");
  applyWidgetCss(bubbleTitle, "label { font-size: 12px; color: white; }");
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

ReaderChapterSlider::~ReaderChapterSlider() {
  // Disconnected first, so that no language change reaches a slider being taken down; the bubble
  // must then leave the stack before the stack is destroyed.
  languageChanged.reset();
  bubble.unparent();
}

void ReaderChapterSlider::applyTexts() {
  setAccessibleLabel(scale, AppLanguage::localized("reader.readingProgress"));
  refreshBubble();
}

std::int64_t ReaderChapterSlider::selectedIndex() const {
  return chapterSliderIndex(scale.get_value(), static_cast<std::int64_t>(chapterList.size()));
}

void ReaderChapterSlider::update(const std::vector<ReaderNavigationChapter>& chapters, std::int64_t activeIndex,
                                 ReaderColor track, ReaderColor inactiveTrack,
                                 std::function<void(std::int64_t)> select) {
  selectAction = std::move(select);
  // Both comparisons need the old list and index, so they come before the assignments.
  const bool countChanged = chapters.size() != chapterList.size();
  const bool activeChanged = activeIndex != active;
  if (chapters != chapterList) chapterList = chapters;
  active = activeIndex;
  if (!(inactiveTrack == inactiveColor)) {
    inactiveColor = inactiveTrack;
    capsule.queue_draw();
  }
  // The trough, its highlight and the thumb are widgets of their own: each takes its rule.
  const auto filled = cssColor(track);
  // A std::function and not a plain lambda, because it calls itself to walk down through the
  // scale's nodes.
  std::function<void(Gtk::Widget&)> style = [&](Gtk::Widget& widget) {
    const std::string node = gtk_widget_get_css_name(widget.gobj());
    if (node == "trough")
      applyWidgetCss(widget, "trough { background: none; border: none; box-shadow: none; min-height: 4px; }");
    if (node == "highlight")
      applyWidgetCss(widget, "highlight { background: " + filled + "; border: none; margin: 0; min-width: 0; min-height: 4px; }");
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) style(*child);
  };
  applyWidgetCss(scale, "scale { padding: 0; }");
  style(scale);
  const auto count = static_cast<std::int64_t>(chapterList.size());
  // Fewer than two chapters: nothing to scrub.
  scale.set_visible(count >= 2);
  if (count >= 2) {
    // Narrowing the range can move the value and signal a change, which without the flag would be
    // taken for a key step and select a chapter.
    settingValue = true;
    scale.set_range(0, static_cast<double>(count - 1));
    settingValue = false;
  }
  if (countChanged || activeChanged || !dragging) syncThumb();
  // Refreshed even when the thumb stays put, since the titles or the count may have changed under
  // it.
  refreshBubble();
}

void ReaderChapterSlider::syncThumb() {
  // A held thumb stays where the hand keeps it.
  if (dragging || chapterList.size() < 2) return;
  settingValue = true;
  // An active index outside the list goes to the nearest end: with 10 chapters, 12 becomes 9 and
  // -1 becomes 0.
  scale.set_value(
      static_cast<double>(std::clamp<std::int64_t>(active, 0, static_cast<std::int64_t>(chapterList.size()) - 1)));
  settingValue = false;
  refreshBubble();
}

void ReaderChapterSlider::beginEdit() {
  // A second press during a drag, say from another finger, does not start a new edit.
  if (chapterList.size() < 2 || dragging) return;
  dragging = true;
  refreshBubble();
  bubble.popup();
}

void ReaderChapterSlider::endEdit() {
  if (!dragging) return;
  // Cleared before syncThumb, which does nothing while a drag is on.
  dragging = false;
  bubble.popdown();
  // The index is read before syncThumb moves the thumb back to the active chapter, where it stays
  // until an update brings a new one.
  runChromeAction(selectAction, selectedIndex());
  syncThumb();
}

void ReaderChapterSlider::refreshBubble() {
  const auto count = static_cast<std::int64_t>(chapterList.size());
  const auto index = selectedIndex();
  // The index counts from 0 and the counter from 1: index 4 of 10 chapters reads 5/10.
  const auto counter = AppLanguage::localized("%lld/%lld", index + 1, count);
  bubbleCounter.set_text(counter);
  // The count is checked because an empty list has no element to take a title from.
  bubbleTitle.set_text(count > 0 ? chapterList[static_cast<std::size_t>(index)].title : "");
  setAccessibleDescription(scale, counter);
  placeBubble();
}

void ReaderChapterSlider::placeBubble() {
  // Above the knob, wherever the hand has it: over the trough at the value's share of its length.
  Gtk::Widget* trough = nullptr;
  for (auto* child = scale.get_first_child(); child && !trough; child = child->get_next_sibling())
    if (std::string_view(gtk_widget_get_css_name(child->gobj())) == "trough") trough = child;
  graphene_rect_t bounds{};
  // Measured against the stack, the bubble's parent, as the place it points to is given in the
  // parent's coordinates. Without bounds the bubble keeps its last place.
  if (!trough || !gtk_widget_compute_bounds(trough->gobj(), GTK_WIDGET(stack.gobj()), &bounds)) return;
  const auto adjustment = scale.get_adjustment();
  const double span = adjustment->get_upper() - adjustment->get_lower();
  // With 11 chapters the range is 0 to 10, so value 5 is a share of 0.5; on a trough starting at
  // 10 and 300 long, x is 160. A range of no length counts as 0 and avoids a division by zero.
  const double share = span > 0 ? (scale.get_value() - adjustment->get_lower()) / span : 0;
  const int x = static_cast<int>(bounds.origin.x + share * bounds.size.width);
  bubble.set_pointing_to(Gdk::Rectangle(x, 0, 1, stack.get_height()));
}

} // namespace reader
