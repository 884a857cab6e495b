#pragma once
// Small view pieces shared across screens: a navigation stack, an empty-state
// view, hidden scroll indicators, value-change and geometry observers, tap
// locations and two shapes. GTK 4.8 already has what each needs, so there is
// one path; GTK features of later versions are taken only behind gtkAtLeast.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A stack of pages with a root; push slides a page in, pop returns.
class CompatibleNavigationStack : public Gtk::Stack {
public:
  explicit CompatibleNavigationStack(Gtk::Widget& root);
  // The stack keeps the page (managed) until it is popped.
  void push(Gtk::Widget* page);
  void pop();
  void popToRoot();
  size_t depth() const { return pages.size(); }
  sigc::signal<void()>& depthChanged() { return changed; }

private:
  std::vector<Gtk::Widget*> pages;
  sigc::signal<void()> changed;
};

// An empty state: a symbol, a title and an optional description, centred.
class CompatibleContentUnavailableView : public Gtk::Box {
public:
  CompatibleContentUnavailableView(const std::string& title, const std::string& systemImage,
                                   const std::optional<std::string>& description);
  void setTexts(const std::string& title, const std::optional<std::string>& description);

private:
  Gtk::Image image;
  Gtk::Label titleLabel;
  Gtk::Label descriptionLabel;
};

// Scrolls without drawing scroll bars.
void compatibleHiddenScrollIndicators(Gtk::ScrolledWindow& scroller);

// Calls the action with (old, new) after each change of the value; not for the first value.
template <typename Value>
class CompatibleOnChange {
public:
  CompatibleOnChange(Value initial, std::function<void(const Value&, const Value&)> action)
      : previous(std::move(initial)), action(std::move(action)) {}
  void update(const Value& value) {
    if (value == previous) return;
    Value old = std::exchange(previous, value);
    action(old, previous);
  }
  const Value& value() const { return previous; }

private:
  Value previous;
  std::function<void(const Value&, const Value&)> action;
};

// Reports transform(widget) whenever it differs from the last report (checked
// once per frame while the widget is mapped). Returns the tick callback id.
template <typename Value>
guint readCompatibleGeometry(Gtk::Widget& widget, std::function<Value(Gtk::Widget&)> transform,
                             std::function<void(const Value&)> perform) {
  auto last = std::make_shared<std::optional<Value>>();
  return widget.add_tick_callback([&widget, last, transform = std::move(transform), perform = std::move(perform)](
                                      const Glib::RefPtr<Gdk::FrameClock>&) {
    Value current = transform(widget);
    if (!*last || !(**last == current)) {
      *last = current;
      perform(current);
    }
    return true;
  });
}

// Location of a single tap (press and release without a drag), in widget coordinates.
using TapHandler = std::function<void(double x, double y)>;
void compatibleSpatialTapGesture(Gtk::Widget& widget, TapHandler perform);
// The same, recognised together with the gestures of the content (never claims the event).
void compatibleSimultaneousSpatialTapGesture(Gtk::Widget& widget, TapHandler perform);

// Shapes, as cairo paths and as CSS radii.
void appendTopRoundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                               double height, double radius);
void appendRoundOrRoundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                                   double height, bool isRound, double radius);
std::string topRoundedRectangleCss(double radius);
std::string roundOrRoundedRectangleCss(bool isRound, double radius);
