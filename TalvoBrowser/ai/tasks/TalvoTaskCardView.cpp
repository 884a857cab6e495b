/*
 * Builds the frame the task cards share and puts it in a layer that dims the window and sizes the
 * card. The constructor assembles header, body and footer once; a subclass then fills the body,
 * sets the title and connects the close button itself. Actions that may remove the card go through
 * afterEvent, which postpones them to an idle callback of the main loop.
 */
#include "ai/tasks/TalvoTaskCardView.h"

#include "ai/tasks/TalvoTaskStyle.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"

namespace {

constexpr int headerPadding = 18;
constexpr int closeIconSize = 14;

} // namespace

// The size rule outlives this constructor, so it captures kind by value.
TalvoTaskCardView::TalvoTaskCardView(TalvoTaskCard kind, const std::string& name, std::function<void()> backdropPressed)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      layer(
          card, [kind](int width, int height) { return talvoTaskCardSize(kind, width, height); },
          TalvoTaskCardMetrics::backdropOpacity, std::move(backdropPressed)) {
  installTalvoTaskStyle();
  set_name(name);
  set_hexpand(true);
  set_vexpand(true);

  card.add_css_class("ai-task-card");
  card.set_name(name + ".card");
  card.property_accessible_role() = Gtk::Accessible::Role::DIALOG;
  setAccessibleModal(card, true);

  header.set_margin(headerPadding);
  title.add_css_class("ai-task-title");
  title.set_xalign(0);
  title.set_wrap(true);
  title.property_accessible_role() = Gtk::Accessible::Role::HEADING;
  spacer.set_hexpand(true);
  close.set_name(name + ".close");
  close.add_css_class("ai-task-close");
  close.set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, closeIconSize));
  close.set_valign(Gtk::Align::CENTER);
  header.append(title);
  header.append(spacer);
  header.append(close);
  card.append(header);
  card.append(topDivider);

  // Without sideways scrolling the body is held to the card's width, so long labels wrap instead
  // of running out of view.
  scroll.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll.set_overlay_scrolling(false);
  scroll.set_vexpand(true);
  scroll.set_child(bodyBox);
  card.append(scroll);

  bottomDivider.set_visible(false);
  footerRow.set_visible(false);
  footerRow.set_margin(headerPadding);
  card.append(bottomDivider);
  card.append(footerRow);

  append(layer);
}

TalvoTaskCardView::~TalvoTaskCardView() = default;

// The closure moves into the idle slot, and track_obj cancels it if this view is destroyed first,
// so an action that captures the view cannot run on a dead one.
void TalvoTaskCardView::afterEvent(std::function<void()> action) {
  if (!action) return;
  // Ahead of resizes and redraws: a spinning card repaints back to back on a slow
  // machine. (glibmm leaves an idle asked for at PRIORITY_DEFAULT at the idle priority.)
  Glib::signal_idle().connect_once(sigc::track_obj([action = std::move(action)] { action(); }, *this),
                                   Glib::PRIORITY_HIGH_IDLE);
}

Gtk::Box& TalvoTaskCardView::footer() {
  bottomDivider.set_visible(true);
  footerRow.set_visible(true);
  return footerRow;
}
