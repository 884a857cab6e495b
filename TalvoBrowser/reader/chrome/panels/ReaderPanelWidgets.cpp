/*
 * Builds the small widgets the panels are assembled from and gives them their style, accessible
 * texts and hover help. Builders return references to managed widgets, so the container a caller
 * puts them in takes over their lifetime. Colour is mostly inherited: a foreground set on a parent
 * reaches the button, icon and bars inside it.
 */
#include "reader/chrome/panels/ReaderPanelWidgets.h"

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "reader/chrome/ReaderSurfaceStyle.h"

namespace reader {

Gtk::Button& plainButton(const std::string& name) {
  auto& button = *Gtk::make_managed<Gtk::Button>();
  button.set_name(name);
  // A click leaves keyboard focus where it was.
  button.set_focus_on_click(false);
  button.add_css_class("flat");
  applyWidgetCss(button, "* { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; "
                         "min-width: 0; color: inherit; outline-offset: -2px; }");
  return button;
}

void styleText(Gtk::Label& label, double size, std::string_view weight, const ReaderColor* colour) {
  std::string css =
      "* { font-size: " + std::to_string(static_cast<int>(size)) + "px; font-weight: " + std::string(weight) + ";";
  if (colour) css += " color: " + cssColor(*colour) + ";";
  applyWidgetCss(label, css + " }");
}

Gtk::Label& makeText(double size, std::string_view weight) {
  auto& label = *Gtk::make_managed<Gtk::Label>();
  styleText(label, size, weight);
  return label;
}

namespace {

// An icon pointing right: the shape turned a quarter about its centre.
class TurnedIcon : public TalvoIcon {
public:
  using TalvoIcon::TalvoIcon;

protected:
  // Transforms apply to the drawing in reverse order: the centre moves to the origin, the turn
  // happens there, then it moves back. In a 20 by 20 icon the bottom middle (10, 20) becomes (0,
  // 10), turns to (10, 0) and ends at (20, 10), so a shape pointing down points right. Save and
  // restore keep the turn from leaking into later drawing.
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    const float width = static_cast<float>(get_width()), height = static_cast<float>(get_height());
    auto* shot = snapshot->gobj();
    gtk_snapshot_save(shot);
    graphene_point_t centre = GRAPHENE_POINT_INIT(width / 2, height / 2);
    gtk_snapshot_translate(shot, &centre);
    gtk_snapshot_rotate(shot, -90);
    graphene_point_t back = GRAPHENE_POINT_INIT(-width / 2, -height / 2);
    gtk_snapshot_translate(shot, &back);
    TalvoIcon::snapshot_vfunc(snapshot);
    gtk_snapshot_restore(shot);
  }
};

} // namespace

// The extra text lands inside the same CSS rule, so it must consist of whole declarations.
void setForeground(Gtk::Widget& widget, ReaderColor colour, std::string_view extra) {
  applyWidgetCss(widget, "* { color: " + cssColor(colour) + "; " + std::string(extra) + " }");
}

TalvoIcon& makeIcon(TalvoIconAsset asset, int size, ReaderIconTurn turn) {
  auto& icon = turn == ReaderIconTurn::pointingRight ? *Gtk::make_managed<TurnedIcon>(asset, size)
                                                     : *Gtk::make_managed<TalvoIcon>(asset, size);
  // Mirroring is set on the icon itself, so only the quarter turn needs the subclass.
  icon.setMirrored(turn == ReaderIconTurn::mirrored);
  icon.set_halign(Gtk::Align::CENTER);
  icon.set_valign(Gtk::Align::CENTER);
  return icon;
}

// Three bars come to 3 * 2 + 2 * 3 = 12 pixels high.
Gtk::Widget& makeLineBars(int count) {
  auto& stack = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
  stack.set_halign(Gtk::Align::CENTER);
  stack.set_valign(Gtk::Align::CENTER);
  for (int i = 0; i < count; ++i) {
    auto& bar = *Gtk::make_managed<Gtk::Box>();
    bar.set_size_request(20, 2);
    // currentColor makes the bars follow the foreground of whatever holds them.
    applyWidgetCss(bar, "* { background: currentColor; border-radius: 1px; min-height: 2px; }");
    stack.append(bar);
  }
  return stack;
}

void markSelected(Gtk::Widget& widget, bool selected) {
  setAccessibleSelected(widget, selected);
  // The state is also given as text, through the same description call describe() uses for its
  // hint.
  setAccessibleDescription(widget, AppLanguage::localized(selected ? "common.on" : "common.off"));
}

void describe(Gtk::Widget& widget, std::string_view labelKey, std::string_view hintKey) {
  const auto label = AppLanguage::localized(labelKey);
  setAccessibleLabel(widget, label);
  palvik::setTooltip(widget, label);
  // Without a hint the description is left untouched.
  if (!hintKey.empty()) setAccessibleDescription(widget, AppLanguage::localized(hintKey));
}

} // namespace reader
