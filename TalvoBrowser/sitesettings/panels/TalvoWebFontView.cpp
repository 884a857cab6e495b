/*
 * Lets the user pick a text scale in percent and a font family, and reports both together through
 * the save callback. The choice lives in scale_ and family_; refresh derives the marks on chips
 * and rows from these two, so a change of either must be followed by refresh or by closing the
 * panel. Picking a preset or a family saves and asks to be dismissed at once, whereas a custom
 * scale, typed in a dialog laid over the card, saves and leaves the panel open. Buttons, backdrop
 * and keys lead into the same few methods, with the open dialog taking precedence.
 */
#include "sitesettings/panels/TalvoWebFontView.h"

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "sitesettings/WebFontScaleText.h"
#include "sitesettings/panels/SiteSettingsPanelsStyle.h"

namespace {

constexpr struct {
  int sideInset = 18;
  int maximumWidth = 420;
  int maximumHeight = 580;
  // Added around the card when the frame is sized and taken off again as the overlay's margin in
  // build; changing one use without the other would alter the card's size.
  int shadowRoom = 8;
  int rowHeight = 34;
  int settingsWidth = 44;
  // Also the step of the preset loop in build, so the number of presets must be a multiple of it.
  int chipsPerRow = 4;
} layout;

using Family = nembra::WebSiteFontFamily;

// Keeps the style and the accessible state in step. Safe to repeat with the same value, and it has
// to be repeated after a language change because the description is localized text.
void mark(Gtk::Widget& widget, bool selected) {
  if (selected)
    widget.add_css_class("talvo-font-selected");
  else
    widget.remove_css_class("talvo-font-selected");
  setAccessibleSelected(widget, selected);
  setAccessibleDescription(widget,
                           AppLanguage::localized(selected ? "accessibility.selected" : "accessibility.notSelected"));
}

} // namespace

// An area of 400 × 700 leaves 364 × 664 after the insets, and the height cap makes the card 364 ×
// 580. A side of 36 or less gives 0.
PanelSize webFontCardSize(int areaWidth, int areaHeight) {
  return PanelSize{std::max(0, std::min(areaWidth - 2 * layout.sideInset, layout.maximumWidth)),
                   std::max(0, std::min(areaHeight - 2 * layout.sideInset, layout.maximumHeight))};
}

// The order here is the order on screen. A null title key marks the row whose title depends on the
// chosen font's name, a null class means no extra style, and an empty family stands for the system
// default. Views keep pointers to these rows, so the table has to stay a single unchanging object,
// which the function-local static provides.
const std::vector<WebFontFamilyRow>& webFontFamilyRows() {
  static const std::vector<WebFontFamilyRow> rows{
      {std::nullopt, "webFont.systemDefault", "webFont.family.systemDefault", nullptr},
      {Family::serif, "webFont.serif", "webFont.family.serif", "talvo-font-serif"},
      {Family::googleSerif, "webFont.googleSerif", "webFont.family.googleSerif", "talvo-font-serif"},
      {Family::custom, nullptr, "webFont.family.custom", nullptr},
      {Family::iansuiTraditionalChinese, "webFont.iansui", "webFont.family.iansuiTraditionalChinese",
       "talvo-font-serif"},
      {Family::minchoJapanese, "webFont.mincho", "webFont.family.minchoJapanese", "talvo-font-serif"},
      {Family::gamjaFlowerKorean, "webFont.gamjaFlower", "webFont.family.gamjaFlowerKorean", "talvo-font-rounded"},
  };
  return rows;
}

