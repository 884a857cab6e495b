#pragma once
// What a person can do to one library book from any view that stands for it:
// a context menu (secondary click, Menu key, Shift+F10) with Delete, Share
// (only when the store can make the share file, asked when the menu opens)
// and Rename; F2 renames and Delete asks to delete. Rename asks for the new
// name (Save is off while it is blank), Delete asks to confirm with the
// book's title, and a failed store call raises the library error alert once
// its dialog has closed. Changes go through the store only; the views that
// show books follow its list.
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "reader/library/ReaderLibraryStore.h"
#include "runtime/LifetimeToken.h"

class ReaderBookMenu : public sigc::trackable {
public:
  // Attaches to `target`, which must outlive this object.
  ReaderBookMenu(Gtk::Widget& target, ReaderLibraryStore& library, ReaderBook book);
  ~ReaderBookMenu();
  ReaderBookMenu(const ReaderBookMenu&) = delete;
  ReaderBookMenu& operator=(const ReaderBookMenu&) = delete;

  // A recycled view stands for another book from now on.
  void setBook(ReaderBook book);
  const ReaderBook& book() const { return book_; }

  void showMenu(std::optional<Gdk::Rectangle> at = std::nullopt);
  void beginRename();
  void confirmDeletion();

  // The dialogs' buttons.
  void commitRename();
  void cancelRename();
  void deleteBook();
  void cancelDeletion();
  void dismissError();

  bool isRenaming() const { return renameDialog_ != nullptr; }
  bool isConfirmingDeletion() const { return deleteDialog_ != nullptr; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  const std::string& renameText() const { return renameText_; }
  void setRenameText(const std::string& text);

  Gtk::MessageDialog* renameDialogForTesting() { return renameDialog_.get(); }
  Gtk::MessageDialog* deleteDialogForTesting() { return deleteDialog_.get(); }
  Gtk::MessageDialog* errorAlertForTesting() { return errorAlert_.get(); }

  // The delete message: the format with the title as its one argument; a
  // format that does not take it shows the title alone.
  static std::string deleteMessage(const std::string& format, const std::string& title);
  // Save is on once the name is more than white space.
  static bool canSaveName(const std::string& text);

private:
  std::unique_ptr<Gtk::MessageDialog> makeDialog(const std::string& title, const std::string& message,
                                                 Gtk::MessageType type, const char* name);
  void closeDialog(std::unique_ptr<Gtk::MessageDialog>& dialog);
  void showError(const std::string& message);
  Gtk::Window* window() const;

  Gtk::Widget& target;
  ReaderLibraryStore& library;
  ReaderBook book_;
  // The book a dialog was opened for: the view may stand for another by the time it is answered.
  ReaderBook renamedBook, deletedBook;
  std::string renameText_;
  std::optional<std::string> errorMessage_;
  std::unique_ptr<Gtk::Popover> menu_;
  std::unique_ptr<Gtk::MessageDialog> renameDialog_;
  Gtk::Entry* renameEntry_ = nullptr;
  Gtk::Widget* saveButton = nullptr;
  std::unique_ptr<Gtk::MessageDialog> deleteDialog_;
  std::unique_ptr<Gtk::MessageDialog> errorAlert_;
  Glib::RefPtr<Gtk::EventController> keys;
  Glib::RefPtr<Gtk::GestureClick> secondaryClick;
  runtime::LifetimeToken lifetime;
};
