#pragma once
// The window's commands as GIO actions of two groups, a row each: "win" for
// what the window does (BrowserWindowCommand) and "tab" for what acts on its
// selected tab (SelectedTabCommand). Both groups stand on the widget that owns
// them, so buttons inside resolve "win.<name>" and "tab.<name>" in any window;
// in an application window the "win" actions also join the window's own group
// and the "tab" group is inserted on the window, where the application's keys
// and a window-wide activate_action find them.
#include <gtkmm.h>

#include <functional>
#include <initializer_list>
#include <sigc++/signal.h>

#include "chrome/commands/BrowserScreenCommand.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "runtime/GLibOwnership.h"

class BrowserWindowCommands {
public:
  template <typename Command>
  struct Row {
    Command command;
    std::function<void()> run;
  };

  explicit BrowserWindowCommands(Gtk::Widget& owner);
  ~BrowserWindowCommands();
  BrowserWindowCommands(const BrowserWindowCommands&) = delete;
  BrowserWindowCommands& operator=(const BrowserWindowCommands&) = delete;

  // Every row becomes an enabled action; the page tool takes its tool's name.
  void install(std::initializer_list<Row<BrowserWindowCommand>> rows);
  void install(std::initializer_list<Row<SelectedTabCommand>> rows, std::function<void(DesktopPageTool)> runPageTool);
  // The screens' entry points join the "win" group.
  void install(std::initializer_list<Row<BrowserScreenCommand>> rows);
  // A switch: an action with a boolean state. Activating it (or asking for the other
  // state) runs `toggle`, which changes the setting; setToggled then follows the setting.
  void installSwitch(BrowserWindowCommand command, bool isOn, std::function<void()> toggle);
  void installSwitch(SelectedTabCommand command, bool isOn, std::function<void()> toggle);
  void setToggled(BrowserWindowCommand command, bool isOn);
  void setToggled(SelectedTabCommand command, bool isOn);
  bool isToggled(BrowserWindowCommand command) const;
  bool isToggled(SelectedTabCommand command) const;
  // A switch turned on or off: what shows it follows.
  sigc::signal<void()> toggledChanged;

  void setEnabled(BrowserWindowCommand command, bool enabled);
  void setEnabled(SelectedTabCommand command, bool enabled);
  void setEnabled(BrowserScreenCommand command, bool enabled);
  bool isEnabled(BrowserWindowCommand command) const;
  bool isEnabled(SelectedTabCommand command) const;
  bool isEnabled(BrowserScreenCommand command) const;
  // Runs the command as a click or a key would; false when it is disabled.
  bool activate(BrowserWindowCommand command);
  bool activate(SelectedTabCommand command);
  bool activate(BrowserScreenCommand command);
  bool activatePageTool(DesktopPageTool tool);

  // The groups as the menu's context carries them.
  runtime::GObjectRef<GActionGroup> windowGroup() const;
  runtime::GObjectRef<GActionGroup> tabGroup() const;

  // The owner's window changed: the actions leave the old one and join an
  // application window.
  void followWindow(Gtk::Window* window);

private:
  Glib::RefPtr<Gio::SimpleActionGroup> windowActions = Gio::SimpleActionGroup::create();
  Glib::RefPtr<Gio::SimpleActionGroup> tabActions = Gio::SimpleActionGroup::create();
  Gtk::ApplicationWindow* joined = nullptr;
};
