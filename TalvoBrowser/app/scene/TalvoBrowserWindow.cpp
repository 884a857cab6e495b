#include "app/scene/TalvoBrowserWindow.h"

#include "app/scene/DesktopWindowActions.h"
#include "language/AppLanguage.h"
#include "window/BrowserRootView.h"
#include "window/BrowserWindowTitle.h"

TalvoBrowserWindow::TalvoBrowserWindow(std::string sceneIdentifier)
    : Gtk::ApplicationWindow(), scene(std::move(sceneIdentifier)) {
  set_default_size(1200, 800);
  set_icon_name("talvo_app_icon");
  // The root view reads the scene identifier from its window to restore this window's tabs.
  g_object_set_data_full(G_OBJECT(gobj()), BrowserRootView::sceneIdentifierKey, g_strdup(scene.c_str()), g_free);
  set_child(content);
  add_action("close-window", [this] { close(); });
  installDesktopWindowActions(*this, [this] { return content.rootView(); });
  orientationController.bind(scene);
  applyLanguage();
}

void TalvoBrowserWindow::applyLanguage() {
  // The browser names its selected tab; the consent page only the program.
  if (auto* root = content.rootView())
    set_title(root->windowTitle());
  else
    set_title(browserWindowTitle({}, AppLanguage::localized("app.name")));
}

void TalvoBrowserWindow::afterFirstFrame(std::function<void()> step) {
  firstFrameSteps.push_back(std::make_unique<app::FirstFrameWatch>(*this, std::move(step)));
}

bool TalvoBrowserWindow::isLoadingShownPage() {
  const auto* root = content.rootView();
  return root && root->isLoadingSelectedPage();
}
