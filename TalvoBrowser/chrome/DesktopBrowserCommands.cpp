/*
 * Builds the menu bar's model and binds its shortcuts; both refer to actions by name alone, so a
 * renamed action has to change in both functions.
 */
#include "chrome/DesktopBrowserCommands.h"

#include "language/AppLanguage.h"

// The context is held as a plain pointer and is not owned here.
DesktopBrowserCommands::DesktopBrowserCommands(std::string languageTag, const DesktopBrowserCommandContext* context)
    : tag(std::move(languageTag)), context(context) {}

Glib::RefPtr<Gio::Menu> DesktopBrowserCommands::menuModel() const {
  auto bar = Gio::Menu::create();
  auto file = Gio::Menu::create();
  auto windows = Gio::Menu::create();
  windows->append(AppLanguage::localized("menu.newWindow"), "app.new-window");
  windows->append(AppLanguage::localized("menu.closeWindow"), "win.close-window");
  // Sections are separate groups in the menu, which keeps Quit apart from the window commands.
  file->append_section(windows);
  auto quit = Gio::Menu::create();
  quit->append(AppLanguage::localized("menu.quit"), "app.quit");
  file->append_section(quit);
  bar->append_submenu(AppLanguage::localized("menu.file"), file);
  return bar;
}

void DesktopBrowserCommands::installAccelerators(Gtk::Application& application) {
  application.set_accel_for_action("app.new-window", "<Primary>n");
  application.set_accel_for_action("win.close-window", "<Primary><Shift>w");
  application.set_accel_for_action("app.quit", "<Primary>q");
}
