/*
 * Builds two rows of theme swatches plus a background button, and paints the marks of what is
 * chosen. The constructor creates the widgets and files each swatch and its check mark under the
 * theme's raw value; refresh() later finds them by that index and restyles them. A click writes
 * the theme binding or calls the picker callback and changes no mark itself, so refresh() has to
 * run after the state changes, and once after construction for the faces to get their colours. The
 * first row uses its own layout, because its last child is wider than the others.
 */
#include "reader/chrome/panels/ReaderThemeBackgroundRows.h"

#include <cmath>
#include <string>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/chrome/panels/ReaderPanelMeasures.h"
#include "reader/chrome/panels/ReaderPanelWidgets.h"

namespace reader {
namespace {

// Used between the two rows and between the cells of each row, so the grid has equal gaps both
// ways.
constexpr int rowGap = 10;
// The background button's face: room before the text, between the parts, and after the chevron.
constexpr int backgroundFaceInset = 4;
constexpr int backgroundFaceGap = 2;
constexpr int backgroundChevronInset = 3;
// With the inset below, the dot covers 4 to 12 from the top of a face 31 high, clear of the
// rounded corner.
constexpr int badgeSize = 8;
constexpr int badgeInset = 4;

// Takes what follows the last dot of the title key: "a.b.mist" gives "mist". A key with no dot
// comes back whole, because `npos + 1` wraps to 0.
std::string caseName(ReaderTheme theme) {
  const auto key = titleKey(theme);
  return std::string(key.substr(key.rfind('.') + 1));
}

// The first row: five swatches of w = (W − 50) / 6.38 and the button of 1.38 w, 10 apart.
class ThemeFirstRow : public Gtk::Widget {
public:
  ThemeFirstRow() { set_hexpand(true); }
  // Children set with set_parent must be unparented before the widget goes. Each unparent removes
  // the first child, so the loop asks for a new first child until none is left.
  ~ThemeFirstRow() override {
    while (auto* child = get_first_child()) child->unparent();
  }
  // Children are laid out in the order they are added, and the last one gets the button's width,
  // so the background button must come last.
  void add(Gtk::Widget& child) { child.set_parent(*this); }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
  void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    // Asks for no width, so the row never forces the panel wider; the height is fixed at
    // rowHeight. A baseline of -1 means there is none.
    minimum = 0;
    natural = orientation == Gtk::Orientation::VERTICAL ? ReaderThemeBackgroundRows::rowHeight : 0;
    if (orientation == Gtk::Orientation::VERTICAL) minimum = natural;
    minimumBaseline = naturalBaseline = -1;
  }
  void size_allocate_vfunc(int width, int height, int) override {
    // With a width of 369 a swatch is 319 / 6.38 = 50 and the button 69. The swatches start at 0,
    // 60, 120, 180 and 240, and the button at 300, ending exactly at 369.
    const double swatch = themeSwatchWidth(width);
    double x = 0;
    for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
      const double childWidth = child->get_next_sibling() ? swatch : backgroundButtonWidth(width);
      int ignored = 0, minimum = 0;
      child->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, ignored, ignored, ignored);
      // `x` stays unrounded and each place is rounded by itself, so errors don't add up. At a
      // width of 360 a swatch is about 48.59: the second starts at 59, the third at 117, and the
      // button runs from 293 to 360.
      Gtk::Allocation place(static_cast<int>(std::lround(x)), 0, static_cast<int>(std::lround(childWidth)), height);
      // A child narrower than its minimum is not drawn: a width of 0 shows nothing.
      child->set_child_visible(place.get_width() >= minimum && place.get_width() > 0);
      child->size_allocate(place, -1);
      x += childWidth + rowGap;
    }
  }
};

} // namespace

bool isThemeSwatchSelected(ReaderTheme swatch, ReaderTheme currentTheme, bool nightMode,
                           ReaderBackgroundTexture background) {
  // The night swatch follows the night mode flag alone, whatever the theme or texture. The others
  // need the matching theme and no texture of their own, so choosing a texture clears their marks.
  if (swatch == ReaderTheme::night) return nightMode;
  return background == ReaderBackgroundTexture::followTheme && currentTheme == swatch;
}

