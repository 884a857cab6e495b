/*
 * Gives a book's widget a context menu with delete, share and rename, plus the dialogs these lead
 * to. Keys and the secondary click on the target open the menu or go straight to a dialog; a
 * dialog's answer is acted on in an idle callback, which closes the dialog and then calls the
 * library. A failed call ends in the error alert. Each dialog works on the copy of the book taken
 * when it opened, and the owner may be destroyed during a library call, which the lifetime check
 * covers.
 */
#include "reader/bookshelf/actions/ReaderBookMenu.h"

#include <fmt/format.h>
#include <sigc++/adaptors/track_obj.h>

#include "app/compat/CompatibleShareLink.h"
#include "app/icons/TalvoIcon.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int menuIconSize = 18;

Gtk::Box& menuLabel(TalvoIconAsset icon, const std::string& text) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  row->append(*Gtk::make_managed<TalvoIcon>(icon, menuIconSize));
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  row->append(*label);
  return *row;
}

// Dialogs may be answering right now: they go after this turn.
void releaseLater(std::unique_ptr<Gtk::MessageDialog> dialog) {
  // Null is accepted, so callers need not check whether a dialog was ever opened.
  if (!dialog) return;
  dialog->hide();
  // The empty callback exists only to own the dialog until it has run. The pointer is shared
  // because a slot has to be copyable, which a captured unique_ptr would prevent.
  Glib::signal_idle().connect_once([held = std::shared_ptr<Gtk::MessageDialog>(std::move(dialog))] {});
}

} // namespace

ReaderBookMenu::ReaderBookMenu(Gtk::Widget& target, ReaderLibraryStore& library, ReaderBook book)
    : target(target), library(library), book_(std::move(book)) {
  auto keyController = Gtk::EventControllerKey::create();
  keyController->signal_key_pressed().connect(sigc::track_obj(
                                                  [this](guint key, guint, Gdk::ModifierType state) {
                                                    // Only F10 looks at Shift; the Menu, F2 and Delete
                                                    // keys work with any modifiers held. Returning true
                                                    // stops the key here, and false passes it on.
                                                    const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) ==
                                                                       Gdk::ModifierType::SHIFT_MASK;
                                                    if (key == GDK_KEY_Menu || (shift && key == GDK_KEY_F10)) {
                                                      showMenu();
                                                      return true;
                                                    }
                                                    if (key == GDK_KEY_F2) {
                                                      beginRename();
                                                      return true;
                                                    }
                                                    if (key == GDK_KEY_Delete || key == GDK_KEY_KP_Delete) {
                                                      confirmDeletion();
                                                      return true;
                                                    }
                                                    return false;
                                                  },
                                                  *this),
                                              false);
  target.add_controller(keyController);
  keys = keyController;
  secondaryClick = Gtk::GestureClick::create();
  secondaryClick->set_button(GDK_BUTTON_SECONDARY);
  secondaryClick->signal_pressed().connect([this](int, double x, double y) {
    // Claiming the press keeps other gestures from acting on the same click.
    secondaryClick->set_state(Gtk::EventSequenceState::CLAIMED);
    // A rectangle of one pixel at the pointer, in the target's coordinates, which suit the popover
    // because the target is its parent.
    showMenu(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
  });
  target.add_controller(secondaryClick);
}

ReaderBookMenu::~ReaderBookMenu() {
  lifetime.end();
  // A managed view is gone on the C side first: its controllers and children went with it.
  GtkWidget* widget = target.gobj();
  if (widget && GTK_IS_WIDGET(widget)) {
    if (keys) target.remove_controller(keys);
    if (secondaryClick) target.remove_controller(secondaryClick);
    if (menu_) menu_->unparent();
  }
  releaseLater(std::move(renameDialog_));
  releaseLater(std::move(deleteDialog_));
  releaseLater(std::move(errorAlert_));
}

// Closes the menu because its items, the share link among them, were built for the previous book.
// Open dialogs are not affected: they keep the book they were opened with.
void ReaderBookMenu::setBook(ReaderBook book) {
  book_ = std::move(book);
  if (menu_) menu_->popdown();
}

// Null when the target is not inside a window; makeDialog then leaves the dialog without a parent.
Gtk::Window* ReaderBookMenu::window() const { return dynamic_cast<Gtk::Window*>(target.get_root()); }

