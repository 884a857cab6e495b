#include "reader/chrome/panels/ReaderSettingValueSlider.h"

#include <cmath>
#include <vector>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "reader/chrome/ReaderSurfaceStyle.h"
#include "runtime/GLibOwnership.h"

namespace reader {
namespace {

// The range's own press and drag gestures, whose start and end are the edit's.
std::vector<GtkGesture*> ownGestures(Gtk::Widget& widget) {
  std::vector<GtkGesture*> gestures;
  const auto controllers = runtime::GObjectRef<GListModel>::adopt(gtk_widget_observe_controllers(widget.gobj()));
  for (guint i = 0; i < g_list_model_get_n_items(controllers.get()); ++i) {
    const auto object =
        runtime::GObjectRef<GObject>::adopt(static_cast<GObject*>(g_list_model_get_item(controllers.get(), i)));
    if (GTK_IS_GESTURE(object.get())) gestures.push_back(GTK_GESTURE(object.get()));
  }
  return gestures;
}

void tintSlider(Gtk::Widget& widget, const std::string& colour) {
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
    if (child->get_css_name() == "highlight") applyWidgetCss(*child, "* { background: " + colour + "; border-color: " + colour + "; }");
    tintSlider(*child, colour);
  }
}

} // namespace

ReaderSettingValueSlider::ReaderSettingValueSlider(ReaderSettingValueSliderInputs given) : inputs(std::move(given)) {
  add_css_class("reader-setting-slider");
  set_size_request(-1, height);
  set_hexpand(true);
  set_valign(Gtk::Align::CENTER);

  slider.set_range(inputs.range.lower, inputs.range.upper);
  slider.set_increments(inputs.step, inputs.step);
  slider.set_draw_value(false);
  slider.set_hexpand(true);
  slider.set_valign(Gtk::Align::CENTER);
  slider.set_focus_on_click(false);
  // Only people move the slider this way: a refresh from the binding writes nothing back.
  slider.signal_change_value().connect(
      [this](Gtk::ScrollType, double raw) {
        const double snapped = snappedSliderValue(raw, inputs.range, inputs.step);
        if (slider.get_value() != snapped) slider.set_value(snapped);
        if (inputs.value() != snapped) inputs.value.write(snapped);
        refresh();
        return true;
      },
      false);
  set_child(slider);

  // A gesture of our own would be cancelled when the range claims the press
  // (or, grouped with the range's, stop its drag): the range's own gestures
  // tell the start, and the edit ends once none of them is active any more.
  for (auto* gesture : ownGestures(slider)) {
    g_signal_connect_swapped(gesture, "begin", G_CALLBACK(+[](ReaderSettingValueSlider* self) { self->setEditing(true); }),
                             this);
    g_signal_connect_swapped(gesture, "end", G_CALLBACK(+[](ReaderSettingValueSlider* self) { self->editMayHaveEnded(); }),
                             this);
  }

  badgeBox.add_css_class("reader-setting-slider-badge");
  badgeBox.set_size_request(badgeSide, badgeSide);
  badgeBox.set_can_target(false);
  badgeBox.set_halign(Gtk::Align::START);
  badgeBox.set_valign(Gtk::Align::CENTER);
  applyWidgetCss(badgeBox, "* { background: white; border-radius: 20px; box-shadow: 0 2px 5px rgba(0,0,0,0.16); }");
  label.set_name("reader.settingSlider.value");
  label.set_hexpand(true);
  label.set_halign(Gtk::Align::CENTER);
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_max_width_chars(5);
  applyWidgetCss(label, "* { font-size: 13px; font-weight: bold; color: rgb(34,38,44); }");
  badgeBox.append(label);
  setAccessibleHidden(badgeBox, true);
  add_overlay(badgeBox);
  signal_get_child_position().connect(sigc::mem_fun(*this, &ReaderSettingValueSlider::placeBadge), false);

  setAccent(inputs.accent);
  refresh();
}

ReaderSettingValueSlider::~ReaderSettingValueSlider() {
  // The range may end its gestures while it goes: nothing reaches this object then.
  for (auto* gesture : ownGestures(slider)) g_signal_handlers_disconnect_by_data(gesture, this);
}

void ReaderSettingValueSlider::editMayHaveEnded() {
  // The gesture that ends still counts its point while it reports the end.
  Glib::signal_idle().connect_once(sigc::track_obj(
                                       [this] {
                                         for (auto* gesture : ownGestures(slider))
                                           if (gtk_gesture_is_active(gesture)) return;
                                         setEditing(false);
                                       },
                                       *this),
                                   Glib::PRIORITY_HIGH_IDLE);
}

void ReaderSettingValueSlider::setEditing(bool value) {
  if (editing == value) return;
  editing = value;
  if (inputs.editingChanged) inputs.editingChanged(value);
}

void ReaderSettingValueSlider::setAccent(ReaderColor accent) {
  inputs.accent = accent;
  tintSlider(slider, cssColor(accent));
}

void ReaderSettingValueSlider::refresh() {
  const double value = inputs.value();
  if (std::isfinite(value) && slider.get_value() != value) slider.set_value(value);
  const auto text = inputs.valueText ? inputs.valueText(value) : std::string();
  // A long text shrinks a little before it is cut.
  applyWidgetCss(label, std::string("* { font-size: ") + (text.size() > 4 ? "9.5px" : "13px") +
                            "; font-weight: bold; color: rgb(34,38,44); }");
  label.set_text(text);
  queue_allocate();
}

bool ReaderSettingValueSlider::placeBadge(Gtk::Widget* child, Gdk::Rectangle& allocation) {
  if (child != &badgeBox) return false;
  const double center = sliderBadgeCenterX(inputs.value(), inputs.range, get_width());
  allocation.set_x(static_cast<int>(std::lround(center - badgeSide / 2.0)));
  allocation.set_y((get_height() - badgeSide) / 2);
  allocation.set_width(badgeSide);
  allocation.set_height(badgeSide);
  return true;
}

} // namespace reader
