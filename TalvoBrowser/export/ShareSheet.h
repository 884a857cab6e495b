#pragma once
// Linux has no system share sheet: this one offers Copy (the address or file
// path), Open With (the desktop's application chooser) and, for files, Save As.
// Plain text (anything but one address) can only be copied.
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
};
