/*
 * Builds the automatic-paging card once in the constructor and leaves everything that can change
 * to refresh(), which reads the theme, speed, mode and scroll permission afresh from the inputs. A
 * slider move is snapped to a whole number, written through the speed binding if it differs from
 * the stored one, and followed by refresh(). A click on a mode button just writes the mode
 * binding, so the highlight moves at the next refresh(). Back and exit hand over to the close and
 * stop callbacks, either of which may be left empty.
 */
#include "reader/chrome/panels/ReaderAutoPageSettingsPanel.h"

#include <cmath>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "reader/chrome/panels/ReaderPanelMeasures.h"
#include "reader/chrome/panels/ReaderPanelWidgets.h"

namespace reader {
namespace {

// Both arrays are indexed with toRaw(mode), so each entry has to stand at the raw value of its
// mode, and a further mode needs an entry in both as well as room in modeButtons and modeTitles.
constexpr std::array<const char*, 2> modeTitleKeys = {"reader.autoPage.scroll", "reader.autoPage.cover"};
constexpr std::array<const char*, 2> modeNames = {"scroll", "cover"};

} // namespace

ReaderAutoPageSettingsPanel::ReaderAutoPageSettingsPanel(ReaderAutoPageSettingsPanelInputs given)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 18), inputs(std::move(given)) {
  set_name("reader.autoPage.settingsPanel");
  set_margin_start(26);
  set_margin_end(26);
  set_margin_top(18);
  set_margin_bottom(24);

  handle = Gtk::make_managed<Gtk::Box>();
  handle->set_size_request(54, 5);
  handle->set_halign(Gtk::Align::CENTER);
  // The handle is decoration: it is kept out of pointer picking, so it takes no clicks or drags
  // itself.
  handle->set_can_target(false);
  append(*handle);

  auto& header = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto& back = plainButton("reader.autoPage.back");
  back.set_child(makeIcon(TalvoIconAsset::back, 24));
  back.set_size_request(44, 44);
  describe(back, "common.back");
  back.signal_clicked().connect([this] {
    if (inputs.close) inputs.close();
  });
  title = &makeText(20, "800");
  title->set_text(AppLanguage::localized("reader.autoPage.settings"));
  title->set_hexpand(true);
  title->set_ellipsize(Pango::EllipsizeMode::END);
  // An empty box of the back button's size at the other end of the header. Without it the title's
  // space would sit 44 pixels off centre.
  auto& balance = *Gtk::make_managed<Gtk::Box>();
  balance.set_size_request(44, 44);
  header.append(back);
  header.append(*title);
  header.append(balance);
  append(header);

  speedRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto& slow = makeText(15, "bold");
  slow.set_text(AppLanguage::localized("reader.autoPage.slow"));
  auto& fast = makeText(15, "bold");
  fast.set_text(AppLanguage::localized("reader.autoPage.fast"));
  auto& middle = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  middle.set_hexpand(true);
  const auto limits = ReaderPanelLimits::autoPageSpeed;
  slider.set_name("reader.autoPage.speed");
  // The range has to be set before refresh() first calls set_value(), because a GTK range clamps a
  // value to the limits it has at that moment.
  slider.set_range(limits.lower, limits.upper);
  slider.set_increments(1, 1);
  slider.set_draw_value(false);
  slider.set_hexpand(true);
  setAccessibleLabel(slider, AppLanguage::localized("reader.autoPage.speed"));
  // Connected ahead of GTK's own handler (the false at the end). Returning true stops that
  // handler, which would otherwise put the unsnapped raw value back on the slider. The signal
  // comes from user scrolling and not from set_value(), so the calls here and in refresh() do not
  // re-enter it.
  slider.signal_change_value().connect(
      [this, limits](Gtk::ScrollType, double raw) {
        const double whole = snappedSliderValue(raw, limits, 1);
        slider.set_value(whole);
        // A drag reports many raw positions inside one whole step, and the comparison lets just
        // the first of them write. A stored NaN compares unequal to every number, so the first
        // move replaces it.
        if (inputs.speed() != whole) inputs.speed.write(whole);
        refresh();
        return true;
      },
      false);
  medium = &makeText(12, "bold");
  medium->set_text(AppLanguage::localized("reader.autoPage.medium"));
  middle.append(slider);
  middle.append(*medium);
  for (auto* label : {&slow, &fast}) label->set_valign(Gtk::Align::CENTER);
  speedRow->append(slow);
  speedRow->append(middle);
  speedRow->append(fast);
  append(*speedRow);

  auto& modes = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 14);
  modes.set_homogeneous(true);
  for (auto mode : allReaderAutoPageModes) {
    const auto index = static_cast<std::size_t>(toRaw(mode));
    auto& button = plainButton(std::string("reader.autoPage.mode.") + modeNames[index]);
    auto& label = makeText(16, "800");
    label.set_text(AppLanguage::localized(modeTitleKeys[index]));
    button.set_child(label);
    button.set_size_request(-1, 50);
    button.set_hexpand(true);
    describe(button, modeTitleKeys[index]);
    // There is no test of allowsScroll here: refresh() makes the scroll button insensitive while
    // scrolling is not allowed, and an insensitive button gets no user clicks.
    button.signal_clicked().connect([this, mode] { inputs.mode.write(mode); });
    modeButtons[index] = &button;
    modeTitles[index] = &label;
    modes.append(button);
  }
  append(modes);
  scrollNote = &makeText(13, "normal");
  scrollNote->set_name("reader.autoPage.scrollNote");
  scrollNote->set_text(AppLanguage::localized("reader.autoPage.scrollNeedsOnePage"));
  scrollNote->set_wrap(true);
  scrollNote->set_xalign(0.5);
  scrollNote->set_justify(Gtk::Justification::CENTER);
  append(*scrollNote);

  exit = &plainButton("reader.autoPage.exit");
  auto& exitText = makeText(17, "800");
  exitText.set_text(AppLanguage::localized("reader.autoPage.exit"));
  exit->set_child(exitText);
  exit->set_size_request(-1, 52);
  describe(*exit, "reader.autoPage.exit");
  exit->signal_clicked().connect([this] {
    if (inputs.stop) inputs.stop();
  });
  append(*exit);
  // Has to come last, since refresh() dereferences the handle, the labels, both mode buttons and
  // the exit button, which are null until built.
  refresh();
}