ReaderThemeBackgroundRows::ReaderThemeBackgroundRows(ReaderThemeBackgroundRowsInputs given)
    : Gtk::Box(Gtk::Orientation::VERTICAL, rowGap), inputs(std::move(given)) {
  set_name("reader.pageSettings.themes");
  // Not managed: it unparents its children itself, which needs a live widget.
  firstRowOwner = std::make_unique<ThemeFirstRow>();
  // The member is a plain Gtk::Widget because the header cannot name this file-local class; the
  // cast gives access to add().
  auto* first = static_cast<ThemeFirstRow*>(firstRowOwner.get());
  first->set_size_request(-1, rowHeight);
  for (auto theme : firstRowThemes) first->add(makeSwatch(theme));

  background = &plainButton("reader.pageSettings.background");
  auto& layers = *Gtk::make_managed<Gtk::Overlay>();
  layers.set_overflow(Gtk::Overflow::HIDDEN);
  layers.set_name("reader.pageSettings.backgroundFace");
  layers.set_size_request(-1, rowHeight);
  // The text, the gallery icon and the chevron side by side: the icon never lies over the text.
  auto& face = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, backgroundFaceGap);
  face.set_hexpand(true);
  face.set_margin_start(backgroundFaceInset);
  face.set_margin_end(backgroundChevronInset);
  layers.set_child(face);
  auto& text = makeText(12, "bold");
  text.set_name("reader.pageSettings.background.text");
  // An ellipsized label can shrink. That keeps the button's minimum width low, which matters
  // because the row hides a child that gets less than its minimum.
  text.set_ellipsize(Pango::EllipsizeMode::END);
  text.set_hexpand(true);
  text.set_halign(Gtk::Align::CENTER);
  text.set_text(AppLanguage::localized("reader.appearanceCompact"));
  const auto textColour = ReaderColor::rgb255(111, 124, 132);
  styleText(text, 12, "bold", &textColour);
  face.append(text);
  auto& gallery = makeIcon(TalvoIconAsset::gallery, 20);
  gallery.set_name("reader.pageSettings.background.icon");
  gallery.set_valign(Gtk::Align::CENTER);
  setForeground(gallery, withOpacity(ReaderColor::rgb255(127, 144, 153), 0.18));
  face.append(gallery);
  auto& chevron = makeIcon(TalvoIconAsset::nextDown, 16, ReaderIconTurn::pointingRight);
  chevron.set_valign(Gtk::Align::CENTER);
  setForeground(chevron, ReaderColor::rgb255(122, 135, 144));
  face.append(chevron);
  auto& dot = *Gtk::make_managed<Gtk::Box>();
  // A whole 8-point dot in the top-trailing corner, inside the rounded face: cut by the corner, a
  // sliver of it read as a drawing fault.
  dot.set_name("reader.pageSettings.background.badge");
  dot.set_size_request(badgeSize, badgeSize);
  dot.set_halign(Gtk::Align::END);
  dot.set_valign(Gtk::Align::START);
  dot.set_margin_top(badgeInset);
  dot.set_margin_end(badgeInset);
  applyWidgetCss(dot, "* { background: rgb(255,73,58); border-radius: 50%; min-width: " + std::to_string(badgeSize) +
                          "px; min-height: " + std::to_string(badgeSize) + "px; }");
  layers.add_overlay(dot);
  background->set_child(layers);
  background->signal_clicked().connect([this] {
    // The callback is optional; without one a click does nothing.
    if (inputs.openBackgroundPicker) inputs.openBackgroundPicker();
  });
  describe(*background, "reader.appearance");
  first->add(*background);
  firstRow = first;
  append(*first);

  auto& second = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowGap);
  // Six equal cells: in a width of 350 each gets (350 − 5 × 10) / 6 = 50.
  second.set_homogeneous(true);
  second.set_size_request(-1, rowHeight);
  for (auto theme : secondRowThemes) second.append(makeSwatch(theme));
  append(second);
}

// Members are destroyed before the Gtk::Box base, so the first row is deleted while the box that
// holds it still exists.
ReaderThemeBackgroundRows::~ReaderThemeBackgroundRows() = default;

