#pragma once
// The share sheet for one file (screenshots, downloads, emulator saves).
#include <gtkmm.h>

#include <filesystem>
#include <functional>

struct ScreenshotShareSheet {
  std::filesystem::path fileURL; // the file to share

  // closed runs once when the sheet has gone.
  void present(Gtk::Window& parent, std::function<void()> closed = {}) const;
};
