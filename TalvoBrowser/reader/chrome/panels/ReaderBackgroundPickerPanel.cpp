/*
 * Lays out a header and a two-column scrolling grid with one tile per background texture.
 * makeTile() stacks the picture, shade, text, check mark and border in an overlay inside a button
 * and keeps their pointers in that texture's slot of tiles. refresh() then goes through the slots
 * to apply the theme and mark the selected texture, so the tiles must all exist before it runs. A
 * click writes the selection binding and nothing else, which leaves the marks as they are until
 * the next refresh().
 */
#include "reader/chrome/panels/ReaderBackgroundPickerPanel.h"

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/bookshelf/background/ReaderReadingBackground.h"
#include "reader/chrome/panels/ReaderPanelPalette.h"
#include "reader/chrome/panels/ReaderPanelWidgets.h"

namespace reader {
namespace {

// Returns the part after the last dot, so a key "a.b.c" gives "c". With no dot, rfind() returns
// npos, adding 1 wraps it to 0, and the whole key comes back.
std::string caseName(ReaderBackgroundTexture texture) {
  const auto key = titleKey(texture);
  return std::string(key.substr(key.rfind('.') + 1));
}

} // namespace

ReaderBackgroundPickerPanel::ReaderBackgroundPickerPanel(ReaderBackgroundPickerPanelInputs given)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), inputs(std::move(given)) {
  set_name("reader.backgroundPicker.panel");
  set_margin_start(22);
  set_margin_end(22);
  set_margin_top(18);
  set_margin_bottom(24);

  auto& header = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  title = &makeText(18, "800");
  title->set_text(AppLanguage::localized("reader.appearance"));
  title->set_hexpand(true);
  title->set_size_request(-1, 25);
  header.append(*title);
  const ReaderSurfaceStyle style{.theme = inputs.theme ? inputs.theme() : ReaderTheme::paper};
  // The panel owns this button through dismiss, unlike the managed widgets around it. The style
  // given here is a starting one that refresh() replaces.
  dismiss = std::make_unique<ReaderPanelDismissButton>(style, [this] {
    if (inputs.close) inputs.close();
  });
  dismiss->set_name("reader.backgroundPicker.close");
  header.append(*dismiss);
  append(header);

  auto& scroller = *Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // Gives the scrollbar its own space, so it does not lie over the right-hand tiles.
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  auto& grid = *Gtk::make_managed<Gtk::Grid>();
  grid.set_column_spacing(12);
  grid.set_row_spacing(10);
  grid.set_column_homogeneous(true);
  grid.set_margin_bottom(24);
  int cell = 0;
  for (auto texture : allReaderBackgroundTextures) {
    // Fills the grid row by row: cell 5 goes to column 5 % 2 = 1 and row 5 / 2 = 2.
    grid.attach(makeTile(texture), cell % 2, cell / 2);
    ++cell;
  }
  scroller.set_child(grid);
  append(scroller);
  refresh();
}

