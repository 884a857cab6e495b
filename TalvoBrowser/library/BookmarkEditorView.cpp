/*
 * Builds the bookmark editing card and keeps its edits as plain state beside the widgets: typing
 * and picking change titleText and selectedFolder, and saving hands those to the owner. Setters
 * called from code go through the widgets, so the same change handlers update the state as for
 * user input. The folder picker is rebuilt from the given folders and the ones made here whenever
 * either list or the language changes. While a new folder is being named, a prompt lies over the
 * card and creatingFolder blocks saving until it closes.
 */
#include "library/BookmarkEditorView.h"

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "library/LibraryStyle.h"

namespace {

constexpr int editorWidth = 520;
constexpr int editorHeight = 400;
constexpr int promptWidth = 380;
constexpr int promptHeight = 250;
constexpr int layerInset = 14;
constexpr const char* newFolderIconName = "folder-new-symbolic";
constexpr palvik::Rgba editorBackdrop{0, 0, 0, 0.25};

// Gives a card the area less the inset on both sides, capped at the wanted size and never
// negative. For the 520 by 400 editor, an area of 400 by 600 yields 400 - 28 = 372 wide and the
// full 400 high.
PanelLayer::SizeRule cardRule(int width, int height) {
  return [width, height](int areaWidth, int areaHeight) {
    return PanelSize{std::clamp(areaWidth - 2 * layerInset, 0, width),
                     std::clamp(areaHeight - 2 * layerInset, 0, height)};
  };
}

// White space alone counts as empty, for bookmark titles and folder names alike.
bool isBlank(std::string_view text) { return ostrel::text::trimmingWhiteSpace(text).empty(); }

} // namespace

BookmarkEditorView::BookmarkEditorView(ostrel::BrowserBookmark bookmark,
                                       std::vector<ostrel::BrowserBookmarkFolder> libraryFolders,
                                       BookmarkEditorOwner& editorOwner)
    : bookmark_(std::move(bookmark)), folders(std::move(libraryFolders)), owner(editorOwner),
      titleText(bookmark_.title), selectedFolder(bookmark_.parentFolderID),
      cardLayer(card, cardRule(editorWidth, editorHeight), editorBackdrop) {
  installLibraryStyle();
  set_name("collection.bookmarkEditor");
  set_hexpand(true);
  set_vexpand(true);
  // Must come before the calls below: refreshPicker writes into pickerLabels, which build creates.
  build();
  applyTexts();
  refreshPicker();
  refresh();
  // The picker is rebuilt along with the texts because its first row is a translated one. The
  // typed title and the picked folder are not touched.
  languageChanged = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    refreshPicker();
  });
}

BookmarkEditorView::~BookmarkEditorView() {
  // The language signal is cut first, so no relabelling reaches a view being torn down.
  // promptLayer is declared after stack and would be destroyed before it, so an open prompt has to
  // leave the overlay here.
  languageChanged.reset();
  if (promptLayer) stack.remove_overlay(*promptLayer);
}

void BookmarkEditorView::build() {
  stack.set_hexpand(true);
  stack.set_vexpand(true);
  stack.set_child(cardLayer);
  append(stack);

  card.add_css_class("talvo-library-card");
  setAccessibleModal(card, true);

  cancel.set_name("collection.bookmarkEditor.cancel");
  cancel.signal_clicked().connect([this] { pressCancel(); });
  save.set_name("collection.bookmarkEditor.save");
  save.add_css_class("suggested-action");
  save.signal_clicked().connect([this] { pressSave(); });
  heading.add_css_class("talvo-library-card-title");
  header.set_start_widget(cancel);
  header.set_center_widget(heading);
  header.set_end_widget(save);
  card.append(header);

  titleCaption.set_xalign(0);
  titleCaption.add_css_class("talvo-library-muted");
  card.append(titleCaption);
  titleEntry.set_name("collection.bookmarkEditor.title");
  // Filled before the handler below is connected, so the first text does not run it.
  titleEntry.set_text(titleText);
  // track_obj ties the lambda to the lifetime of this view, which a plain lambda capturing this
  // would not do.
  titleEntry.signal_changed().connect(sigc::track_obj(
      [this] {
        titleText = titleEntry.get_text();
        refresh();
      },
      *this));
  titleEntry.signal_activate().connect(sigc::track_obj([this] { pressSave(); }, *this));
  card.append(titleEntry);

  folderCaption.set_xalign(0);
  folderCaption.add_css_class("talvo-library-muted");
  card.append(folderCaption);
  pickerLabels = Gtk::StringList::create({});
  picker.set_name("collection.bookmarkEditor.folder");
  picker.set_model(pickerLabels);
  // Serves picks by the user and by pickFolder. GTK's invalid position lies past the end of
  // pickerIDs, so having no row selected leaves the picked folder as it was.
  picker.property_selected().signal_changed().connect([this] {
    if (applyingPicker) return;
    const auto index = picker.get_selected();
    if (index < pickerIDs.size()) selectedFolder = pickerIDs[index];
  });
  card.append(picker);

  newFolder.set_name("collection.bookmarkEditor.newFolder");
  showThemeIcon(newFolderIcon, newFolderIconName);
  newFolderLayout.append(newFolderIcon);
  newFolderLayout.append(newFolderLabel);
  newFolder.set_child(newFolderLayout);
  newFolder.set_halign(Gtk::Align::START);
  newFolder.signal_clicked().connect([this] { openNewFolderPrompt(); });
  card.append(newFolder);

  addressCaption.set_valign(Gtk::Align::START);
  addressRow.append(addressCaption);
  addressValue.set_name("collection.bookmarkEditor.address");
  addressValue.add_css_class("talvo-library-muted");
  addressValue.set_text(bookmark_.url.string());
  addressValue.set_hexpand(true);
  addressValue.set_xalign(1);
  addressValue.set_justify(Gtk::Justification::RIGHT);
  // A long address may break at any character, fills at most two lines and is then cut with an
  // ellipsis.
  addressValue.set_wrap(true);
  addressValue.set_wrap_mode(Pango::WrapMode::CHAR);
  addressValue.set_lines(2);
  addressValue.set_ellipsize(Pango::EllipsizeMode::END);
  addressValue.set_selectable(true);
  addressRow.append(addressValue);
  card.append(addressRow);

  buildPrompt();
}

