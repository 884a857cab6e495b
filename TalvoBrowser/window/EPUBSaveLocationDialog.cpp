/*
 * Asks where to save a book and turns the native dialog's response into a path, a cancellation or
 * an error text.
 */
#include "window/EPUBSaveLocationDialog.h"

#include <memory>

#include "language/AppLanguage.h"
#include "runtime/AppFolders.h"

namespace EPUBSaveLocationDialog {

Answer answerFor(int response, const Glib::RefPtr<Gio::File>& file) {
  if (response != static_cast<int>(Gtk::ResponseType::ACCEPT)) return std::optional<std::filesystem::path>{};
  // A file without a local path, such as one on a remote location, gives an empty path here and so
  // becomes the error below.
  const std::string path = file ? file->get_path() : std::string();
  if (path.empty()) return std::unexpected(AppLanguage::localized("epub.writeFailed"));
  return std::optional<std::filesystem::path>{path};
}

// The error_code overloads keep a file system failure from throwing. The Downloads path is
// returned even when the folder could not be created.
std::filesystem::path startFolder() {
  std::error_code error;
  const auto documents = runtime::AppFolders::documents();
  if (std::filesystem::is_directory(documents, error)) return documents;
  const auto downloads = runtime::AppFolders::downloads();
  std::filesystem::create_directories(downloads, error);
  return downloads;
}

void ask(Gtk::Window* parent, const std::string& proposedName, std::function<void(Answer)> answered) {
  auto chooser =
      Gtk::FileChooserNative::create(AppLanguage::localized("epub.exportDialogTitle"), Gtk::FileChooser::Action::SAVE,
                                     AppLanguage::localized("epub.save"), AppLanguage::localized("common.cancel"));
  if (parent) chooser->set_transient_for(*parent);
  chooser->set_modal(true);
  chooser->set_current_folder(Gio::File::create_for_path(startFolder().string()));
  chooser->set_current_name(proposedName);
  // The dialog keeps itself alive until it answers once.
  auto kept = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(chooser);
  chooser->signal_response().connect([kept, answered = std::move(answered)](int response) {
    // The handler holds the chooser and the chooser holds the handler; moving the reference out
    // breaks that ring, so the chooser can go once this call ends. A second response finds null
    // and returns, which keeps `answered` to one call.
    const auto self = std::move(*kept);
    if (!self) return;
    // The file is read before hiding: the dialog may let go of it then.
    auto answer = answerFor(response, self->get_file());
    self->hide();
    answered(std::move(answer));
  });
  chooser->show();
}

} // namespace EPUBSaveLocationDialog
