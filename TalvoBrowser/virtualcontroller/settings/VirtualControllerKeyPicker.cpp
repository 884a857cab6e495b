/*
 * Edits a key binding with the entry's text as the single source of truth. Key rows and example
 * buttons only rewrite that text; its change signal then runs update(), which parses it and
 * derives the selected line, the checkmarks, the error and whether Save is enabled. Changes in the
 * model run the same update(), so language and console mode are picked up while the picker is
 * open. Nothing is stored here: a parsed binding goes to the owner on Save, and Cancel is passed
 * to the owner too.
 */
#include "virtualcontroller/settings/VirtualControllerKeyPicker.h"

#include <algorithm>

#include "language/LocalizationKey.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/settings/VirtualControllerSettingsRules.h"

namespace {

constexpr int formSpacing = 16;
constexpr int formMargin = 12;
constexpr int barSpacing = 8;

// Spoken names for the example buttons outside console mode. They are matched to the buttons by
// index, so order and count must follow exampleExpressions(false).
std::vector<std::string_view> exampleLabelKeys() {
  return {l10nKey("controller.setShiftJCombination"), l10nKey("controller.setCtrlKCombination"),
          l10nKey("controller.setJKCombination")};
}

} // namespace

VirtualControllerKeyPicker::VirtualControllerKeyPicker(VirtualControllerSessionModel& model, std::string title,
                                                       VirtualControllerKeyPickerOwner& pickerOwner,
                                                       std::string keyExpression)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model(model), title(std::move(title)), owner(pickerOwner),
      errorSection(model) {
  set_name("virtualController.keyPicker");
  bar.set_spacing(barSpacing);
  bar.set_margin(formMargin);
  titleLabel.add_css_class("heading");
  titleLabel.set_hexpand(true);
  titleLabel.set_ellipsize(Pango::EllipsizeMode::END);
  save_.set_name("virtualController.keysSave");
  save_.add_css_class("suggested-action");
  cancel_.set_name("virtualController.keysCancel");
  cancel_.signal_clicked().connect([this] { owner.cancelKeyPicker(); });
  // The text is parsed again at the click, and nothing reaches the owner if it is not a valid
  // binding.
  save_.signal_clicked().connect([this] {
    if (auto binding = parsedBinding()) owner.saveKeyBinding(*binding);
  });
  bar.append(cancel_);
  bar.append(titleLabel);
  bar.append(save_);
  append(bar);

  entry.set_name("virtualController.keyExpression");
  // The text is set before the change handler is connected, so the first update() is the one at
  // the end of the constructor, when all widgets are in place.
  entry.set_text(keyExpression);
  entry.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::UPPERCASE_CHARS);
  // track_obj ties the handler to the picker's lifetime, so it is disconnected when the picker is
  // destroyed.
  entry.signal_changed().connect(sigc::track_obj([this] { update(); }, *this));
  entryError.set_name("virtualController.keyExpressionError");
  entryError.add_css_class("error");
  entryError.set_xalign(0);
  entryError.set_wrap(true);
  auto& entryBox = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, barSpacing);
  entryBox.append(entry);
  entryBox.append(entryError);
  entrySection.addRow(entryBox);

  selectedKeys.set_name("virtualController.selectedKeys");
  selectedKeys.set_xalign(0);
  selectedSection.addRow(selectedKeys);
  examples.set_homogeneous(true);
  // The number of buttons is fixed here from the non-console list, while the click handler looks
  // up the text for the mode in force at that moment. The console list therefore needs at least as
  // many entries, since both are indexed by i.
  for (std::size_t i = 0; i < controllersettings::exampleExpressions(false).size(); ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->set_name("virtualController.keyExample." + std::to_string(i));
    button->signal_clicked().connect(
        [this, i] { entry.set_text(controllersettings::exampleExpressions(consoleMode())[i]); });
    examples.append(*button);
    exampleButtons.push_back(button);
  }
  selectedSection.addRow(examples);

  editingNote.add_css_class("caption");
  editingNote.set_xalign(0);
  editingNote.set_wrap(true);
  editingSection.addRow(editingNote);

  form.set_spacing(formSpacing);
  form.set_margin(formMargin);
  form.append(entrySection);
  form.append(selectedSection);
  form.append(availableSection);
  form.append(errorSection);
  form.append(editingSection);
  scroller.set_child(form);
  scroller.set_vexpand(true);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroller);

  changed = model.signalChanged().connect([this] { update(); });
  update();
}

bool VirtualControllerKeyPicker::consoleMode() const { return model.isNativeMode(); }

std::vector<ControllerKey> VirtualControllerKeyPicker::consoleKeys() const {
  return model.nativeRoad().consoleKeyChoices();
}

// An empty result means that the current text is not an acceptable binding in the current mode.
// Every part of the picker that depends on validity goes through this parse, so they cannot
// disagree.
std::optional<ControllerBinding> VirtualControllerKeyPicker::parsedBinding() const {
  return controllersettings::parsedBinding(entry.get_text().raw(), consoleMode(), consoleKeys());
}

