/*
 * Implements the page stack, the empty-state box, the tap gestures and the rounded shapes. The
 * navigation stack keeps its pages list in step with the children of Gtk::Stack, the last entry
 * being the visible one, and emits changed after each push or pop. The cairo helpers only add to
 * the current path, which the caller then fills or strokes.
 */
#include "app/compat/CompatibleViews.h"

#include <fmt/format.h>

#include "app/icons/SystemSymbol.h"

#include <numbers>

CompatibleNavigationStack::CompatibleNavigationStack(Gtk::Widget& root) {
  set_transition_type(Gtk::StackTransitionType::SLIDE_LEFT_RIGHT);
  add(root);
  // The root stays in the list for good, so pop() and popToRoot() can rely on it never being
  // empty.
  pages.push_back(&root);
  set_visible_child(root);
}

void CompatibleNavigationStack::push(Gtk::Widget* page) {
  // The page must not be null and is handed over to the stack, so it has to be allocated with new.
  add(*Gtk::manage(page));
  pages.push_back(page);
  set_visible_child(*page);
  changed.emit();
}

void CompatibleNavigationStack::pop() {
  if (pages.size() <= 1) return;
  Gtk::Widget* top = pages.back();
  pages.pop_back();
  // The page below is shown before the top one is removed, so the visible page is not taken out.
  // The removal lets go of a managed page, and its pointer must not be used afterwards.
  set_visible_child(*pages.back());
  remove(*top);
  changed.emit();
}

// Emits changed once per page: from depth 4, listeners see 3, 2 and 1.
void CompatibleNavigationStack::popToRoot() {
  while (pages.size() > 1) pop();
}

CompatibleContentUnavailableView::CompatibleContentUnavailableView(const std::string& title,
                                                                   const std::string& systemImage,
                                                                   const std::optional<std::string>& description)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12) {
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::CENTER);
  set_margin(24);
  showThemeIcon(image, systemImage, 32);
  titleLabel.add_css_class("heading");
  titleLabel.set_wrap(true);
  titleLabel.set_justify(Gtk::Justification::CENTER);
  descriptionLabel.add_css_class("caption");
  descriptionLabel.set_wrap(true);
  descriptionLabel.set_justify(Gtk::Justification::CENTER);
  append(image);
  append(titleLabel);
  append(descriptionLabel);
  setTexts(title, description);
}

void CompatibleContentUnavailableView::setTexts(const std::string& title, const std::optional<std::string>& description) {
  titleLabel.set_text(title);
  descriptionLabel.set_text(description.value_or(""));
  // Only a missing description hides the label; an empty one still takes up its line.
  descriptionLabel.set_visible(description.has_value());
}

void compatibleHiddenScrollIndicators(Gtk::ScrolledWindow& scroller) {
  // EXTERNAL hides the bars but keeps the content scrollable, whereas NEVER would make the
  // scroller as large as its content.
  scroller.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::EXTERNAL);
}

namespace {

void attachTap(Gtk::Widget& widget, TapHandler perform, bool simultaneous) {
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  if (simultaneous) click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // Captures a plain pointer, because a RefPtr held by the gesture's own handler would keep the
  // gesture alive forever.
  click->signal_released().connect([click = click.get(), perform, simultaneous](int count, double x, double y) {
    // The second release of a double click arrives with count 2, so a double click performs the
    // action once.
    if (count != 1) return;
    if (!simultaneous) click->set_state(Gtk::EventSequenceState::CLAIMED);
    perform(x, y);
  });
  widget.add_controller(click);
}

} // namespace

void compatibleSpatialTapGesture(Gtk::Widget& widget, TapHandler perform) { attachTap(widget, std::move(perform), false); }

void compatibleSimultaneousSpatialTapGesture(Gtk::Widget& widget, TapHandler perform) {
  attachTap(widget, std::move(perform), true);
}

void appendTopRoundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                               double height, double radius) {
  // Only the top corners are round, so the full height is the limit: width 20, height 6 and radius
  // 12 give 6.
  const double r = std::max(0.0, std::min({radius, width / 2, height}));
  cr->begin_new_sub_path();
  cr->move_to(x, y + height);
  cr->line_to(x, y + r);
  cr->arc(x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
  cr->line_to(x + width - r, y);
  cr->arc(x + width - r, y + r, r, 1.5 * std::numbers::pi, 2 * std::numbers::pi);
  cr->line_to(x + width, y + height);
  cr->close_path();
}

void appendRoundOrRoundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                                   double height, bool isRound, double radius) {
  // Without a new sub-path, the first arc would be joined by a line to wherever the caller's path
  // ended.
  cr->begin_new_sub_path();
  if (isRound) {
    // A 40 by 20 area gets a centred circle of radius 10, not a pill.
    const double r = std::min(width, height) / 2;
    cr->arc(x + width / 2, y + height / 2, r, 0, 2 * std::numbers::pi);
    cr->close_path();
    return;
  }
  const double r = std::max(0.0, std::min({radius, width / 2, height / 2}));
  cr->arc(x + width - r, y + r, r, -std::numbers::pi / 2, 0);
  cr->arc(x + width - r, y + height - r, r, 0, std::numbers::pi / 2);
  cr->arc(x + r, y + height - r, r, std::numbers::pi / 2, std::numbers::pi);
  cr->arc(x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
  cr->close_path();
}

std::string topRoundedRectangleCss(double radius) {
  return fmt::format("border-radius: {0:g}px {0:g}px 0 0;", radius);
}

std::string roundOrRoundedRectangleCss(bool isRound, double radius) {
  // CSS scales oversized radii down to fit, so 9999px turns a square box into a circle.
  return isRound ? std::string("border-radius: 9999px;") : fmt::format("border-radius: {:g}px;", radius);
}
