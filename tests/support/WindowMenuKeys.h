#pragma once
// The menu's actions and their keys on a test window, as the application
// installs them on its windows: a global shortcut controller in the capture
// phase, so a key reaches its command before the focused widget sees it.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <string_view>

#include "chrome/commands/DesktopWindowKeyCommands.h"
#include "chrome/menu/DesktopCommandFocus.h"
#include "chrome/menu/DesktopMenuBar.h"

namespace testsupport {

class WindowMenuKeys {
public:
  explicit WindowMenuKeys(Gtk::Window& window) {
    actions = Gio::SimpleActionGroup::create();
    commands = std::make_unique<DesktopMenuBarCommands>(*actions, DesktopMenuBarCommands::Hooks{});
    window.insert_action_group("app", actions);
    auto keys = Gtk::ShortcutController::create();
    keys->set_scope(Gtk::ShortcutScope::GLOBAL);
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    const auto addKey = [&](std::string_view key, std::string_view action) {
      keys->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(std::string(key)),
                                               Gtk::NamedAction::create("app." + std::string(action))));
    };
    for (const auto& info : desktopMenuCommands()) {
      if (!info.accelerator.empty()) addKey(info.accelerator, info.actionName);
      for (const auto key : desktopMenuAdditionalAccelerators(info.command)) addKey(key, info.actionName);
    }
    window.add_controller(keys);
    DesktopCommandFocus::shared().setKeyWindow(&window);
  }
  ~WindowMenuKeys() { DesktopCommandFocus::shared().setKeyWindow(nullptr); }
  WindowMenuKeys(const WindowMenuKeys&) = delete;
  WindowMenuKeys& operator=(const WindowMenuKeys&) = delete;

  // The window's "app" actions: a test adds the application's own ones here.
  Glib::RefPtr<Gio::SimpleActionGroup> actions;

private:
  std::unique_ptr<DesktopMenuBarCommands> commands;
};

} // namespace testsupport
