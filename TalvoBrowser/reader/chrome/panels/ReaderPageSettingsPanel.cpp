/*
 * Puts the page settings in one column: four number rows, the theme and background rows, the
 * page-turn buttons and the reset and automatic-paging actions. Each number row is a ValueRow that
 * holds its binding, range, step and widgets, and its two buttons and its slider all work on that
 * one binding. The step buttons go through step(), which writes the value and refreshes the whole
 * panel; a page-turn click writes its binding and leaves the repaint to the next refresh().
 * refresh() renews the palette first and then hands it to all the rows and buttons.
 */
#include "reader/chrome/panels/ReaderPageSettingsPanel.h"

#include <optional>
#include <string>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/chrome/panels/ReaderPanelWidgets.h"

namespace reader {
namespace {

using Limits = ReaderPanelLimits;

constexpr int rowSpacing = 12;
constexpr int stepButtonWidth = 32;
constexpr int stepButtonHeight = 40;
// The same width for the last column of all four rows, so their sliders start and end in line.
constexpr int rowEndWidth = 96;
constexpr double enabledStepOpacity = 0.78;
constexpr double disabledStepOpacity = 0.3;
constexpr double sliderAccentOpacity = 0.46;

struct PageTurnChoice {
  ReaderPageTurnMode mode;
  TalvoIconAsset icon;
  const char* name;
};
// The order is both the order on screen and the index shared with pageTurnButtons: refresh() pairs
// the two arrays by position, so they must have the same length.
constexpr std::array<PageTurnChoice, 4> pageTurnChoices{{
    {ReaderPageTurnMode::direct, TalvoIconAsset::readerPagePan, "direct"},
    {ReaderPageTurnMode::cover, TalvoIconAsset::readerPageCover, "cover"},
    {ReaderPageTurnMode::curl, TalvoIconAsset::readerPageCurl, "curl"},
    {ReaderPageTurnMode::vertical, TalvoIconAsset::readerPageVertical, "vertical"},
}};

// One endpoint glyph: a literal text with its tracking, n line bars, or an icon at its size.
struct Endpoint {
  // Needed when neither lineBars nor icon is set, since endpointGlyph() then passes it to the
  // label as it is.
  const char* text = nullptr;
  int tracking = 0;
  int lineBars = 0;
  std::optional<TalvoIconAsset> icon = std::nullopt;
  int iconSize = 0;
};

// An icon wins over line bars and line bars win over text, so an endpoint should fill in just one
// kind.
Gtk::Widget& endpointGlyph(const Endpoint& endpoint) {
  if (endpoint.icon) return makeIcon(*endpoint.icon, endpoint.iconSize);
  if (endpoint.lineBars > 0) return makeLineBars(endpoint.lineBars);
  auto& label = makeText(17, "bold");
  label.set_text(endpoint.text);
  if (endpoint.tracking > 0) {
    auto attributes = Pango::AttrList();
    // Pango counts letter spacing in units of 1/1024 point, hence the scale: a tracking of 4
    // becomes 4096. A tracking of 0 skips the attribute and keeps the font's normal spacing.
    auto spacing = Pango::Attribute::create_attr_letter_spacing(endpoint.tracking * PANGO_SCALE);
    attributes.insert(spacing);
    label.set_attributes(attributes);
  }
  return label;
}

// Sets sensitivity along with opacity, so a faded step button cannot be clicked either.
void setStepOpacity(Gtk::Button& button, bool enabled) {
  button.set_sensitive(enabled);
  button.set_opacity(enabled ? enabledStepOpacity : disabledStepOpacity);
}

} // namespace

// Needed only while a row is being built. The click handlers keep the ValueRow and not this setup,
// so the constructor can pass temporaries.
struct ReaderPageSettingsPanel::ValueRowSetup {
  std::string name; // widget name stem
  Endpoint start;
  Endpoint end;
  const char* label;
  // The step glyphs in the row's muted colour; false keeps the panel's (the margin's icons).
  bool mutedGlyphs = true;
};

// The palette is initialised from inputs.theme(), so inputs has to be declared before palette in
// the class. The theme callback is called without a test for emptiness here and in refresh(), so
// it must be set.
ReaderPageSettingsPanel::ReaderPageSettingsPanel(ReaderPageSettingsPanelInputs given)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 13), inputs(std::move(given)),
      palette(ReaderPanelPalette::forTheme(inputs.theme())) {
  set_name("reader.pageSettings.panel");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(22);
  set_margin_bottom(18);
  set_hexpand(true);

  // The four rows are filled before buildValueRow() runs, because it hands their binding, range,
  // step and text function to the slider. Assigning a whole row again later would also wipe the
  // widget pointers stored in it.
  fontSizeRow = {.value = inputs.fontSize,
                 .range = Limits::fontSize,
                 .step = Limits::fontSizeStep,
                 .valueText = [](double v) { return wholeNumberText(v); }};
  lineHeightRow = {.value = inputs.lineHeight,
                   .range = Limits::lineHeight,
                   .step = Limits::lineHeightStep,
                   .valueText = [](double v) { return fixedDecimalText(v, 2); }};
  letterSpacingRow = {.value = inputs.letterSpacing,
                      .range = Limits::letterSpacing,
                      .step = Limits::letterSpacingStep,
                      .valueText = [](double v) { return fixedDecimalText(v, 1); }};
  // wholeNumberMargin sends this row's steps through steppedPageMargin() in step(); the other rows
  // use steppedSettingValue().
  marginRow = {.value = inputs.pageMargin,
               .range = Limits::pageMargin,
               .step = Limits::pageMarginStep,
               .wholeNumberMargin = true,
               .valueText = [](double v) { return wholeNumberText(v); }};

  append(buildValueRow(fontSizeRow, {"fontSize", {"A\u2212"}, {"A+"}, "reader.fontSize"}));
  append(buildValueRow(lineHeightRow, {"lineHeight", {.lineBars = 2}, {.lineBars = 4}, "reader.lineHeight"}));
  // Both ends show the same letters and differ in tracking alone, 0 against 4.
  append(buildValueRow(letterSpacingRow, {"letterSpacing", {"AA"}, {"AA", 4}, "reader.letterSpacing"}));
  append(buildValueRow(marginRow, {.name = "pageMargin",
                                   .start = {.icon = TalvoIconAsset::readerPageMarginSmall, .iconSize = 21},
                                   .end = {.icon = TalvoIconAsset::readerPageMarginLarge, .iconSize = 23},
                                   .label = "reader.pageMargin",
                                   .mutedGlyphs = false}));

  themeRows = std::make_unique<ReaderThemeBackgroundRows>(ReaderThemeBackgroundRowsInputs{
      .theme = inputs.theme,
      .isNightModeEnabled = inputs.isNightModeEnabled,
      .backgroundTexture = inputs.backgroundTexture,
      .openBackgroundPicker = inputs.openBackgroundPicker,
  });
  append(*themeRows);
  append(buildPageTurnRow());

  divider = Gtk::make_managed<Gtk::Box>();
  divider->set_size_request(-1, 1);
  append(*divider);
  append(buildActionRow());
  // Comes after all the building, as it uses the widgets of every row, the theme rows, both
  // dividers and the automatic-paging label.
  refresh();
}

