/*
 * Edits a working copy of one provider's settings in a modal panel, with a second layer above it
 * that asks before deleting. Typing and the type chips change the copy, and syncFields() brings
 * the widgets back in line with it. The key stays out of the copy: it is read from its field when
 * saving and cleared on closing. Saving and deleting hand over to callbacks that answer later,
 * with an error to show or with nothing, which closes the editor. The `working` flag admits one
 * such request at a time, and the lifetime guard drops answers that come after the editor's end.
 */
#include "ai/views/TalvoAIProviderEditor.h"

#include <algorithm>

#include "ai/center/TalvoAIProviderForm.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"

namespace {

constexpr PanelSize editorMaximum{560, 720};
constexpr PanelSize editorMargin{38, 44};

// Screen readers name a field by the caption above it.
void namedByCaption(Gtk::Widget& field, Gtk::Label& caption) {
  // The relation takes a list of labels, which nullptr ends; the -1 then ends the list of
  // relations. Both are needed.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(field.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, caption.gobj(),
                                 nullptr, -1);
}
constexpr double editorBackdropOpacity = 0.55;
constexpr double deleteBackdropOpacity = 0.3;
constexpr int typeColumns = 2;
constexpr int gridSpacing = 10;
constexpr int formPadding = 24;
constexpr int footerHeight = 64;
constexpr int errorSpacing = 10;

std::string typeChipName(TalvoAIProviderType type) { return "ai.provider.type." + std::string(toRaw(type)); }

} // namespace