// Keys are compared by code. While the text does not parse, no key counts as selected, so a tap is
// treated as adding the key. The new text goes into the entry, whose change signal refreshes the
// rows; nothing is updated directly here.
void VirtualControllerKeyPicker::toggle(const ControllerKey& key) {
  const auto parsed = parsedBinding();
  const bool selected = parsed && std::any_of(parsed->keys.begin(), parsed->keys.end(),
                                              [&](const ControllerKey& chosen) { return chosen.code == key.code; });
  entry.set_text(
      controllersettings::toggledExpression(entry.get_text().raw(), consoleMode(), consoleKeys(), key, selected));
}

void VirtualControllerKeyPicker::rebuildKeyRows() {
  availableSection.removeRows();
  // keyRows holds plain pointers to the managed widgets just removed, so it has to be emptied
  // together with the section.
  keyRows.clear();
  // Remembered so that update() can tell when the rows belong to the other mode.
  rowsInConsoleMode = consoleMode();
  for (const auto& key : controllersettings::availableKeys(rowsInConsoleMode, consoleKeys())) {
    auto& label = makeRowLabel(VirtualControllerLocalization::keyDisplayName(key));
    auto* checkmark = Gtk::make_managed<Gtk::Image>();
    checkmark->set_from_icon_name("object-select-symbolic");
    checkmark->set_name("virtualController.keySelected." + key.code);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->set_name("virtualController.key." + key.code);
    button->set_child(makeSpreadRow(label, *checkmark));
    // The key is captured by value because the list being looped over does not outlive this
    // function.
    button->signal_clicked().connect([this, key] { toggle(key); });
    availableSection.addRow(*button).set_margin(0);
    keyRows.push_back({key, button, checkmark});
  }
}

// Safe to repeat at any time: it sets the entry's placeholder but never its text, so it cannot
// trigger itself through the change signal.
void VirtualControllerKeyPicker::update() {
  const auto& tag = model.configuration().languageTag;
  const auto text = [&](std::string_view key) { return VirtualControllerLocalization::string(key, tag); };
  const bool console = consoleMode();
  // Rows are rebuilt when there are none, when the mode has switched or when the number of
  // available keys differs. Ordinary typing keeps the existing widgets and only changes their
  // state below.
  if (keyRows.empty() || rowsInConsoleMode != console ||
      keyRows.size() != controllersettings::availableKeys(console, consoleKeys()).size())
    rebuildKeyRows();

  titleLabel.set_text(title);
  cancel_.set_label(text(l10nKey("controller.cancel")));
  save_.set_label(text(l10nKey("controller.save")));
  entrySection.setHeader(text(l10nKey("controller.typeKeysOrACombination")));
  entrySection.setFooter(
      console ? text(l10nKey("controller.consoleCombinationHint"))
              : text(l10nKey("controller.forExampleJKJKOrShiftJRepeatedKeysAreUsedOnceACombinationHoldsKey")));
  entry.set_placeholder_text(console ? "A+B" : "J+K");
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 text(l10nKey("controller.customKeyOrCombination")).c_str(), -1);
  entryError.set_text(text(l10nKey("controller.enterOneToThreeSupportedKeysSeparatedBy")));
  selectedSection.setHeader(text(l10nKey("controller.selectedKeys")));
  selectedSection.setFooter(text(l10nKey("controller.upToThreeKeysModifiersPressFirstAndReleaseLast")));
  availableSection.setHeader(text(l10nKey("controller.availableKeys")));
  editingNote.set_text(text(l10nKey("controller.thisUpdatesOnlyTheLayoutDraftFinishWithSaveLayoutOrCancelLayout")));
  editingSection.set_visible(model.isEditing());

  const auto& exampleTexts = controllersettings::exampleExpressions(console);
  const auto labelKeys = exampleLabelKeys();
  for (std::size_t i = 0; i < exampleButtons.size(); ++i) {
    exampleButtons[i]->set_label(exampleTexts[i]);
    // Console examples are announced by their own text; the others use a localized phrase from the
    // list matched by index.
    const std::string label = console ? exampleTexts[i] : text(labelKeys[i]);
    gtk_accessible_update_property(GTK_ACCESSIBLE(exampleButtons[i]->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   label.c_str(), -1);
  }

  // Text that does not parse gives an empty selection: the error shows, Save is disabled, all
  // checkmarks disappear and every key row stays enabled.
  const auto binding = parsedBinding();
  const std::vector<ControllerKey> selected = binding ? binding->keys : std::vector<ControllerKey>{};
  entryError.set_visible(!binding);
  save_.set_sensitive(binding.has_value());
  std::string line;
  for (const auto& key : selected) {
    // The separator goes before every name but the first, so names J and K read "J+K" and a single
    // key has no plus sign.
    if (!line.empty()) line += "+";
    line += VirtualControllerLocalization::keyDisplayName(key);
  }
  selectedKeys.set_text(line);
  const std::string selectedLabel = text(l10nKey("controller.selected"));
  for (auto& row : keyRows) {
    const bool isSelected = std::any_of(selected.begin(), selected.end(),
                                        [&](const ControllerKey& key) { return key.code == row.key.code; });
    row.checkmark->set_visible(isSelected);
    gtk_accessible_update_property(GTK_ACCESSIBLE(row.checkmark->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   selectedLabel.c_str(), -1);
    // Once maximumKeys are selected, the unselected rows are disabled. Selected rows stay enabled
    // so that a key can still be taken out to make room.
    row.button->set_sensitive(isSelected || selected.size() < ControllerBinding::maximumKeys);
  }
}
