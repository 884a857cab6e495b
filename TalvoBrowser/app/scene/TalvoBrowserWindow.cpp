#include "app/scene/TalvoBrowserWindow.h"

#include "language/AppLanguage.h"
#include "window/BrowserRootView.h"

TalvoBrowserWindow::TalvoBrowserWindow(std::string sceneIdentifier)
    : Gtk::ApplicationWindow(), scene(std::move(sceneIdentifier)) {
  set_default_size(1200, 800);
  set_icon_name("talvo_app_icon");
  // The root view reads the scene identifier from its window to restore this window's tabs.
  g_object_set_data_full(G_OBJECT(gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()), g_free);
  set_child(content);
  add_action("close-window", [this] { close(); });
  orientationController.bind(scene);
  applyLanguage();
}

void TalvoBrowserWindow::applyLanguage() { set_title(AppLanguage::localized("app.name")); }