// The row must be one of the panel's members: the click handlers keep a reference to it for as
// long as the buttons live, and its address is compared below to pick the layout.
Gtk::Widget& ReaderPageSettingsPanel::buildValueRow(ValueRow& row, const ValueRowSetup& setup) {
  auto& box = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowSpacing);
  box.set_name("reader.pageSettings." + setup.name);
  box.add_css_class("reader-settings-row");
  row.mutedGlyphs = setup.mutedGlyphs;

  row.decrease = &plainButton("reader.pageSettings." + setup.name + ".decrease");
  row.decrease->set_child(endpointGlyph(setup.start));
  row.increase = &plainButton("reader.pageSettings." + setup.name + ".increase");
  row.increase->set_child(endpointGlyph(setup.end));
  for (auto* button : {row.decrease, row.increase}) button->set_size_request(stepButtonWidth, stepButtonHeight);
  describe(*row.decrease, setup.label, "reader.decreaseValue");
  describe(*row.increase, setup.label, "reader.increaseValue");
  row.decrease->signal_clicked().connect([this, &row] { step(row, -1); });
  row.increase->signal_clicked().connect([this, &row] { step(row, +1); });

  // The slider reports the start and end of an adjustment through layoutAdjustmentChanged, which
  // step() does not call. The accent given here is renewed by refreshValueRow() when the theme
  // changes.
  row.slider = Gtk::make_managed<ReaderSettingValueSlider>(ReaderSettingValueSliderInputs{
      .value = row.value,
      .range = row.range,
      .step = row.step,
      .accent = withOpacity(palette.primary, sliderAccentOpacity),
      .valueText = row.valueText,
      .editingChanged = inputs.layoutAdjustmentChanged,
  });
  row.slider->set_name("reader.pageSettings." + setup.name + ".slider");
  row.slider->scale().set_name("reader.pageSettings." + setup.name + ".scale");
  setAccessibleLabel(row.slider->scale(), AppLanguage::localized(setup.label));

  box.append(*row.decrease);
  box.append(*row.slider);
  box.append(*row.increase);

  Gtk::Widget* end = nullptr;
  // The font size row ends in a button that opens the font picker, the other rows in a plain label
  // with their name. This row's text stays empty here because refresh() fills in the current
  // family.
  if (&row == &fontSizeRow) {
    auto& opener = plainButton("reader.pageSettings.fontPicker");
    auto& content = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    row.endText = &makeText(12, "500");
    row.endText->set_xalign(0);
    row.endText->set_valign(Gtk::Align::CENTER);
    content.set_halign(Gtk::Align::START);
    content.append(*row.endText);
    content.append(makeIcon(TalvoIconAsset::nextDown, 10, ReaderIconTurn::pointingRight));
    opener.set_child(content);
    describe(opener, "reader.changeFont");
    setAccessibleDescription(opener, AppLanguage::localized("reader.changeFont"));
    opener.signal_clicked().connect([this] {
      if (inputs.openFontPicker) inputs.openFontPicker();
    });
    end = &opener;
  } else {
    row.endText = &makeText(13, "bold");
    row.endText->set_text(AppLanguage::localized(setup.label));
    row.endText->set_ellipsize(Pango::EllipsizeMode::END);
    row.endText->set_xalign(0);
    end = row.endText;
  }
  end->set_size_request(rowEndWidth, -1);
  end->set_hexpand(true);
  // GTK passes a child's expand flag up to its parent unless the parent sets its own. The child
  // expands to fill this box, so the box needs the explicit false below to stay at its requested
  // width.
  auto& endBox = *Gtk::make_managed<Gtk::Box>();
  endBox.set_size_request(rowEndWidth, -1);
  endBox.set_hexpand(false); // the slider takes the row's spare width
  endBox.append(*end);
  box.append(endBox);
  return box;
}

