#include "app/scene/TalvoBrowserWindow.h"

#include "language/AppLanguage.h"

TalvoBrowserWindow::TalvoBrowserWindow(std::string sceneIdentifier)
    : Gtk::ApplicationWindow(), scene(std::move(sceneIdentifier)) {
  set_default_size(1200, 800);
  set_icon_name("talvo_app_icon");
  set_child(content);
  add_action("close-window", [this] { close(); });
  orientationController.bind(scene);
  applyLanguage();
}

void TalvoBrowserWindow::applyLanguage() { set_title(AppLanguage::localized("app.name")); }
