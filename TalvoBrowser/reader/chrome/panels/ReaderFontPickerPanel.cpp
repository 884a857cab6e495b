/*
 * Offers the font families as rows whose state is taken from the font manager. A click goes to
 * choose(), which asks the manager for the family; when it is ready, the callback writes the
 * selection and closes the picker. Meanwhile the manager's changed signal runs refresh(), which
 * works out each row's badge, sensitivity and typeface again. Without a manager the picker still
 * displays its rows, but clicks do nothing and no change signal is connected.
 */
#include "reader/chrome/panels/ReaderFontPickerPanel.h"

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/chrome/panels/ReaderPanelPalette.h"
#include "reader/chrome/panels/ReaderPanelWidgets.h"

namespace reader {
namespace {

// Passed to the manager when a row's font is requested. The title CSS in refresh() spells out 20px
// itself, so the two have to be changed together.
constexpr double rowTitleSize = 20;
constexpr int wideRowHeight = 72;
constexpr int gridRowHeight = 96;

ReaderColor danger() { return ReaderColor::rgb255(255, 91, 91); }

} // namespace

// The order of the tests decides. A selected family that is being downloaded shows the spinner,
// and a selected family that is not available shows the selected mark, not the download arrow.
ReaderFontRowBadge fontRowBadge(bool beingDownloaded, bool selected, bool available) {
  if (beingDownloaded) return ReaderFontRowBadge::spinner;
  if (selected) return ReaderFontRowBadge::selected;
  if (available) return ReaderFontRowBadge::available;
  return ReaderFontRowBadge::download;
}

ReaderFontPickerPanel::ReaderFontPickerPanel(ReaderFontPickerPanelInputs given) : inputs(std::move(given)) {
  set_name("reader.fontPicker.panel");
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  content.set_margin_start(22);
  content.set_margin_end(22);
  content.set_margin_top(14);
  content.set_margin_bottom(28);

  auto& header = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  title = &makeText(18, "bold");
  title->set_text(AppLanguage::localized("reader.font.choose"));
  title->set_hexpand(true);
  title->set_xalign(0);
  header.append(*title);
  dismiss = std::make_unique<ReaderPanelDismissButton>(ReaderSurfaceStyle{}, [this] {
    if (inputs.close) inputs.close();
  });
  dismiss->set_name("reader.fontPicker.close");
  header.append(*dismiss);
  content.append(header);

  content.append(makeRow(ReaderFontFamily::system));
  auto& grid = *Gtk::make_managed<Gtk::Grid>();
  grid.set_column_spacing(12);
  grid.set_row_spacing(12);
  grid.set_column_homogeneous(true);
  int cell = 0;
  for (auto family : downloadableReaderFontFamilies) {
    // Cells fill left to right, then down: 0, 1 and 2 land at (0,0), (1,0) and (0,1).
    grid.attach(makeRow(family), cell % 2, cell / 2);
    ++cell;
  }
  // marloWenKai sits alone in the left cell: the right one stays empty.
  auto& filler = *Gtk::make_managed<Gtk::Box>();
  filler.set_hexpand(true);
  // This is the cell a fourth downloadable family would take (3 % 2 = 1, 3 / 2 = 1), so the filler
  // would have to go if one were added.
  grid.attach(filler, 1, 1);
  content.append(grid);

  error = &makeText(12, "normal");
  error->set_name("reader.fontPicker.error");
  error->set_wrap(true);
  error->set_xalign(0);
  const auto red = danger();
  styleText(*error, 12, "normal", &red);
  content.append(*error);
  set_child(content);

  // managerChanged is the last member declared and so the first destroyed, ahead of the row
  // pointers, the dismiss button and the content box that refresh() works on.
  if (inputs.manager) managerChanged = inputs.manager->signalChanged().connect([this] { refresh(); });
  refresh();
}

ReaderFontPickerPanel::~ReaderFontPickerPanel() = default;

Gtk::Button& ReaderFontPickerPanel::makeRow(ReaderFontFamily family) {
  // Indexed by the enum value itself, as toRaw() yields text for this type. The array has four
  // slots, so a fifth family needs a larger one.
  auto& slot = rows[static_cast<std::size_t>(family)];
  auto& button = plainButton("reader.fontPicker.row." + std::string(toRaw(family)));
  button.set_hexpand(true);
  button.set_size_request(-1, family == ReaderFontFamily::system ? wideRowHeight : gridRowHeight);
  auto& line = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  line.set_margin_start(16);
  line.set_margin_end(16);
  line.set_margin_top(12);
  line.set_margin_bottom(12);
  auto& texts = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
  texts.set_hexpand(true);
  texts.set_valign(Gtk::Align::CENTER);
  slot.title = Gtk::make_managed<Gtk::Label>(AppLanguage::localized(pickerTitleKey(family)));
  slot.title->set_xalign(0);
  slot.title->set_ellipsize(Pango::EllipsizeMode::END);
  auto description = AppLanguage::localized(descriptionKey(family));
  if (family != ReaderFontFamily::system) description += " · OFL";
  slot.description = &makeText(family == ReaderFontFamily::system ? 12 : 11, "normal");
  slot.description->set_text(description);
  slot.description->set_wrap(true);
  slot.description->set_lines(2);
  slot.description->set_ellipsize(Pango::EllipsizeMode::END);
  slot.description->set_xalign(0);
  // Keeps the natural width to about one character, so the description takes the width the row has
  // left and wraps there instead of stretching the grid.
  slot.description->set_max_width_chars(1);
  slot.description->set_hexpand(true);
  texts.append(*slot.title);
  texts.append(*slot.description);
  line.append(texts);

  slot.badgeBox = Gtk::make_managed<Gtk::Box>();
  slot.badgeBox->set_size_request(30, 30);
  slot.badgeBox->set_valign(Gtk::Align::CENTER);
  slot.badgeBox->set_margin_start(4);
  slot.badgeBox->set_hexpand(false);
  slot.badgeBox->set_halign(Gtk::Align::END);
  // The three badge widgets lie on top of each other over an empty base, and refresh() makes one
  // of them visible. The 30 by 30 request keeps the badge's size the same whichever one shows.
  auto& layers = *Gtk::make_managed<Gtk::Overlay>();
  layers.set_size_request(30, 30);
  slot.spinner = Gtk::make_managed<Gtk::Spinner>();
  slot.spinner->set_name("reader.fontPicker.spinner");
  slot.spinner->set_halign(Gtk::Align::CENTER);
  slot.spinner->set_valign(Gtk::Align::CENTER);
  slot.done = &makeIcon(TalvoIconAsset::done, 18);
  slot.symbol = &makeText(15, "bold");
  slot.symbol->set_halign(Gtk::Align::CENTER);
  auto& base = *Gtk::make_managed<Gtk::Box>();
  layers.set_child(base);
  // The casts give the braced list a single element type; done is a Gtk::Widget pointer already.
  for (auto* child : {static_cast<Gtk::Widget*>(slot.spinner), slot.done, static_cast<Gtk::Widget*>(slot.symbol)})
    layers.add_overlay(*child);
  slot.badgeBox->append(layers);
  line.append(*slot.badgeBox);
  button.set_child(line);
  button.signal_clicked().connect([this, family] { choose(family); });
  slot.button = &button;
  return button;
}

void ReaderFontPickerPanel::choose(ReaderFontFamily family) {
  if (!inputs.manager) return;
  // The completion belongs to no view: a download that ends after the picker
  // closed still selects the family and returns to the page settings.
  inputs.manager->download(family, [selection = inputs.selection, close = inputs.close, family](bool ready) {
    // On failure the selection and the open picker are left alone; the message reaches the user
    // when refresh() reads errorMessage().
    if (!ready) return;
    // Written before close() runs, so the new family is already stored when the picker goes away.
    // Both callbacks are copies held by the lambda, which does not touch the panel.
    selection.write(family);
    if (close) close();
  });
}

void ReaderFontPickerPanel::refresh() {
  const auto theme = inputs.theme ? inputs.theme() : ReaderTheme::paper;
  const auto palette = ReaderPanelPalette::forTheme(theme);
  setForeground(content, palette.primary);
  dismiss->setStyle(ReaderSurfaceStyle{.theme = theme});
  const auto selected = inputs.selection();
  // -1: nothing downloads (an int keeps the compiler's flow analysis quiet).
  const int downloading = inputs.manager && inputs.manager->downloading() ? static_cast<int>(*inputs.manager->downloading()) : -1;
  for (auto family : allReaderFontFamilies) {
    auto& slot = rows[static_cast<std::size_t>(family)];
    const bool isSelected = selected == family;
    // Without a manager just the system family counts as available, and the others show the
    // download arrow unless selected.
    const bool available = !inputs.manager ? family == ReaderFontFamily::system : inputs.manager->isAvailable(family);
    // Kept in the slot so that badge() can report the state last drawn.
    slot.shown = fontRowBadge(downloading == static_cast<int>(family), isSelected, available);
    // Any running download turns off every row, including the one being fetched, so a second one
    // cannot be started by a click here.
    slot.button->set_sensitive(downloading < 0);
    applyWidgetCss(*slot.button, "* { background: " + cssColor(isSelected ? palette.fill : palette.picker) +
                                     "; border-radius: 8px; border: 1px solid " +
                                     cssColor(isSelected ? palette.primary : palette.divider) +
                                     "; box-shadow: none; padding: 0; color: " + cssColor(palette.primary) + "; }");
    // Each title is set in its own family as a sample. With no manager all the titles use the
    // system font.
    const auto font = inputs.manager ? inputs.manager->font(family, rowTitleSize)
                                     : ReaderFont{std::string(ReaderFontManager::systemFontFamily), rowTitleSize};
    applyWidgetCss(*slot.title, "* { font-family: \"" + font.family + "\"; font-size: 20px; font-weight: bold; }");
    styleText(*slot.description, family == ReaderFontFamily::system ? 12 : 11, "normal", &palette.secondary);
    const auto badgeColour = isSelected ? palette.primary : palette.secondary;
    applyWidgetCss(*slot.badgeBox, "* { background: " + cssColor(palette.fill) + "; border-radius: 15px; color: " +
                                       cssColor(badgeColour) + "; min-width: 30px; min-height: 30px; }");
    slot.spinner->set_visible(slot.shown == ReaderFontRowBadge::spinner);
    // Visibility and spinning are switched together, so a hidden spinner does not keep animating.
    slot.spinner->set_spinning(slot.shown == ReaderFontRowBadge::spinner);
    setForeground(*slot.spinner, palette.primary);
    slot.done->set_visible(slot.shown == ReaderFontRowBadge::selected);
    // One label serves both the check and the arrow. For a selected row or one being downloaded it
    // is hidden, and the arrow text it is then given is not seen.
    slot.symbol->set_visible(slot.shown == ReaderFontRowBadge::available || slot.shown == ReaderFontRowBadge::download);
    slot.symbol->set_text(slot.shown == ReaderFontRowBadge::available ? "✓" : "↓");
    styleText(*slot.symbol, slot.shown == ReaderFontRowBadge::available ? 15 : 17, "bold");
    // Repeated on each refresh because the hint changes from download to select once the family is
    // available.
    describe(*slot.button, pickerTitleKey(family), available ? "reader.font.selectHint" : "reader.font.downloadHint");
    setAccessibleSelected(*slot.button, isSelected);
  }
  const auto message = inputs.manager ? inputs.manager->errorMessage() : std::nullopt;
  // No message hides the label and empties it, which clears an earlier failure.
  error->set_visible(message.has_value());
  error->set_text(message.value_or(""));
  // Screen readers hear the localized "download failed" text before the message, while the visible
  // label holds the message alone.
  if (message)
    setAccessibleLabel(*error, AppLanguage::localized("reader.font.downloadFailed") + ": " + *message);
}

} // namespace reader
