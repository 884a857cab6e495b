#pragma once
// The share sheet for one file (screenshots, downloads, emulator saves).
#include <gtkmm.h>

#include <filesystem>

struct ScreenshotShareSheet {
  std::filesystem::path fileURL; // the file to share

  void present(Gtk::Window& parent) const;
};