// Members are initialised in their order of declaration, so `inputs` has to stand before `edited`,
// which copies the provider from it. The argument itself is moved from and must not be read
// afterwards.
TalvoAIProviderEditor::TalvoAIProviderEditor(TalvoAIProviderEditorInputs in)
    : inputs(std::move(in)), edited(inputs.provider),
      layer(
          panel, [](int w, int h) { return talvoAIPanelSize(w, h, editorMaximum, editorMargin); },
          editorBackdropOpacity, [this] { close(); }),
      deleteCard(
          "ai.provider.deleteConfirmation", [this] { performDelete(); }, [this] { deleteLayer.set_visible(false); }),
      deleteLayer(
          deleteCard,
          [this](int w, int h) {
            // The width leaves 40 free up to a limit of 420: a space 1000 wide gives 420, one 400
            // wide gives 360. The height is measured for that width, since wrapped text grows
            // taller as it narrows, and is capped by the space. The baselines aren't needed, so
            // both go to `ignored`.
            int minimum = 0, natural = 0, ignored = 0;
            const int width = std::min(w - 40, 420);
            deleteCard.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
            return PanelSize{width, std::min(natural, h)};
          },
          deleteBackdropOpacity, [this] { deleteLayer.set_visible(false); }) {
  set_name("ai.provider.editor");
  set_hexpand(true);
  set_vexpand(true);
  set_child(layer);
  // An overlay child is drawn above the main child, so the question covers the editor's panel. It
  // stays hidden until the Delete button shows it.
  add_overlay(deleteLayer);
  deleteLayer.set_visible(false);

  panel.property_accessible_role() = Gtk::Accessible::Role::DIALOG;
  setAccessibleModal(panel, true);
  panel.add_css_class("ai-panel");
  panel.add_css_class("ai-editor");

  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_overlay_scrolling(false);
  scroller.set_name("ai.provider.form");
  scroller.set_vexpand(true);
  scroller.set_child(form);
  form.set_margin(formPadding);

  title.add_css_class("ai-editor-title");
  title.set_xalign(0);
  title.property_accessible_role() = Gtk::Accessible::Role::HEADING;
  typeCaption.add_css_class("ai-caption-bold");
  typeCaption.add_css_class("ai-muted");
  typeCaption.set_xalign(0);
  form.append(title);
  form.append(typeCaption);

  typeGrid.set_column_homogeneous(true);
  typeGrid.set_column_spacing(gridSpacing);
  typeGrid.set_row_spacing(gridSpacing);
  int index = 0;
  for (const auto type : TalvoAIProviderTypes::all()) {
    auto* chip = Gtk::make_managed<Gtk::Button>();
    chip->add_css_class("ai-type-chip");
    chip->set_name(typeChipName(type));
    chip->set_hexpand(true);
    chip->signal_clicked().connect([this, type] { selectType(type); });
    // Fills the grid row by row: with two columns, index 3 lands in column 1, row 1.
    typeGrid.attach(*chip, index % typeColumns, index / typeColumns);
    // The type is kept beside its button so that syncFields() can mark the chosen one and
    // applyTexts() can name them again.
    typeChips.emplace_back(type, chip);
    ++index;
  }
  form.append(typeGrid);

  for (Gtk::Entry* entry : {&name, &baseURL, &key, &model}) {
    entry->set_hexpand(true);
    entry->set_valign(Gtk::Align::CENTER);
    entry->set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
    // Return ends editing; only Save saves.
    entry->set_activates_default(false);
  }
  name.set_name("ai.provider.name");
  baseURL.set_name("ai.provider.baseURL");
  baseURL.set_input_purpose(Gtk::InputPurpose::URL);
  model.set_name("ai.provider.currentModel");
  key.set_name("ai.provider.key");
  key.set_input_purpose(Gtk::InputPurpose::PASSWORD);
  key.set_visibility(false);
  // A typed key never lands in the undo history.
  gtk_editable_set_enable_undo(GTK_EDITABLE(key.gobj()), FALSE);
  // This handler and the two after it carry typing into the working copy. They stand still while
  // syncFields() fills the fields from that same copy.
  name.signal_changed().connect(sigc::track_obj(
      [this] {
        if (!syncing) edited.name = name.get_text();
      },
      *this));
  baseURL.signal_changed().connect(sigc::track_obj(
      [this] {
        if (!syncing) edited.baseURL = baseURL.get_text();
      },
      *this));
  model.signal_changed().connect(sigc::track_obj(
      [this] {
        if (!syncing) edited.selectedModel = model.get_text();
      },
      *this));

  form.append(labeledField(nameCaption, name));
  form.append(labeledField(baseCaption, baseURL));
  showKey.add_css_class("ai-plain");
  showKey.add_css_class("ai-text-button");
  showKey.set_name("ai.provider.showKey");
  // Switches only how the key is shown; the text in the field isn't touched.
  showKey.signal_clicked().connect([this] {
    isCredentialVisible = !isCredentialVisible;
    refreshKeyField();
  });
  keyRow.append(key);
  keyRow.append(showKey);
  // labeledField() links a caption to a field that is itself an entry. Here it gets the row around
  // the entry, so the link is made by hand.
  namedByCaption(key, keyCaption);
  form.append(labeledField(keyCaption, keyRow));
  form.append(labeledField(modelCaption, model));

  errorLine.set_name("ai.provider.error");
  errorLine.add_css_class("ai-danger");
  errorLine.set_xalign(0);
  errorLine.set_wrap(true);
  errorLine.set_visible(false);
  // Under the scrolled fields, over the buttons: a refusal is seen however far the form is scrolled.
  errorLine.set_margin_start(formPadding);
  errorLine.set_margin_end(formPadding);
  errorLine.set_margin_top(errorSpacing);

  panel.append(scroller);
  panel.append(errorLine);
  panel.append(divider);
  footer.set_margin_start(formPadding);
  footer.set_margin_end(formPadding);
  // The -1 leaves the width to the layout and fixes just the least height.
  footer.set_size_request(-1, footerHeight);
  deleteButton.set_name("ai.provider.delete");
  deleteButton.add_css_class("ai-destructive");
  deleteButton.set_valign(Gtk::Align::CENTER);
  // Offered for a provider that already exists, and only if there is a callback to remove it.
  deleteButton.set_visible(inputs.isExisting && static_cast<bool>(inputs.remove));
  deleteButton.signal_clicked().connect([this] {
    if (working) return;
    // Set at each opening, so the question names the provider as typed so far and uses the current
    // language.
    deleteCard.setTexts(AppLanguage::localized("ai.provider.deleteTitle"),
                        AppLanguage::localized("ai.provider.deleteMessage {}", edited.name),
                        AppLanguage::localized("common.delete"), AppLanguage::localized("common.cancel"));
    deleteLayer.set_visible(true);
  });
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_hexpand(true);
  cancelButton.set_name("ai.provider.cancel");
  cancelButton.set_valign(Gtk::Align::CENTER);
  cancelButton.signal_clicked().connect([this] { close(); });
  saveButton.set_name("ai.provider.save");
  saveButton.add_css_class("ai-save");
  saveButton.set_valign(Gtk::Align::CENTER);
  saveButton.signal_clicked().connect([this] { submit(); });
  footer.append(deleteButton);
  footer.append(*spacer);
  footer.append(cancelButton);
  footer.append(saveButton);
  panel.append(footer);

  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  // Both calls need the type chips made above: the first marks the selected one, the second gives
  // them their labels.
  syncFields();
  applyTexts();
}

// Ending the lifetime first keeps a late answer to a save or delete from reaching an editor that
// is being torn down.
TalvoAIProviderEditor::~TalvoAIProviderEditor() {
  lifetime.end();
  languageConnection.reset();
  key.set_text("");
}

// Returns a managed box, which the form takes over when it is appended. The caption and the field
// remain members of the editor.
Gtk::Box& TalvoAIProviderEditor::labeledField(Gtk::Label& caption, Gtk::Widget& field) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  caption.add_css_class("ai-caption");
  caption.add_css_class("ai-muted");
  caption.set_xalign(0);
  if (dynamic_cast<Gtk::Entry*>(&field)) namedByCaption(field, caption);
  auto* well = Gtk::make_managed<Gtk::Box>();
  well->add_css_class("ai-field");
  well->append(field);
  box->append(caption);
  box->append(*well);
  return *box;
}

// Tells the editor that a key is stored, not what it is: the placeholder changes and the field's
// text stays as it was.
void TalvoAIProviderEditor::setHasStoredCredential(bool stored) {
  hasStoredCredential = stored;
  refreshKeyField();
}