Gtk::Button& ReaderBackgroundPickerPanel::makeTile(ReaderBackgroundTexture texture) {
  // index() adds 1 to the raw value, so raw -1 uses slot 0 and raw 8 the last of the ten slots.
  // Another texture past that needs a larger array.
  auto& slot = tiles[index(texture)];
  auto& button = plainButton("reader.backgroundPicker.tile." + caseName(texture));
  button.set_hexpand(true);
  // The width of 10 is just a low minimum. The real width comes from the equal columns, which can
  // then shrink with the panel.
  button.set_size_request(10, tileHeight);
  auto& layers = *Gtk::make_managed<Gtk::Overlay>();
  // Hidden overflow and the 16px radius set below work together: the radius gives the shape and
  // the overflow setting cuts the picture and shade to it.
  layers.set_overflow(Gtk::Overflow::HIDDEN);
  layers.set_size_request(-1, tileHeight);
  applyWidgetCss(layers, "* { border-radius: 16px; }");
  // The picture over its solid colour (the theme's page colour for followTheme).
  slot.picture = Gtk::make_managed<ReaderReadingBackground>(texture, ReaderColor{});
  // The empty colour passed to the picture is a placeholder, which refresh() replaces with the
  // theme's background colour.
  layers.set_child(*slot.picture);
  slot.shade = Gtk::make_managed<Gtk::Box>();
  slot.shade->set_can_target(false);
  layers.add_overlay(*slot.shade);

  slot.text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  slot.text->set_halign(Gtk::Align::FILL);
  slot.text->set_valign(Gtk::Align::END);
  slot.text->set_margin_start(12);
  slot.text->set_margin_end(12);
  slot.text->set_margin_top(8);
  slot.text->set_margin_bottom(8);
  auto& name = makeText(15, "800");
  name.set_text(AppLanguage::localized(titleKey(texture)));
  name.set_ellipsize(Pango::EllipsizeMode::END);
  name.set_xalign(0);
  auto& note = makeText(11, "normal");
  note.set_text(AppLanguage::localized(noteKey(texture)));
  note.set_wrap(true);
  note.set_lines(2);
  note.set_ellipsize(Pango::EllipsizeMode::END);
  note.set_xalign(0);
  // A natural width of one character keeps a long note from widening its column. With hexpand the
  // label still fills the tile, wraps there and is cut with an ellipsis after two lines.
  note.set_max_width_chars(1);
  note.set_hexpand(true);
  slot.text->append(name);
  slot.text->append(note);
  layers.add_overlay(*slot.text);
  // Keeps tall text inside the tile's bounds.
  layers.set_clip_overlay(*slot.text, true);

  auto& check = makeIcon(TalvoIconAsset::done, 18);
  check.set_halign(Gtk::Align::END);
  check.set_valign(Gtk::Align::START);
  check.set_margin_top(8);
  check.set_margin_end(8);
  layers.add_overlay(check);
  slot.check = &check;

  // Added last so that it is drawn over the other layers. It is a separate box so the line can
  // change without touching the picture.
  slot.border = Gtk::make_managed<Gtk::Box>();
  slot.border->set_can_target(false);
  layers.add_overlay(*slot.border);
  button.set_child(layers);
  describe(button, titleKey(texture), noteKey(texture));
  button.signal_clicked().connect([this, texture] { inputs.selection.write(texture); });
  slot.button = &button;
  return button;
}

// Tells whether the tile's picture widget holds an image at the moment. It relies on makeTile()
// having filled the slot.
bool ReaderBackgroundPickerPanel::hasPicture(ReaderBackgroundTexture texture) const {
  return static_cast<bool>(tiles[index(texture)].picture->picture());
}

void ReaderBackgroundPickerPanel::refresh() {
  const auto theme = inputs.theme ? inputs.theme() : ReaderTheme::paper;
  const auto palette = ReaderPanelPalette::forTheme(theme);
  setForeground(*this, palette.primary);
  dismiss->setStyle(ReaderSurfaceStyle{.theme = theme});
  const auto selected = inputs.selection();
  for (auto texture : allReaderBackgroundTextures) {
    auto& slot = tiles[index(texture)];
    const bool isSelected = selected == texture;
    // The texture's own colour from baseColor() if it has one, otherwise the theme's text colour.
    // The text, the check mark and the selected border all use it, so they suit the tile and not
    // the panel around it.
    const auto ink = baseColor(texture).value_or(textColor(theme));
    // Set again on each refresh because the background colour depends on the theme, even though
    // the tile's texture stays the same.
    slot.picture->set(texture, backgroundColor(theme));
    // Each shade starts from its own colour made clear: GTK blends the stops unpremultiplied.
    const char* shade = texture == ReaderBackgroundTexture::nightSky ? "rgba(0,0,0,0), rgba(0,0,0,0.3)"
                                                                     : "rgba(255,255,255,0), rgba(255,255,255,0.2)";
    applyWidgetCss(*slot.shade, std::string("* { background: linear-gradient(to bottom, ") + shade + "); }");
    setForeground(*slot.text, withOpacity(ink, 0.92));
    setForeground(*slot.check, ink);
    slot.check->set_visible(isSelected);
    // The selected tile gets a 2px line in its ink colour, the others 1px in the panel's divider
    // colour.
    applyWidgetCss(*slot.border, "* { border-radius: 16px; border: " + std::string(isSelected ? "2px" : "1px") +
                                     " solid " + cssColor(isSelected ? withOpacity(ink, 0.82) : palette.divider) +
                                     "; }");
    markSelected(*slot.button, isSelected);
    setAccessibleDescription(*slot.button, AppLanguage::localized(noteKey(texture)));
  }
}

} // namespace reader