// Call once per theme: a second call would overwrite the stored pointers, and refresh() would no
// longer reach the first button. The nesting of button, overlay and face is relied on by
// refreshSwatch().
Gtk::Button& ReaderThemeBackgroundRows::makeSwatch(ReaderTheme theme) {
  auto& button = plainButton("reader.pageSettings.theme." + caseName(theme));
  button.set_hexpand(true);
  auto& layers = *Gtk::make_managed<Gtk::Overlay>();
  auto& face = *Gtk::make_managed<Gtk::Box>();
  face.set_size_request(-1, rowHeight);
  face.set_hexpand(true);
  face.set_name("reader.pageSettings.themeFace");
  layers.set_child(face);
  auto& mark = makeIcon(TalvoIconAsset::done, 17);
  setForeground(mark, textColor(theme));
  mark.set_visible(false);
  layers.add_overlay(mark);
  layers.set_clip_overlay(mark, true);
  button.set_child(layers);
  describe(button, titleKey(theme));
  button.signal_clicked().connect([this, theme] { inputs.theme.write(theme); });
  // The two arrays have 11 slots for the 5 + 6 themes and are not range-checked, so raw values
  // must stay within 0 to 10. A new theme needs larger arrays and a place in one of the rows.
  swatches[static_cast<std::size_t>(toRaw(theme))] = &button;
  swatchMarks[static_cast<std::size_t>(toRaw(theme))] = &mark;
  return button;
}

Gtk::Button* ReaderThemeBackgroundRows::swatch(ReaderTheme theme) {
  return swatches[static_cast<std::size_t>(toRaw(theme))];
}

void ReaderThemeBackgroundRows::refreshSwatch(ReaderTheme theme, bool selected, const ReaderPanelPalette& palette) {
  auto* button = swatch(theme);
  // Follows the tree built in makeSwatch() with an unchecked cast; change the two together.
  auto* face = static_cast<Gtk::Overlay*>(button->get_child())->get_child();
  // The selected border uses the theme's own text colour, so it stands out against that theme's
  // background.
  const auto border = selected ? withOpacity(textColor(theme), 0.9) : palette.divider;
  // The minimum height excludes the border: 27 plus two borders of 2 is 31, the row height. With
  // the 1px border it comes to 29, and the face's size request keeps it at 31, so selecting a
  // swatch doesn't move the layout.
  applyWidgetCss(*face, "* { background: " + cssColor(backgroundColor(theme)) +
                            "; border-radius: 10px; border: " + (selected ? "2px" : "1px") + " solid " +
                            cssColor(border) + "; box-shadow: " + (selected ? "0 1px 3px rgba(0,0,0,0.16)" : "none") +
                            "; min-height: 27px; }");
  swatchMarks[static_cast<std::size_t>(toRaw(theme))]->set_visible(selected);
  markSelected(*button, selected);
}

void ReaderThemeBackgroundRows::refresh(const ReaderPanelPalette& palette) {
  const auto current = inputs.theme();
  const bool night = inputs.isNightModeEnabled && inputs.isNightModeEnabled();
  // Without a getter the background counts as following the theme, so the swatches can still be
  // marked; a missing night mode getter counts as off.
  const auto texture = inputs.backgroundTexture ? inputs.backgroundTexture() : ReaderBackgroundTexture::followTheme;
  // Every theme in this list needs a swatch from the constructor, as refreshSwatch() uses the
  // stored pointers without a null check.
  for (auto theme : allReaderThemes)
    refreshSwatch(theme, isThemeSwatchSelected(theme, current, night, texture), palette);

  const bool active = texture != ReaderBackgroundTexture::followTheme;
  auto* face = background->get_child();
  // The fills are fixed colours, as are the button's text and icons, so they stay readable
  // together under any theme. Just the active border comes from the palette.
  const auto fill = active ? ReaderColor::rgb255(226, 240, 232) : ReaderColor::rgb255(234, 246, 250);
  const auto border = active ? withOpacity(palette.primary, 0.8) : ReaderColor::rgb255(199, 208, 212);
  applyWidgetCss(*face, "* { background: " + cssColor(fill) +
                            "; border-radius: 10px; border: " + (active ? "2px" : "1px") + " solid " +
                            cssColor(border) + "; box-shadow: 0 1px 2px rgba(0,0,0,0.12); }");
  markSelected(*background, active);
  // The button's visible text never changes, so the chosen texture's name is given to assistive
  // tools here.
  setAccessibleDescription(*background, AppLanguage::localized(titleKey(texture)));
}

} // namespace reader
