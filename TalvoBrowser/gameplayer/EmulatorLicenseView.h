#pragma once
// The cores' notices as a sheet: a header with the title and Done (Escape
// closes too), then one export button per source archive and every notice in
// full, read afresh from the folder each time the sheet is built.
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace gameplayer {

class EmulatorLicenseView : public Gtk::Box {
public:
  EmulatorLicenseView(std::optional<std::filesystem::path> folder, std::function<void()> dismiss,
                      std::function<void(const std::filesystem::path&)> shareArchive);

  Gtk::Button& doneButton() { return done; }

private:
  void build();

  std::optional<std::filesystem::path> folder;
  std::function<void()> dismiss;
  std::function<void(const std::filesystem::path&)> shareArchive;
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title;
  Gtk::Button done;
  Gtk::ScrolledWindow scroller;
  Gtk::Box list{Gtk::Orientation::VERTICAL};
};

} // namespace gameplayer