// Closes the topmost layer: with the delete question open, the first call hides it and the next
// one closes the editor.
void TalvoAIProviderEditor::escape() {
  if (deleteLayer.get_visible()) {
    deleteLayer.set_visible(false);
    return;
  }
  close();
}

// The key is cleared before dismissing, because the callback may destroy the editor and no member
// may be used after it. The local copy keeps the function itself alive through the call.
void TalvoAIProviderEditor::close() {
  key.set_text("");
  if (auto dismiss = inputs.dismiss) dismiss();
}

// The form's rules may change other settings along with the type, so the fields are filled again
// from the result.
void TalvoAIProviderEditor::selectType(TalvoAIProviderType type) {
  TalvoAIProviderForm::selectType(edited, type);
  syncFields();
}

// Copies the settings into the fields. The flag keeps the change handlers from writing back, and a
// field that already has the right text is left alone so its cursor doesn't move.
void TalvoAIProviderEditor::syncFields() {
  syncing = true;
  if (name.get_text().raw() != edited.name) name.set_text(edited.name);
  if (baseURL.get_text().raw() != edited.baseURL) baseURL.set_text(edited.baseURL);
  if (model.get_text().raw() != edited.selectedModel) model.set_text(edited.selectedModel);
  syncing = false;
  for (auto& [type, chip] : typeChips) {
    const bool selected = type == edited.type;
    if (selected)
      chip->add_css_class("selected");
    else
      chip->remove_css_class("selected");
    setAccessibleSelected(*chip, selected);
  }
}

void TalvoAIProviderEditor::showError(const std::string& message) {
  errorLine.set_text(message);
  errorLine.set_visible(true);
}

// Validation comes before anything is sent: a refusal shows an error and leaves the working copy
// as it was. The accepted form replaces the copy and is shown in the fields, so what is saved is
// what the person sees.
void TalvoAIProviderEditor::submit() {
  if (working) return;
  const auto checked = TalvoAIProviderForm::validated(edited);
  if (!checked) return showError(AppLanguage::localized("ai.provider.invalid"));
  edited = *checked;
  syncFields();
  // Checked before `working` is set; otherwise no answer would ever clear the flag and the buttons
  // would stay blocked.
  if (!inputs.save) return;
  // Set before the call, so that an answer given at once, inside save, still finds the flag up and
  // can clear it for good.
  working = true;
  // The store answers after the keyring did; an editor closed meanwhile hears nothing.
  inputs.save(edited, TalvoAIProviderForm::keyToSave(key.get_text()),
              lifetime.guard([this](std::optional<std::string> error) {
                // Cleared before the outcome is handled, since close() may destroy the editor.
                // After an error the editor stays open with the typed key in place, ready for
                // another try.
                working = false;
                if (error) return showError(*error);
                close();
              }));
}

// The question is hidden first, as an error appears in the panel beneath it. Deletion then follows
// the same pattern as submit(), sharing its flag, so it does nothing while a save is running.
void TalvoAIProviderEditor::performDelete() {
  deleteLayer.set_visible(false);
  if (working || !inputs.remove) return;
  working = true;
  inputs.remove(lifetime.guard([this](std::optional<std::string> error) {
    working = false;
    if (error) return showError(*error);
    close();
  }));
}

// Called when the visibility, the stored state or the language changes, as the texts depend on all
// three. The button names the action it offers: a visible key gives "hide".
void TalvoAIProviderEditor::refreshKeyField() {
  key.set_visibility(isCredentialVisible);
  key.set_placeholder_text(hasStoredCredential ? AppLanguage::localized("ai.provider.keyStored")
                                               : AppLanguage::localized("ai.provider.key"));
  showKey.set_label(isCredentialVisible ? AppLanguage::localized("ai.provider.hide")
                                        : AppLanguage::localized("ai.provider.show"));
}

// Renews the texts in place, without touching what was typed. An error line already shown keeps
// its wording.
void TalvoAIProviderEditor::applyTexts() {
  title.set_text(AppLanguage::localized("ai.provider.title"));
  setAccessibleLabel(panel, AppLanguage::localized("ai.provider.title"));
  typeCaption.set_text(AppLanguage::localized("ai.provider.apiType"));
  nameCaption.set_text(AppLanguage::localized("ai.provider.name"));
  name.set_placeholder_text(AppLanguage::localized("ai.provider.name"));
  baseCaption.set_text(AppLanguage::localized("ai.provider.baseURL"));
  baseURL.set_placeholder_text(AppLanguage::localized("ai.provider.baseURL"));
  keyCaption.set_text(AppLanguage::localized("ai.provider.key"));
  modelCaption.set_text(AppLanguage::localized("ai.provider.currentModel"));
  model.set_placeholder_text(AppLanguage::localized("ai.provider.currentModel"));
  for (auto& [type, chip] : typeChips) chip->set_label(TalvoAIProviderTypes::displayName(type));
  deleteButton.set_label(AppLanguage::localized("common.delete"));
  cancelButton.set_label(AppLanguage::localized("common.cancel"));
  saveButton.set_label(AppLanguage::localized("common.save"));
  refreshKeyField();
}
