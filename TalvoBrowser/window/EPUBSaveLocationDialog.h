#pragma once
// Where a new book is saved: the save dialog, and what its answer means.
#include <gtkmm.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace EPUBSaveLocationDialog {

// A path to write, nothing when the person cancelled, or a text for the user.
using Answer = std::expected<std::optional<std::filesystem::path>, std::string>;
using Chooser = std::function<void(const std::string& proposedName, std::function<void(Answer)> answered)>;

// Save with a local file gives its path; cancel or close gives nothing; Save
// without a local file is a failure, never silence.
Answer answerFor(int response, const Glib::RefPtr<Gio::File>& file);

// Where the dialog opens: the Documents folder, else the Downloads folder when
// Documents does not exist; never the program's working folder.
std::filesystem::path startFolder();

// Runs GtkFileChooserNative in save mode over `parent` (may be null), in startFolder().
void ask(Gtk::Window* parent, const std::string& proposedName, std::function<void(Answer)> answered);

} // namespace EPUBSaveLocationDialog
