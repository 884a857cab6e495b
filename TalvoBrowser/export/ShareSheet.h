#pragma once
// Linux has no system share sheet: this one offers Copy (a file as a file,
// which a file manager pastes, and its path as text; anything else as text),
// Open With (the desktop's application chooser) and, for files, Save As. The
// sheet names what is shared: a file with its type's icon, name and size, an
// address or text as it is. Plain text (anything but one address) can only be
// copied.
#include <gtkmm.h>

#include <functional>
#include <string>

class ShareSheet {
public:
  // item: an address (any scheme), a file: URI or plain text. `closed` runs
  // once the sheet has gone, however it was closed.
  static void present(Gtk::Window& parent, const std::string& item, std::function<void()> closed = {});
  // Where Save As starts: the user's Documents folder, else Downloads, else home.
  static std::string saveAsFolder();
  // Copies the file to the target off the main loop; `done` gets whether it worked.
  static void saveCopy(const Glib::RefPtr<Gio::File>& source, const Glib::RefPtr<Gio::File>& target,
                       std::function<void(bool)> done);
};