void BookmarkEditorView::buildPrompt() {
  prompt.set_name("collection.bookmarkEditor.prompt");
  prompt.add_css_class("talvo-library-card");
  setAccessibleModal(prompt, true);
  promptTitle.add_css_class("talvo-library-card-title");
  promptMessage.set_wrap(true);
  promptMessage.add_css_class("talvo-library-muted");
  promptEntry.set_name("collection.bookmarkEditor.folderName");
  // Keeps newFolderTitle in step with the entry; refresh then decides from it whether Create can
  // be pressed.
  promptEntry.signal_changed().connect(sigc::track_obj(
      [this] {
        newFolderTitle = promptEntry.get_text();
        refresh();
      },
      *this));
  promptEntry.signal_activate().connect(sigc::track_obj([this] { pressCreateFolder(); }, *this));
  promptCancel.set_name("collection.bookmarkEditor.promptCancel");
  promptCancel.set_hexpand(true);
  promptCancel.signal_clicked().connect([this] { cancelNewFolderPrompt(); });
  promptCreate.set_name("collection.bookmarkEditor.create");
  promptCreate.set_hexpand(true);
  promptCreate.add_css_class("suggested-action");
  promptCreate.signal_clicked().connect([this] { pressCreateFolder(); });
  promptButtons.append(promptCancel);
  promptButtons.append(promptCreate);
  prompt.append(promptTitle);
  prompt.append(promptMessage);
  prompt.append(promptEntry);
  prompt.append(promptButtons);
}

