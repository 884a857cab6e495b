#pragma once
// The bookmark editor, an in-window card: the bookmark's title and the folder
// that holds it, picked from the whole folder tree; a new top-level folder can
// be made from a prompt card and becomes the picked folder. The address is
// shown, not edited. The editor changes nothing itself: it asks its owner
// for a folder and reports the edit to it.
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelLayer.h"
#include "browser-model/BrowserBookmark.h"
#include "library/BookmarkFolderChoices.h"
#include "runtime/ScopedConnection.h"

// The library's answers to the editor.
class BookmarkEditorOwner {
public:
  // A new top-level folder of that title (trimmed); the folder to pick, if any.
  virtual std::optional<foundation::UUID> createTopLevelFolder(const std::string& title) = 0;
  // Title as typed, folder (none: the top level).
  virtual void saveBookmark(const foundation::UUID& id, const std::string& title,
                            const std::optional<foundation::UUID>& folder) = 0;
  // Save or Cancel was pressed: the editor goes.
  virtual void dismissEditor() = 0;

protected:
  ~BookmarkEditorOwner() = default;
};

class BookmarkEditorView : public Gtk::Box {
public:
  // The owner outlives the editor.
  BookmarkEditorView(ostrel::BrowserBookmark bookmark, std::vector<ostrel::BrowserBookmarkFolder> folders,
                     BookmarkEditorOwner& owner);
  ~BookmarkEditorView() override;

  // The library's folders changed while the editor is open: the state stays.
  void setFolders(std::vector<ostrel::BrowserBookmarkFolder> folders);

  const ostrel::BrowserBookmark& bookmark() const { return bookmark_; }
  const std::string& title() const { return titleText; }
  const std::optional<foundation::UUID>& selectedFolderID() const { return selectedFolder; }
  const std::vector<ostrel::BrowserBookmarkFolder>& createdFolders() const { return created; }
  // The picker's entries after the top level, in order.
  std::vector<BookmarkFolderChoice> choices() const { return folderChoices(allFolders(folders, created)); }
  bool isCreatingFolder() const { return creatingFolder; }

  // The editor's controls, by what they do.
  void setTitle(const std::string& title);
  void pickFolder(const std::optional<foundation::UUID>& id);
  bool canSave() const;
  void pressSave();
  void pressCancel();
  void openNewFolderPrompt();
  void setNewFolderTitle(const std::string& title);
  bool canCreateFolder() const;
  void pressCreateFolder();
  void cancelNewFolderPrompt();

private:
  void build();
  void buildPrompt();
  void applyTexts();
  void refreshPicker();
  void refresh();

  ostrel::BrowserBookmark bookmark_;
  std::vector<ostrel::BrowserBookmarkFolder> folders;
  BookmarkEditorOwner& owner;
  std::string titleText;
  std::optional<foundation::UUID> selectedFolder;
  bool creatingFolder = false;
  std::string newFolderTitle;
  std::vector<ostrel::BrowserBookmarkFolder> created;
  // The picker's rows: none for the top level, then one per choice.
  std::vector<std::optional<foundation::UUID>> pickerIDs;
  bool applyingPicker = false;

  Gtk::Overlay stack;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 14};
  Gtk::CenterBox header;
  Gtk::Button cancel;
  Gtk::Label heading;
  Gtk::Button save;
  Gtk::Label titleCaption;
  Gtk::Entry titleEntry;
  Gtk::Label folderCaption;
  Gtk::DropDown picker;
  Glib::RefPtr<Gtk::StringList> pickerLabels;
  Gtk::Button newFolder;
  Gtk::Box newFolderLayout{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image newFolderIcon;
  Gtk::Label newFolderLabel;
  Gtk::Box addressRow{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Label addressCaption;
  Gtk::Label addressValue;
  PanelLayer cardLayer;

  Gtk::Box prompt{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label promptTitle;
  Gtk::Label promptMessage;
  Gtk::Entry promptEntry;
  Gtk::Box promptButtons{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button promptCancel;
  Gtk::Button promptCreate;
  std::unique_ptr<PanelLayer> promptLayer;

  runtime::ScopedConnection languageChanged;
};
