/*
 * Builds the labels, buttons, switches, badges and dividers that the script screens are assembled
 * from. Each function returns a reference to a managed widget, so the caller must put it into a
 * container, which then owns it. Looks come almost wholly from CSS classes, while sizes and
 * alignment are set in code. The richer pieces are layered on the simpler ones: plate() uses
 * lineLabel() and plainButton(), and the badges use box() and label().
 */
#include "userscripts/views/TalvoScriptsParts.h"

namespace scriptsparts {

namespace {

constexpr struct {
  int width = 190;
  int height = 52;
} plateSize;

// Equals the .ts-switch rule with its padding: 48 + 2 × 3 = 54 wide and 26 + 2 × 3 = 32 high.
// Change both together.
constexpr struct {
  int width = 54;
  int height = 32;
} switchSize;

constexpr int smallBadgeEdge = 46;

} // namespace

Gtk::Label& label(const std::string& text, std::initializer_list<const char*> classes, float xalign) {
  auto& made = *Gtk::make_managed<Gtk::Label>(text);
  // Names and descriptions come from scripts: never read as markup.
  made.set_use_markup(false);
  made.set_xalign(xalign);
  made.set_wrap(true);
  // Breaks inside a word when it has to, so a long unbroken string cannot force the panel wider.
  made.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  for (const char* name : classes) made.add_css_class(name);
  return made;
}

Gtk::Label& lineLabel(const std::string& text, std::initializer_list<const char*> classes) {
  auto& made = label(text, classes);
  made.set_wrap(false);
  made.set_single_line_mode(true);
  made.set_ellipsize(Pango::EllipsizeMode::END);
  return made;
}

Gtk::Box& box(Gtk::Orientation orientation, int spacing, std::initializer_list<const char*> classes) {
  auto& made = *Gtk::make_managed<Gtk::Box>(orientation, spacing);
  for (const char* name : classes) made.add_css_class(name);
  return made;
}

// A null name leaves the widget name alone, for callers that set one later. The child must not
// have a parent yet. The action is not tracked, so whatever it captures has to outlive the button.
Gtk::Button& plainButton(Gtk::Widget& child, const char* name, std::function<void()> action) {
  auto& button = *Gtk::make_managed<Gtk::Button>();
  button.add_css_class("ts-plain");
  button.set_child(child);
  if (name) button.set_name(name);
  button.signal_clicked().connect(std::move(action));
  return button;
}

Gtk::Button& plate(const std::string& text, const char* fillClass, bool prominent, const char* name,
                   std::function<void()> action) {
  // The fill goes on the label, not the button, because ts-plain removes the button's own
  // background.
  auto& title = lineLabel(text, {"ts-plate", fillClass});
  title.set_xalign(0.5);
  if (prominent) title.add_css_class("ts-prominent");
  title.set_size_request(plateSize.width, plateSize.height);
  auto& button = plainButton(title, name, std::move(action));
  button.set_halign(Gtk::Align::CENTER);
  return button;
}

Gtk::Box& switchLook(bool isOn) {
  auto& track = box(Gtk::Orientation::HORIZONTAL, 0, {"ts-switch"});
  if (isOn) track.add_css_class("ts-on");
  track.set_size_request(switchSize.width, switchSize.height);
  track.set_valign(Gtk::Align::CENTER);
  track.set_halign(Gtk::Align::CENTER);
  // The track keeps its size: the knob's own stretch must not reach the row.
  track.set_hexpand(false);
  track.set_vexpand(false);
  auto& knob = box(Gtk::Orientation::HORIZONTAL, 0, {"ts-knob"});
  // The knob is given the track's whole inner width, and its alignment then picks the end. With 48
  // inside and a 26 knob, on sits 22 further along than off.
  knob.set_hexpand(true);
  knob.set_halign(isOn ? Gtk::Align::END : Gtk::Align::START);
  knob.set_valign(Gtk::Align::CENTER);
  track.append(knob);
  return track;
}

Gtk::Widget& smallBadge() {
  auto& tile = box(Gtk::Orientation::VERTICAL, 0, {"ts-badge-small"});
  tile.set_size_request(smallBadgeEdge, smallBadgeEdge);
  tile.set_valign(Gtk::Align::CENTER);
  // An explicit false stops the mark's own vertical expand from passing up and stretching the row.
  tile.set_vexpand(false);
  auto& mark = label("JS", {}, 0.5);
  mark.set_vexpand(true);
  tile.append(mark);
  return tile;
}

// The tile's size comes from the style sheet. At an edge of 102, its 68 width leaves 17 on each
// side.
Gtk::Widget& largeBadge(int edge) {
  auto& square = box(Gtk::Orientation::VERTICAL, 0, {"ts-card", "ts-round-26"});
  square.set_size_request(edge, edge);
  square.set_halign(Gtk::Align::CENTER);
  square.set_vexpand(false);
  auto& tile = box(Gtk::Orientation::VERTICAL, 0, {"ts-badge-tile"});
  tile.set_halign(Gtk::Align::CENTER);
  tile.set_valign(Gtk::Align::CENTER);
  tile.set_vexpand(true);
  auto& mark = label("JS", {}, 0.5);
  mark.set_vexpand(true);
  tile.append(mark);
  square.append(tile);
  return square;
}

// Only the inset is set here; the 1px thickness comes from the .ts-divider rule.
Gtk::Widget& divider(int leadingInset) {
  auto& line = box(Gtk::Orientation::HORIZONTAL, 0, {"ts-divider"});
  line.set_margin_start(leadingInset);
  return line;
}

} // namespace scriptsparts