Gtk::Widget& ReaderPageSettingsPanel::buildPageTurnRow() {
  auto& box = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  box.set_name("reader.pageSettings.pageTurn");
  box.set_homogeneous(true);
  for (std::size_t i = 0; i < pageTurnChoices.size(); ++i) {
    const auto& choice = pageTurnChoices[i];
    auto& button = plainButton(std::string("reader.pageSettings.pageTurn.") + choice.name);
    auto& label = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 7);
    label.set_valign(Gtk::Align::CENTER);
    label.append(makeIcon(choice.icon, 32));
    auto& title = makeText(12, "bold");
    title.set_text(AppLanguage::localized(titleKey(choice.mode)));
    title.set_ellipsize(Pango::EllipsizeMode::END);
    label.append(title);
    button.set_child(label);
    button.set_size_request(-1, 83);
    button.set_hexpand(true);
    describe(button, titleKey(choice.mode));
    // Writes the mode even if it is already the current one; the handler keeps a copy of the mode,
    // not a reference to the loop's entry.
    button.signal_clicked().connect([this, mode = choice.mode] { inputs.pageTurnMode.write(mode); });
    pageTurnButtons[i] = &button;
    box.append(button);
  }
  return box;
}

Gtk::Widget& ReaderPageSettingsPanel::buildActionRow() {
  auto& box = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  box.set_name("reader.pageSettings.actions");
  box.set_size_request(-1, 66);
  // Returns the finished icon and label stack and hands the label back through text, for the
  // caller to fill. The reset label is set once and kept in a local, while autoPageText is a
  // member because refresh() changes its wording.
  const auto actionLabel = [](TalvoIconAsset icon, bool mirrored, Gtk::Label*& text) -> Gtk::Widget& {
    auto& stack = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    stack.set_valign(Gtk::Align::CENTER);
    stack.append(makeIcon(icon, 22, mirrored ? ReaderIconTurn::mirrored : ReaderIconTurn::none));
    text = &makeText(13, "bold");
    text->set_ellipsize(Pango::EllipsizeMode::END);
    stack.append(*text);
    return stack;
  };
  auto& reset = plainButton("reader.pageSettings.reset");
  Gtk::Label* resetText = nullptr;
  reset.set_child(actionLabel(TalvoIconAsset::refresh, true, resetText));
  resetText->set_text(AppLanguage::localized("reader.resetSettings"));
  describe(reset, "reader.resetSettings");
  reset.set_hexpand(true);
  reset.set_size_request(-1, 66);
  reset.signal_clicked().connect([this] {
    if (inputs.reset) inputs.reset();
  });
  actionDivider = Gtk::make_managed<Gtk::Box>();
  actionDivider->set_size_request(1, 66);
  autoPageButton = &plainButton("reader.pageSettings.autoPage");
  autoPageButton->set_child(actionLabel(TalvoIconAsset::play, false, autoPageText));
  autoPageButton->set_hexpand(true);
  autoPageButton->set_size_request(-1, 66);
  // The same callback runs whether paging is on or off; the wording alone is chosen here in the
  // panel, so the receiver has to tell the two cases apart.
  autoPageButton->signal_clicked().connect([this] {
    if (inputs.autoPageAction) inputs.autoPageAction();
  });
  box.set_homogeneous(false);
  box.append(reset);
  box.append(*actionDivider);
  box.append(*autoPageButton);
  for (auto* button : {&reset, autoPageButton}) button->set_opacity(0.82);
  return box;
}