// The popover is made once and reused, while its items are rebuilt at each opening, so they follow
// the current book and language.
void ReaderBookMenu::showMenu(std::optional<Gdk::Rectangle> at) {
  if (!menu_) {
    menu_ = std::make_unique<Gtk::Popover>();
    menu_->set_name("reader.bookActions.menu");
    menu_->set_has_arrow(false);
    menu_->set_parent(target);
    // The menu lies inside the card: the card's tooltip would come up over its items.
    menu_->signal_closed().connect([this] { target.set_has_tooltip(!palvik::tooltipText(target).empty()); });
  }
  auto* items = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  auto addItem = [&](Gtk::Button& item, const char* name) {
    item.set_name(name);
    item.set_has_frame(false);
    items->append(item);
  };
  auto* remove = Gtk::make_managed<Gtk::Button>();
  remove->set_child(menuLabel(TalvoIconAsset::delete_, AppLanguage::localized("common.delete")));
  remove->add_css_class("destructive-action");
  remove->signal_clicked().connect([this] {
    menu_->popdown();
    confirmDeletion();
  });
  addItem(*remove, "reader.bookActions.delete");
  // The share file is made now, as the menu opens; without one there is no item.
  if (const auto file = library.shareURL(book_)) {
    auto& label = menuLabel(TalvoIconAsset::share, AppLanguage::localized("reader.share"));
    auto* share =
        Gtk::make_managed<CompatibleShareLink>(Glib::filename_to_uri(file->string()), book_.title, book_.title, label);
    share->signal_clicked().connect([this] { menu_->popdown(); }, false);
    addItem(*share, "reader.bookActions.share");
  }
  auto* rename = Gtk::make_managed<Gtk::Button>();
  rename->set_child(menuLabel(TalvoIconAsset::modeEdit, AppLanguage::localized("reader.rename")));
  rename->signal_clicked().connect([this] {
    menu_->popdown();
    beginRename();
  });
  addItem(*rename, "reader.bookActions.rename");
  menu_->set_child(*items);
  // Without a point, as from the keyboard, the rectangle of an earlier click must be cleared, or
  // the reused popover would open there again.
  if (at)
    menu_->set_pointing_to(*at);
  else
    gtk_popover_set_pointing_to(menu_->gobj(), nullptr);
  // Turned off just before opening; the closed handler above turns it on again if the target has a
  // tooltip text.
  target.set_has_tooltip(false);
  menu_->popup();
}

// The dialog is modal and has no buttons yet, as each caller adds its own. Title and message are
// set as plain text, so a book title with "<" or "&" shows as written.
std::unique_ptr<Gtk::MessageDialog> ReaderBookMenu::makeDialog(const std::string& title, const std::string& message,
                                                               Gtk::MessageType type, const char* name) {
  auto dialog = std::make_unique<Gtk::MessageDialog>(title, false, type, Gtk::ButtonsType::NONE, true);
  dialog->set_name(name);
  if (auto* parent = window()) dialog->set_transient_for(*parent);
  dialog->set_secondary_text(message);
  return dialog;
}

// Moving the dialog out empties the caller's pointer at once. The guards in beginRename and
// confirmDeletion then allow a new dialog even though the old one lives until the idle turn.
void ReaderBookMenu::closeDialog(std::unique_ptr<Gtk::MessageDialog>& dialog) { releaseLater(std::move(dialog)); }

// Trims for the test only: a name of nothing but spaces is refused, while renameText_ itself stays
// as typed.
bool ReaderBookMenu::canSaveName(const std::string& text) { return !ostrel::text::trimmingWhiteSpace(text).empty(); }

void ReaderBookMenu::setRenameText(const std::string& text) {
  renameText_ = text;
  // The field is written only if its text differs, which spares a needless changed signal.
  if (renameEntry_ && std::string(renameEntry_->get_text()) != text) renameEntry_->set_text(text);
  if (saveButton) saveButton->set_sensitive(canSaveName(renameText_));
}

// Does nothing while a rename dialog is open. renamedBook fixes the book now, so a setBook call in
// the meantime cannot redirect the new name to another one.
void ReaderBookMenu::beginRename() {
  if (renameDialog_) return;
  renamedBook = book_;
  renameDialog_ = makeDialog(AppLanguage::localized("reader.renameBook"), AppLanguage::localized("reader.renamePrompt"),
                             Gtk::MessageType::OTHER, "reader.bookActions.renameDialog");
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_name("reader.bookActions.renameField");
  entry->set_placeholder_text(AppLanguage::localized("reader.renamePrompt"));
  renameDialog_->get_message_area()->append(*entry);
  renameEntry_ = entry;
  renameDialog_->add_button(AppLanguage::localized("common.cancel"), Gtk::ResponseType::CANCEL);
  auto* save = renameDialog_->add_button(AppLanguage::localized("common.save"), Gtk::ResponseType::ACCEPT);
  save->set_name("reader.bookActions.save");
  saveButton = save;
  entry->signal_changed().connect(sigc::track_obj(
      [this, entry] {
        renameText_ = entry->get_text();
        if (saveButton) saveButton->set_sensitive(canSaveName(renameText_));
      },
      *this));
  // Enter in the field saves, as Save does, when the name may be saved.
  entry->signal_activate().connect(sigc::track_obj(
      [this] {
        if (renameDialog_ && canSaveName(renameText_)) renameDialog_->response(Gtk::ResponseType::ACCEPT);
      },
      *this));
  // Comes after the field and the Save button are in place, so both get their first state here. An
  // empty title sends no changed signal, but setRenameText disables Save itself.
  setRenameText(book_.title);
  // Any answer other than Save cancels, including closing the window.
  renameDialog_->signal_response().connect([this](int response) {
    // The dialog is in its own handler: act on the next turn.
    Glib::signal_idle().connect_once(
        sigc::track_obj([this, response] { response == Gtk::ResponseType::ACCEPT ? commitRename() : cancelRename(); },
                        *this),
        Glib::PRIORITY_HIGH_IDLE);
  });
  renameDialog_->present();
  entry->grab_focus();
}

