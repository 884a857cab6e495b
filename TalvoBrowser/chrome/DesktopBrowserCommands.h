#pragma once
// The menu bar. For now the window commands; the browser's own commands
// (tabs, navigation, find) join it with the address bar and toolbars.
#include <gtkmm.h>

#include <functional>
#include <string>

// What the key window offers to the menu bar.
struct DesktopBrowserCommandContext {
  std::function<void()> closeWindow;
};

class DesktopBrowserCommands {
public:
  // languageTag: the stored app-language tag as stored ("" follows the system).
  explicit DesktopBrowserCommands(std::string languageTag, const DesktopBrowserCommandContext* context = nullptr);

  const std::string& languageTag() const { return tag; }

  // The menu model, texts in the current app language. Actions: "app.new-window",
  // "win.close-window", "app.quit".
  Glib::RefPtr<Gio::Menu> menuModel() const;

  // Shortcuts of the commands.
  static void installAccelerators(Gtk::Application& application);

private:
  std::string tag;
  const DesktopBrowserCommandContext* context;
};