// Can be called at any time after construction. It changes widgets and writes no binding. An empty
// theme callback gives the paper palette.
void ReaderAutoPageSettingsPanel::refresh() {
  const auto palette = ReaderPanelPalette::forTheme(inputs.theme ? inputs.theme() : ReaderTheme::paper);
  setForeground(*this, withOpacity(palette.primary, 0.82));
  applyWidgetCss(*handle, "* { background: " + cssColor(withOpacity(palette.primary, 0.28)) +
                              "; border-radius: 3px; min-height: 5px; min-width: 54px; }");
  setForeground(*speedRow, palette.secondary);
  styleText(*medium, 12, "bold", nullptr);
  medium->set_opacity(0.65);
  const double speed = inputs.speed();
  // The stored speed is shown, never rewritten by the panel.
  if (std::isfinite(speed)) slider.set_value(speed);
  // The spoken value drops the fraction: a stored 7.9 stays 7.9 on the slider and is announced as
  // 7. The finite test also guards the cast, as converting NaN or infinity to an integer is
  // undefined; such a speed gets an empty description and leaves the slider where it was.
  setAccessibleDescription(
      slider,
      std::isfinite(speed) ? countText(static_cast<std::int64_t>(std::trunc(speed)), AppLanguage::currentTag()) : "");
  // The filled part of the scale has no colour setter, so its node is looked up by CSS name two
  // levels down, inside the trough.
  for (auto child = slider.get_first_child(); child; child = child->get_next_sibling())
    for (auto inner = child->get_first_child(); inner; inner = inner->get_next_sibling())
      if (inner->get_css_name() == "highlight")
        applyWidgetCss(*inner, "* { background: " + cssColor(withOpacity(palette.primary, 0.42)) +
                                     "; border-color: " + cssColor(withOpacity(palette.primary, 0.42)) + "; }");

  const auto mode = inputs.mode();
  // An empty allowsScroll counts as permission, so the note stays hidden and both modes can be
  // chosen.
  const bool scrollAllowed = !inputs.allowsScroll || inputs.allowsScroll();
  for (auto each : allReaderAutoPageModes) {
    const auto index = static_cast<std::size_t>(toRaw(each));
    const bool enabled = each == ReaderAutoPageMode::cover || scrollAllowed;
    const bool selected = mode == each;
    auto& button = *modeButtons[index];
    button.set_sensitive(enabled);
    // Disabled outranks selected for the text alone. With scroll stored but not allowed, its text
    // drops to 0.28 while the filled background and the 1.2px border still mark it as the current
    // mode; a selected cover gets 0.82 and an unselected one 0.56.
    const double textOpacity = !enabled ? 0.28 : selected ? 0.82 : 0.56;
    applyWidgetCss(button, "* { background: " + (selected ? cssColor(withOpacity(palette.fill, 0.52)) : "none") +
                               "; border-radius: 18px; border: " + (selected ? "1.2px" : "1px") + " solid " +
                               cssColor(selected ? withOpacity(palette.primary, 0.62) : palette.divider) +
                               "; box-shadow: none; padding: 0; min-height: 50px; color: " +
                               cssColor(withOpacity(palette.primary, textOpacity)) + "; }");
    markSelected(button, selected);
  }
  // The note and the tooltip below follow the same flag and carry the same message, so they appear
  // and go together.
  scrollNote->set_visible(!scrollAllowed);
  setForeground(*scrollNote, palette.secondary);
  auto& scrollButton = *modeButtons[static_cast<std::size_t>(toRaw(ReaderAutoPageMode::scroll))];
  palvik::setTooltip(scrollButton, scrollAllowed ? "" : AppLanguage::localized("reader.autoPage.scrollNeedsOnePage"));
  applyWidgetCss(*exit, "* { background: " + cssColor(withOpacity(palette.fill, 0.56)) +
                            "; border-radius: 18px; border: none; box-shadow: none; min-height: 52px; color: " +
                            cssColor(withOpacity(palette.primary, 0.72)) + "; }");
}

} // namespace reader