TalvoWebFontView::TalvoWebFontView(std::function<void(int, WebFontFamilyChoice)> save_,
                                   std::function<void()> selectCustomFont_, std::function<void()> dismiss_,
                                   std::optional<std::string> customFontName_, int scale, WebFontFamilyChoice family)
    : save(std::move(save_)), selectCustomFont(std::move(selectCustomFont_)), dismiss(std::move(dismiss_)),
      customFontName(std::move(customFontName_)), scale_(scale), family_(family),
      panelLayer(
          cardFrame,
          [](int width, int height) {
            const PanelSize size = webFontCardSize(width, height);
            // With no room for a card there is no frame either; otherwise a 364 × 580 card gets a
            // 380 × 596 frame.
            if (size.width == 0 || size.height == 0) return PanelSize{};
            return PanelSize{size.width + 2 * layout.shadowRoom, size.height + 2 * layout.shadowRoom};
          },
          palvik::Rgba{0, 0, 0, 0}) {
  installSiteSettingsPanelsStyle();
  build();
  applyTexts();
  refresh();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

TalvoWebFontView::~TalvoWebFontView() = default;

// The chip is managed, so the container it is appended to owns it. The caller still has to give it
// a label and a click handler.
Gtk::Button& TalvoWebFontView::makeChip(const std::string& name) {
  auto* chip = Gtk::make_managed<Gtk::Button>();
  chip->add_css_class("flat");
  chip->add_css_class("talvo-font-chip");
  chip->set_hexpand(true);
  chip->set_name(name);
  return *chip;
}

void TalvoWebFontView::build() {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-site-fade");
  set_name("webFont.layer");
  append(panelLayer);

  // The overlay sits between the frame and the card so that the scrim and the dialog can cover the
  // card without reaching into the shadow room.
  cardFrame.append(cardOverlay);
  cardOverlay.set_margin(layout.shadowRoom);
  cardOverlay.set_hexpand(true);
  cardOverlay.set_vexpand(true);
  cardOverlay.set_child(card);
  card.set_overflow(Gtk::Overflow::HIDDEN);
  card.set_name("webFont.panel");
  card.add_css_class("talvo-site-card");
  card.add_css_class("talvo-font-card");
  setAccessibleModal(card, true);

  card.header().set_margin_top(12);
  card.header().set_margin_bottom(12);
  title.add_css_class("talvo-font-title");
  close.set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, 16));
  close.add_css_class("talvo-font-close");
  close.set_name("webFont.close");
  close.signal_clicked().connect([this] { requestDismiss(); });
  card.scroller().set_name("webFont.options");

  // Appends at the point of the call, so the order of the calls sets the layout. The labels stay
  // empty until applyTexts fills them.
  auto section = [this](Gtk::Label& label) {
    label.add_css_class("talvo-font-section");
    label.set_xalign(0);
    label.set_margin_start(8);
    label.set_margin_end(8);
    label.set_margin_top(6);
    label.set_margin_bottom(6);
    content.append(label);
  };
  section(sizeTitle);
  // One pass per row: with eight presets, i would be 0 and then 4, each filling four equal chips.
  for (std::size_t i = 0; i < scalePresets.size(); i += layout.chipsPerRow) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    row->set_homogeneous(true);
    row->set_margin_start(4);
    row->set_margin_end(4);
    row->set_margin_top(2);
    row->set_margin_bottom(2);
    for (std::size_t j = i; j < i + layout.chipsPerRow; ++j) {
      // Read without a bounds check of its own, which is why the preset count must fill every row
      // completely.
      const int preset = scalePresets[j];
      auto& chip = makeChip("webFont.scale." + std::to_string(preset));
      chip.set_label(languageDigits(webFontPercentLabel(preset), AppLanguage::currentTag()));
      chip.signal_clicked().connect([this, preset] { selectPreset(preset); });
      row->append(chip);
      // Remembered with its percentage so that refresh can mark the chip and presetChip can find
      // it.
      presetChips.emplace_back(preset, &chip);
    }
    content.append(*row);
  }
  customChip.add_css_class("flat");
  customChip.add_css_class("talvo-font-chip");
  customChip.set_name("webFont.customScale");
  customChip.set_halign(Gtk::Align::START);
  customChip.set_margin_start(5);
  customChip.set_margin_top(3);
  customChip.set_margin_bottom(3);
  customChip.signal_clicked().connect([this] { showCustomScaleInput(); });
  content.append(customChip);

  section(typeTitle);
  // Has to follow the section call, which sets the top margin to 6.
  typeTitle.set_margin_top(14);
  for (const auto& row : webFontFamilyRows()) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->add_css_class("talvo-font-row-title");
    if (row.cssClass) label->add_css_class(row.cssClass);
    label->set_xalign(0);
    label->set_hexpand(true);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_margin_start(6);
    label->set_margin_end(6);
    // Points into the static table, not at a copy, so the pointer stays valid for the life of the
    // view.
    familyTitles.emplace_back(&row, label);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->add_css_class("talvo-font-row");
    button->set_child(*label);
    button->set_name(row.identifier);
    button->set_size_request(-1, layout.rowHeight);
    familyButtons.emplace_back(&row, button);
    if (row.family == Family::custom) {
      // The custom family has two buttons side by side, so the row style moves from the button to
      // the box around both. For the same reason refresh marks the box rather than the button.
      button->remove_css_class("talvo-font-row");
      button->set_hexpand(true);
      button->signal_clicked().connect([this] { selectCustomFamily(); });
      customSettings.set_icon_name("emblem-system-symbolic");
      customSettings.add_css_class("flat");
      customSettings.set_size_request(layout.settingsWidth, layout.rowHeight);
      customSettings.set_name("webFont.family.custom.settings");
      // Opens the font chooser without changing the family, so a font can be replaced while
      // another family stays selected.
      customSettings.signal_clicked().connect([this] {
        if (auto choose = selectCustomFont) choose();
      });
      customRow.add_css_class("talvo-font-row");
      customRow.append(*button);
      customRow.append(customSettings);
      customRow.set_margin(1);
      customRow.set_margin_top(5);
      customRow.set_margin_bottom(5);
      content.append(customRow);
    } else {
      // Copied so that the handler holds its own value instead of a reference to the loop's row.
      const WebFontFamilyChoice family = row.family;
      button->signal_clicked().connect([this, family] { selectFamily(family); });
      button->set_margin(1);
      button->set_margin_top(5);
      button->set_margin_bottom(5);
      content.append(*button);
    }
  }

  card.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  done.add_css_class("flat");
  done.add_css_class("talvo-font-done");
  done.set_name("webFont.done");
  // Saves even when nothing was changed, then asks to be dismissed.
  done.signal_clicked().connect([this] { commit(); });
  card.append(done);

  // The custom-scale dialog.
  scrim.add_css_class("talvo-font-scrim");
  scrim.set_hexpand(true);
  scrim.set_vexpand(true);
  scrim.set_visible(false);
  // Added before the dialog: later overlays are drawn on top, so the reverse order would put the
  // scrim over the dialog.
  cardOverlay.add_overlay(scrim);
  dialog.add_css_class("talvo-font-dialog");
  dialog.set_name("webFont.customScaleDialog");
  dialog.set_halign(Gtk::Align::CENTER);
  dialog.set_valign(Gtk::Align::CENTER);
  dialog.set_margin(24);
  dialog.set_visible(false);
  dialogTitle.add_css_class("talvo-font-dialog-title");
  dialogMessage.set_wrap(true);
  dialogMessage.set_max_width_chars(28);
  scaleField.set_placeholder_text("100");
  // Merely a hint to input methods; letters can still be typed or pasted, so the text is parsed on
  // each change.
  scaleField.set_input_purpose(Gtk::InputPurpose::NUMBER);
  scaleField.set_name("webFont.customScaleField");
  scaleField.signal_changed().connect(sigc::track_obj(
      [this] { apply.set_sensitive(parsedCustomWebFontScale(scaleField.get_text().raw()).has_value()); }, *this));
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  buttons->set_homogeneous(true);
  cancelScale.set_name("webFont.customScaleCancel");
  cancelScale.signal_clicked().connect([this] { closeCustomScaleInput(); });
  apply.set_name("webFont.apply");
  apply.add_css_class("suggested-action");
  apply.signal_clicked().connect([this] { applyCustomScale(); });
  buttons->append(cancelScale);
  buttons->append(apply);
  dialog.append(dialogTitle);
  dialog.append(dialogMessage);
  dialog.append(scaleField);
  dialog.append(*buttons);
  cardOverlay.add_overlay(dialog);

  // While the dialog is open a click outside does nothing, so a half-typed scale is not lost along
  // with the panel.
  closeOnBackdropClick(panelLayer, *this, [this] {
    if (!isShowingCustomScaleInput()) requestDismiss();
  });
  // Escape undoes one level at a time: first the dialog, and with a second press the panel.
  addWindowKey(*this, GDK_KEY_Escape, [this] {
    if (isShowingCustomScaleInput())
      closeCustomScaleInput();
    else
      requestDismiss();
    return true;
  });
  for (guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter})
    addWindowKey(*this, key, [this] {
      // With an unusable number applyCustomScale returns without effect and the dialog stays open;
      // the key still counts as handled, so it does not fall through to commit.
      if (isShowingCustomScaleInput())
        applyCustomScale();
      else
        commit();
      return true;
    });
}