// direction is -1 or +1 and is multiplied by the row's step: -1 with a step of 0.1 asks for a
// change of -0.1. The value is read from the binding at the time of the click, so it includes
// moves made with the slider.
void ReaderPageSettingsPanel::step(ValueRow& row, double direction) {
  const double current = row.value();
  const double next = row.wholeNumberMargin ? steppedPageMargin(current, direction * row.step)
                                            : steppedSettingValue(current, direction * row.step, row.range, row.step);
  row.value.write(next);
  // Refreshes every row and not just this one, which also brings the slider to the new value and
  // turns a step button off at its limit.
  refresh();
}

// Uses the stored palette, so refresh() has to renew that before calling this.
void ReaderPageSettingsPanel::refreshValueRow(ValueRow& row) {
  const double value = row.value();
  // A NaN sits below and above nothing: both buttons stay on so a tap can repair it.
  setStepOpacity(*row.decrease, !(value <= row.range.lower));
  // A value at or beyond the upper limit turns increase off and leaves decrease on, so an
  // out-of-range value can still be brought back.
  setStepOpacity(*row.increase, !(value >= row.range.upper));
  row.slider->setAccent(withOpacity(palette.primary, sliderAccentOpacity));
  row.slider->refresh();
  // The margin row is left out, so its scale gets no description from this panel.
  if (&row != &marginRow) setAccessibleDescription(row.slider->scale(), row.valueText(value));
}

void ReaderPageSettingsPanel::refresh() {
  // Has to come first: the colours, slider accents and theme rows below all read this member.
  palette = ReaderPanelPalette::forTheme(inputs.theme());
  setForeground(*this, palette.primary);
  for (auto* row : {&fontSizeRow, &lineHeightRow, &letterSpacingRow, &marginRow}) {
    // The parent of the decrease button is the row's box, so the muted colour is inherited by its
    // glyphs and end label alike. The margin row mutes its end label alone, and its icons keep the
    // primary colour set on the panel.
    if (row->mutedGlyphs)
      setForeground(*row->decrease->get_parent(), palette.secondary);
    else
      styleText(*row->endText, 13, "bold", &palette.secondary);
    refreshValueRow(*row);
  }
  // Without a fontFamily callback the label stays empty, but the button around it still opens the
  // picker.
  if (inputs.fontFamily) fontSizeRow.endText->set_text(AppLanguage::localized(titleKey(inputs.fontFamily())));

  themeRows->refresh(palette);

  const auto mode = inputs.pageTurnMode();
  for (std::size_t i = 0; i < pageTurnButtons.size(); ++i) {
    // If the stored mode matches no entry, all four buttons are drawn unselected.
    const bool selected = pageTurnChoices[i].mode == mode;
    auto& button = *pageTurnButtons[i];
    applyWidgetCss(
        button, std::string("* { background: ") + (selected ? "rgba(255,255,255,0.1)" : "none") +
                    "; border-radius: 12px; border: " +
                    (selected ? "1.6px solid " + cssColor(withOpacity(palette.primary, 0.88)) : std::string("none")) +
                    "; box-shadow: none; padding: 0; min-height: 83px; color: " +
                    cssColor(withOpacity(palette.primary, selected ? 0.86 : 0.52)) + "; }");
    markSelected(button, selected);
  }

  applyWidgetCss(*divider, "* { background: " + cssColor(withOpacity(palette.divider, 0.62)) + "; min-height: 1px; }");
  applyWidgetCss(*actionDivider,
                 "* { background: " + cssColor(withOpacity(palette.divider, 0.72)) + "; min-width: 1px; }");
  // An empty isAutoPaging counts as not paging. The key chosen here gives both the visible text
  // and the accessible description, which keeps the two in agreement.
  const char* autoKey =
      inputs.isAutoPaging && inputs.isAutoPaging() ? "reader.autoPage.settings" : "reader.startAutoPage";
  autoPageText->set_text(AppLanguage::localized(autoKey));
  describe(*autoPageButton, autoKey);
}

} // namespace reader
