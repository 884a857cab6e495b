#include "app/scene/TalvoBrowserWindow.h"

#include "app/scene/DesktopWindowActions.h"
#include "app/style/Accessibility.h"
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
  // GTK makes the menu bar anew each time it is shown again (after full screen).
  property_show_menubar().signal_changed().connect([this] { nameMenuBar(); });
  applyLanguage();
}

void TalvoBrowserWindow::nameMenuBar() {
  // Unnamed, screen readers would announce GTK's type name.
  for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
    if (GTK_IS_POPOVER_MENU_BAR(child->gobj())) setAccessibleLabel(*child, AppLanguage::localized("desktop.menuBar"));
  }
}

void TalvoBrowserWindow::applyLanguage() {
  // The browser names its selected tab; the consent page only the program.
  if (auto* root = content.rootView())
    set_title(root->windowTitle());
  else
    set_title(browserWindowTitle({}, AppLanguage::localized("app.name")));
  nameMenuBar();
}

void TalvoBrowserWindow::afterFirstFrame(std::function<void()> step) {
  firstFrameSteps.push_back(std::make_unique<app::FirstFrameWatch>(*this, std::move(step)));
}

bool TalvoBrowserWindow::isLoadingShownPage() {
  const auto* root = content.rootView();
  return root && root->isLoadingSelectedPage();
}
