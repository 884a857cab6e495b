#pragma once
// The cores' notices as a sheet: a header with the title and Done (Escape
// closes too), then one export button per source archive and every notice in
// full, read afresh from the folder each time the sheet is built.
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/panels/PanelCard.h"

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
  PanelCard card{{.close = PanelCard::Close::owners}};
  Gtk::Label& title = card.title();
  Gtk::Button& done = card.closeButton();
  Gtk::Box& list = card.content();
};

} // namespace gameplayer