// Also closes the dialog for commitRename. The field and the button go with the dialog, so the
// pointers to them are cleared first; renameText_ and renamedBook are kept for the save.
void ReaderBookMenu::cancelRename() {
  renameEntry_ = nullptr;
  saveButton = nullptr;
  closeDialog(renameDialog_);
}

void ReaderBookMenu::commitRename() {
  // Checked again because the answer arrives a turn later: a second queued one finds no dialog and
  // stops here.
  if (!renameDialog_ || !canSaveName(renameText_)) return;
  cancelRename();
  const auto id = renamedBook.id;
  const auto alive = lifetime.weak();
  // The store publishes before it returns: the view holding this may be gone after.
  const auto renamed = library.renameBook(id, renameText_);
  // Liveness is asked before any member is touched, using the local taken ahead of the call.
  // Success needs nothing more here.
  if (!renamed && alive.isAlive()) showError(renamed.error().localizedDescription());
}

// Ignored while the question is already open. deletedBook keeps the book the question names, even
// if setBook brings another before the answer.
void ReaderBookMenu::confirmDeletion() {
  if (deleteDialog_) return;
  deletedBook = book_;
  deleteDialog_ = makeDialog(AppLanguage::localized("reader.deleteBookTitle"),
                             deleteMessage(AppLanguage::localized("reader.deleteBookMessage"), book_.title),
                             Gtk::MessageType::QUESTION, "reader.bookActions.deleteDialog");
  auto* confirm = deleteDialog_->add_button(AppLanguage::localized("common.delete"), Gtk::ResponseType::ACCEPT);
  confirm->set_name("reader.bookActions.confirmDelete");
  confirm->add_css_class("destructive-action");
  deleteDialog_->add_button(AppLanguage::localized("common.cancel"), Gtk::ResponseType::CANCEL);
  deleteDialog_->signal_response().connect([this](int response) {
    Glib::signal_idle().connect_once(
        sigc::track_obj([this, response] { response == Gtk::ResponseType::ACCEPT ? deleteBook() : cancelDeletion(); },
                        *this),
        Glib::PRIORITY_HIGH_IDLE);
  });
  deleteDialog_->present();
}

void ReaderBookMenu::cancelDeletion() { closeDialog(deleteDialog_); }

void ReaderBookMenu::deleteBook() {
  if (!deleteDialog_) return;
  cancelDeletion();
  // A local copy, so the book passed to the store stays valid even if this object is destroyed
  // during the call.
  const ReaderBook book = deletedBook;
  const auto alive = lifetime.weak();
  const auto removed = library.removeBook(book);
  if (!removed && alive.isAlive()) showError(removed.error().localizedDescription());
}

// An alert still open is replaced, so only the latest error is on screen. errorMessage_ holds its
// text until dismissError clears it.
void ReaderBookMenu::showError(const std::string& message) {
  closeDialog(errorAlert_);
  errorMessage_ = message;
  errorAlert_ = makeDialog(AppLanguage::localized("reader.libraryErrorTitle"), message, Gtk::MessageType::ERROR,
                           "reader.bookActions.errorAlert");
  errorAlert_->add_button(AppLanguage::localized("common.done"), Gtk::ResponseType::CANCEL);
  errorAlert_->signal_response().connect([this](int) {
    Glib::signal_idle().connect_once(sigc::track_obj([this] { dismissError(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  });
  errorAlert_->present();
}

void ReaderBookMenu::dismissError() {
  errorMessage_.reset();
  closeDialog(errorAlert_);
}

// Puts the title into a translated pattern, which is known only at run time and so cannot be
// checked by the compiler. "Delete {}?" with "Emma" gives "Delete Emma?"; a broken pattern such as
// "Delete {" throws, and the title alone is returned.
std::string ReaderBookMenu::deleteMessage(const std::string& format, const std::string& title) {
  try {
    return fmt::format(fmt::runtime(format), title);
  } catch (const fmt::format_error&) {
    return title;
  }
}
