/*
 * Builds the modal frame that a form fills through formArea(), titleLabel() and the two button
 * accessors. The constructor stacks title, form area and button bar into one card, then hands the
 * card to a PanelLayer together with a callback that works out its size. The cancel button and
 * Escape both run cancelAction. The confirm button gets no handler here, so the derived form has
 * to connect it. epubFieldGroup is a separate helper that wraps a label and an entry owned by the
 * caller.
 */
#include "export/epub/views/EPUBFormCard.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "export/epub/views/EPUBViewStyle.h"

namespace {

constexpr double backdropOpacity = 0.38;
constexpr int buttonBarHeight = 52;
constexpr int formInset = 20;
constexpr int titleInset = 18;

Gtk::Box* divider(Gtk::Orientation orientation) {
  auto* line = Gtk::make_managed<Gtk::Box>();
  line->add_css_class("talvo-epub-divider");
  // The style class sets only a minimum height, so a vertical rule has to ask for its one pixel of
  // width here.
  if (orientation == Gtk::Orientation::VERTICAL) line->set_size_request(1, -1);
  return line;
}

} // namespace

EPUBFormCard::EPUBFormCard(const char* viewName, std::function<void()> cancel)
    : Glib::ObjectBase("EPUBFormCard"), cancelAction(std::move(cancel)) {
  epubviews::installStyle(Gdk::Display::get_default());
  set_name(viewName);
  set_hexpand(true);
  set_vexpand(true);
  setAccessibleModal(*this, true);
  card.add_css_class("talvo-epub-card");
  card.add_css_class("talvo-epub-form");
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.set_focusable(true); // takes the focus from the fields on a backdrop tap

  title.add_css_class("talvo-epub-title");
  title.set_margin_top(titleInset);
  title.set_margin_bottom(titleInset);
  title.set_hexpand(true);
  card.append(title);
  card.append(*divider(Gtk::Orientation::HORIZONTAL));
  form.set_margin(formInset);
  card.append(form);
  card.append(*divider(Gtk::Orientation::HORIZONTAL));
  // The constructor parameter cancel hides the button of the same name and has already been moved
  // from, hence this->cancel.
  for (auto* button : {&this->cancel, &confirm}) {
    button->add_css_class("talvo-epub-plain");
    button->set_hexpand(true);
    button->set_size_request(-1, buttonBarHeight);
  }
  confirm.add_css_class("talvo-epub-confirm");
  // Homogeneous children would give the divider as much width as a button; the two buttons share
  // the spare width through hexpand instead.
  buttons.set_homogeneous(false);
  buttons.append(this->cancel);
  buttons.append(*divider(Gtk::Orientation::VERTICAL));
  buttons.append(confirm);
  card.append(buttons);
  this->cancel.signal_clicked().connect([this] { cancelAction(); });

  panelLayer = std::make_unique<PanelLayer>(
      card,
      [this](int width, int height) {
        // A window 400 wide gives min(430, 400 - 48) = 352, one 1000 wide gives 430, and one
        // narrower than 48 gives 0 rather than a negative width.
        const int cardWidth = std::max(0, std::min(cardMaximumWidth, width - 2 * cardEdgeMargin));
        int minimum = 0, natural = 0, ignored = 0;
        // The natural height is measured for the width just chosen. The result is then capped, so
        // a window 300 high allows a card of at most 252.
        card.measure(Gtk::Orientation::VERTICAL, cardWidth, minimum, natural, ignored, ignored);
        return PanelSize{cardWidth, std::min(natural, std::max(0, height - 2 * cardEdgeMargin))};
      },
      palvik::Rgba{0, 0, 0, backdropOpacity});
  auto backdropTap = Gtk::GestureClick::create();
  backdropTap->signal_released().connect([this](int, double x, double y) {
    // The gesture sits on panelLayer, so x and y are in that widget's coordinates, as isOnPanel is
    // given them.
    if (!panelLayer->isOnPanel(x, y)) card.grab_focus();
  });
  panelLayer->add_controller(backdropTap);
  append(*panelLayer);
  dismissOnEscape(*this, [this] { cancelAction(); });
}

// The returned box is managed, so the caller has to put it into a container; label and field stay
// the caller's own objects.
Gtk::Box& epubFieldGroup(Gtk::Label& label, Gtk::Entry& field, const char* name, bool outlined) {
  auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  label.add_css_class("talvo-epub-label");
  label.set_xalign(0);
  field.set_name(name);
  // Screen readers name the field by the label above it, whatever its language.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(field.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label.gobj(),
                                 nullptr, -1);
  field.add_css_class("talvo-epub-field");
  if (outlined) field.add_css_class("outlined");
  field.set_input_hints(Gtk::InputHints::UPPERCASE_SENTENCES | Gtk::InputHints::NO_SPELLCHECK);
  group->append(label);
  group->append(field);
  return *group;
}