// Runs at construction and again at each language change, so it sets texts and nothing else. Two
// accessible labels are read back from the captions, which therefore have to be set before them.
void BookmarkEditorView::applyTexts() {
  heading.set_text(AppLanguage::localized("collection.editBookmark"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
  save.set_label(AppLanguage::localized("common.save"));
  titleCaption.set_text(AppLanguage::localized("collection.bookmarkTitle"));
  setAccessibleLabel(titleEntry, titleCaption.get_text());
  folderCaption.set_text(AppLanguage::localized("collection.bookmarkFolder"));
  setAccessibleLabel(picker, folderCaption.get_text());
  newFolderLabel.set_text(AppLanguage::localized("collection.newBookmarkFolder"));
  addressCaption.set_text(AppLanguage::localized("collection.address"));
  promptTitle.set_text(AppLanguage::localized("collection.newBookmarkFolder"));
  promptMessage.set_text(AppLanguage::localized("collection.bookmarkFolderPrompt"));
  promptEntry.set_placeholder_text(AppLanguage::localized("collection.bookmarkFolderName"));
  setAccessibleLabel(promptEntry, AppLanguage::localized("collection.bookmarkFolderName"));
  promptCancel.set_label(AppLanguage::localized("common.cancel"));
  promptCreate.set_label(AppLanguage::localized("common.create"));
}

// Folders made here stay on offer, since choices merges them with the new list and drops the local
// copy of one that the list now holds.
void BookmarkEditorView::setFolders(std::vector<ostrel::BrowserBookmarkFolder> next) {
  folders = std::move(next);
  refreshPicker();
}

void BookmarkEditorView::refreshPicker() {
  // Replacing the rows moves the selection and fires the picker's handler. The flag keeps that
  // handler from overwriting selectedFolder with a passing row before the right one is selected
  // again.
  applyingPicker = true;
  std::vector<Glib::ustring> labels{AppLanguage::localized("collection.topFolder")};
  // Row 0 is the top level and has no id, so labels and pickerIDs match index for index. With
  // choices A and B, a picked B is found at index 2 and selects row 2.
  pickerIDs.assign(1, std::nullopt);
  for (const auto& choice : choices()) {
    labels.push_back(folderChoiceLabel(choice));
    pickerIDs.push_back(choice.folder.id);
  }
  // One splice replaces all old rows with the new ones as a single change of the model.
  pickerLabels->splice(0, pickerLabels->get_n_items(), labels);
  // A folder the picker does not list stays picked, shown as no entry.
  const auto at = std::find(pickerIDs.begin(), pickerIDs.end(), selectedFolder);
  picker.set_selected(at == pickerIDs.end() ? GTK_INVALID_LIST_POSITION
                                            : static_cast<guint>(std::distance(pickerIDs.begin(), at)));
  applyingPicker = false;
}

// The buttons are not bound to the texts, so this has to run after each change to the title or the
// folder name.
void BookmarkEditorView::refresh() {
  save.set_sensitive(canSave());
  promptCreate.set_sensitive(canCreateFolder());
}

void BookmarkEditorView::setTitle(const std::string& title) { titleEntry.set_text(title); }

// No id picks the top level; an id the picker does not list changes nothing.
void BookmarkEditorView::pickFolder(const std::optional<foundation::UUID>& id) {
  const auto at = std::find(pickerIDs.begin(), pickerIDs.end(), id);
  if (at != pickerIDs.end()) picker.set_selected(static_cast<guint>(std::distance(pickerIDs.begin(), at)));
}

bool BookmarkEditorView::canSave() const { return !isBlank(titleText); }

// Enter in the title entry comes here too, whatever state the Save button is in, so the conditions
// are checked again.
void BookmarkEditorView::pressSave() {
  if (!canSave() || creatingFolder) return;
  // The title goes as typed; the library trims what it keeps.
  owner.saveBookmark(bookmark_.id, titleText, selectedFolder);
  // Comes last, because the editor may be gone once the owner has dismissed it.
  owner.dismissEditor();
}

void BookmarkEditorView::pressCancel() { owner.dismissEditor(); }

// Each opening starts with an empty name. A call while the prompt is already open does nothing, so
// what has been typed there is kept.
void BookmarkEditorView::openNewFolderPrompt() {
  if (creatingFolder) return;
  newFolderTitle.clear();
  promptEntry.set_text("");
  creatingFolder = true;
  promptLayer = std::make_unique<PanelLayer>(prompt, cardRule(promptWidth, promptHeight), editorBackdrop);
  stack.add_overlay(*promptLayer);
  // The card beneath stops taking the pointer; creatingFolder covers the keyboard way to save.
  cardLayer.set_can_target(false);
  refresh();
  promptEntry.grab_focus();
}

void BookmarkEditorView::setNewFolderTitle(const std::string& title) { promptEntry.set_text(title); }

bool BookmarkEditorView::canCreateFolder() const { return !isBlank(newFolderTitle); }

void BookmarkEditorView::cancelNewFolderPrompt() {
  if (!creatingFolder) return;
  creatingFolder = false;
  // The overlay lets go of the layer before it is destroyed, and the card accepts the pointer
  // again before the focus returns to it.
  stack.remove_overlay(*promptLayer);
  promptLayer.reset();
  cardLayer.set_can_target(true);
  // The typed name stays until the prompt opens again.
  newFolder.grab_focus();
}

// Closes the prompt, has the owner make the folder and picks the result. The blank check is
// repeated because Enter in the entry also leads here.
void BookmarkEditorView::pressCreateFolder() {
  if (!creatingFolder || !canCreateFolder()) return;
  const std::string name(ostrel::text::trimmingWhiteSpace(newFolderTitle));
  cancelNewFolderPrompt();
  // Always at the top level, whatever is picked now.
  const auto made = owner.createTopLevelFolder(name);
  // Without a folder the earlier pick stays, though the prompt has already closed.
  if (!made) return;
  const auto known = allFolders(folders, created);
  // The owner may have delivered the new folder through setFolders during the call. Only if its id
  // is still unknown is a local copy kept, so that the picker has a row for it.
  if (std::none_of(known.begin(), known.end(), [&](const auto& f) { return f.id == *made; })) {
    const auto now = foundation::Date::now();
    created.emplace_back(*made, name, std::nullopt, 0, now, now);
  }
  // Set before the rebuild, since refreshPicker selects the row that belongs to selectedFolder.
  selectedFolder = *made;
  refreshPicker();
}