// Derived from the scale itself, with no separate flag: a number typed in the dialog that equals a
// preset lights up that preset's chip, not the custom one.
bool TalvoWebFontView::isCustomScale() const {
  return std::find(scalePresets.begin(), scalePresets.end(), scale_) == scalePresets.end();
}

// A percentage without a chip yields the first chip, so the result is no proof of a match. At
// least one preset is needed for this fallback.
Gtk::Button& TalvoWebFontView::presetChip(int percent) {
  for (auto& [preset, chip] : presetChips)
    if (preset == percent) return *chip;
  return *presetChips.front().second;
}

// Compares the characters, not the pointers, so an equal string from elsewhere matches. An unknown
// identifier yields the first row, the system default.
Gtk::Button& TalvoWebFontView::familyButton(const char* identifier) {
  for (auto& [row, button] : familyButtons)
    if (std::string_view(row->identifier) == identifier) return *button;
  return *familyButtons.front().second;
}

// No refresh is needed here, as commit asks for the panel to be dismissed.
void TalvoWebFontView::selectPreset(int percent) {
  scale_ = percent;
  commit();
}

void TalvoWebFontView::selectFamily(WebFontFamilyChoice family) {
  family_ = family;
  commit();
}

// With no font chosen yet there is nothing to apply, so the tap opens the chooser instead; the
// family stays as it was and nothing is saved or dismissed here.
void TalvoWebFontView::selectCustomFamily() {
  if (!customFontName) {
    if (auto choose = selectCustomFont) choose();
    return;
  }
  family_ = Family::custom;
  commit();
}

