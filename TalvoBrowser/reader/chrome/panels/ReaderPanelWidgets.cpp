#include "reader/chrome/panels/ReaderPanelWidgets.h"

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/chrome/ReaderSurfaceStyle.h"

namespace reader {

Gtk::Button& plainButton(const std::string& name) {
  auto& button = *Gtk::make_managed<Gtk::Button>();
  button.set_name(name);
  button.set_focus_on_click(false);
  button.add_css_class("flat");
  applyWidgetCss(button, "* { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; "
                         "min-width: 0; color: inherit; outline-offset: -2px; }");
  return button;
}

void styleText(Gtk::Label& label, double size, std::string_view weight, const ReaderColor* colour) {
  std::string css = "* { font-size: " + std::to_string(static_cast<int>(size)) + "px; font-weight: " +
                    std::string(weight) + ";";
  if (colour) css += " color: " + cssColor(*colour) + ";";
  applyWidgetCss(label, css + " }");
}

Gtk::Label& makeText(double size, std::string_view weight) {
  auto& label = *Gtk::make_managed<Gtk::Label>();
  styleText(label, size, weight);
  return label;
}

namespace {
// The turn an icon was made with; its colour is set later in the same style sheet.
const char* turnKey = "reader-panel-icon-turn";

std::string turnOf(Gtk::Widget& widget) {
  const auto* turn = static_cast<const char*>(g_object_get_data(G_OBJECT(widget.gobj()), turnKey));
  return turn ? std::string(turn) : std::string();
}
} // namespace

void setForeground(Gtk::Widget& widget, ReaderColor colour, std::string_view extra) {
  applyWidgetCss(widget, "* { color: " + cssColor(colour) + "; " + std::string(extra) + turnOf(widget) + " }");
}

TalvoIcon& makeIcon(TalvoIconAsset asset, int size, ReaderIconTurn turn) {
  auto& icon = *Gtk::make_managed<TalvoIcon>(asset, size);
  icon.set_halign(Gtk::Align::CENTER);
  icon.set_valign(Gtk::Align::CENTER);
  const auto half = std::to_string(size / 2) + "px";
  std::string transform;
  if (turn == ReaderIconTurn::pointingRight)
    transform = "transform: translate(" + half + ", " + half + ") rotate(-90deg) translate(-" + half + ", -" + half + ");";
  if (turn == ReaderIconTurn::mirrored) transform = "transform: translate(" + std::to_string(size) + "px, 0) scale(-1, 1);";
  if (!transform.empty()) {
    g_object_set_data_full(G_OBJECT(icon.gobj()), turnKey, g_strdup(transform.c_str()), g_free);
    applyWidgetCss(icon, "* { " + transform + " }");
  }
  return icon;
}

Gtk::Widget& makeLineBars(int count) {
  auto& stack = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
  stack.set_halign(Gtk::Align::CENTER);
  stack.set_valign(Gtk::Align::CENTER);
  for (int i = 0; i < count; ++i) {
    auto& bar = *Gtk::make_managed<Gtk::Box>();
    bar.set_size_request(20, 2);
    applyWidgetCss(bar, "* { background: currentColor; border-radius: 1px; min-height: 2px; }");
    stack.append(bar);
  }
  return stack;
}

void markSelected(Gtk::Widget& widget, bool selected) {
  setAccessibleSelected(widget, selected);
  setAccessibleDescription(widget, AppLanguage::localized(selected ? "common.on" : "common.off"));
}

void describe(Gtk::Widget& widget, std::string_view labelKey, std::string_view hintKey) {
  const auto label = AppLanguage::localized(labelKey);
  setAccessibleLabel(widget, label);
  widget.set_tooltip_text(label);
  if (!hintKey.empty()) setAccessibleDescription(widget, AppLanguage::localized(hintKey));
}

} // namespace reader