void TalvoWebFontView::showCustomScaleInput() {
  // Starts from the current scale, so a scale of 120 shows "120" and discards anything left from
  // an earlier, cancelled entry.
  scaleField.set_text(std::to_string(scale_));
  // Set directly so the button is right whether or not set_text fires the field's change signal.
  apply.set_sensitive(parsedCustomWebFontScale(scaleField.get_text().raw()).has_value());
  scrim.set_visible(true);
  dialog.set_visible(true);
  // Close and Done would leave the panel from beneath the dialog; closeCustomScaleInput must
  // enable both again.
  close.set_sensitive(false);
  done.set_sensitive(false);
  scaleField.grab_focus();
}

// Leaves scale_ alone, so on its own this is the cancel path; applyCustomScale stores the new
// scale before calling it.
void TalvoWebFontView::closeCustomScaleInput() {
  scrim.set_visible(false);
  dialog.set_visible(false);
  close.set_sensitive(true);
  done.set_sensitive(true);
}

void TalvoWebFontView::applyCustomScale() {
  // Parsed again because Return leads here even while the Apply button is disabled.
  const auto value = parsedCustomWebFontScale(scaleField.get_text().raw());
  if (!value) return;
  scale_ = *value;
  closeCustomScaleInput();
  refresh();
  // Reported last, when the dialog is closed and the marks are up to date. Unlike commit, this
  // does not ask for dismissal, so the user can go on to pick a family.
  if (auto report = save) report(scale_, family_);
}

// Saving comes before dismissing, and the view must still exist when the save callback returns,
// since the dismiss callback is read from it afterwards.
void TalvoWebFontView::commit() {
  if (auto report = save) report(scale_, family_);
  requestDismiss();
}

void TalvoWebFontView::requestDismiss() {
  // Works on a copy, so the callable outlives the view if the owner destroys the view during the
  // call.
  if (auto close = dismiss) close();
}

void TalvoWebFontView::applyTexts() {
  title.set_text(AppLanguage::localized("webFont.title"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  sizeTitle.set_text(AppLanguage::localized("webFont.size"));
  typeTitle.set_text(AppLanguage::localized("webFont.type"));
  for (const auto& [row, label] : familyTitles) {
    // The row without a key shows the chosen font's name within a localized pattern, or the text
    // for no font.
    if (row->titleKey)
      label->set_text(AppLanguage::localized(row->titleKey));
    else
      label->set_text(customFontName ? AppLanguage::localized("webFont.customFontFormat", *customFontName)
                                     : AppLanguage::localized("webFont.customNone"));
  }
  setAccessibleLabel(customSettings, AppLanguage::localized("webFont.chooseCustom"));
  palvik::setTooltip(customSettings, AppLanguage::localized("webFont.chooseCustom"));
  done.set_label(AppLanguage::localized("common.ok"));
  dialogTitle.set_text(AppLanguage::localized("webFont.customScale"));
  dialogMessage.set_text(AppLanguage::localized("webFont.customDescription"));
  cancelScale.set_label(AppLanguage::localized("common.cancel"));
  apply.set_label(AppLanguage::localized("webFont.apply"));
  // The custom chip's label and the selected descriptions are localized in refresh, so they follow
  // a language change through this call.
  refresh();
}

void TalvoWebFontView::refresh() {
  for (auto& [preset, chip] : presetChips) mark(*chip, preset == scale_);
  const bool custom = isCustomScale();
  // Shows the scale itself when no preset matches, otherwise the invitation to enter one. If 135
  // is not a preset, a scale of 135 puts that percentage on this chip and leaves the presets
  // unmarked.
  customChip.set_label(custom ? languageDigits(webFontPercentLabel(scale_), AppLanguage::currentTag())
                              : AppLanguage::localized("webFont.customScale"));
  mark(customChip, custom);
  for (auto& [row, button] : familyButtons) {
    // An empty choice equals the empty family of the first row, so the system default needs no
    // case of its own. Each family occurs once in the table, so no two rows are marked together.
    const bool selected = row->family == family_;
    if (row->family == Family::custom) {
      mark(customRow, selected);
      // The box carries the visible mark, but the button is what gets activated, so it needs the
      // accessible state as well.
      setAccessibleSelected(*button, selected);
    } else {
      mark(*button, selected);
    }
  }
}
