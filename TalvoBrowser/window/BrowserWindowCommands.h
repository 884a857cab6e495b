#pragma once
// The window's commands as GIO actions of one "win" group, a row each
// (BrowserWindowCommand names them). The group stands on the widget that owns
// it, so buttons inside resolve "win.<name>" in any window; in an application
// window the same actions also join the window's own group, where the
// application's keys and a window-wide activate_action find them.
#include <gtkmm.h>

#include <functional>
#include <string_view>

#include "chrome/commands/BrowserWindowCommand.h"
#include "runtime/GLibOwnership.h"

class BrowserWindowCommands {
public:
  struct Row {
    BrowserWindowCommand command;
    std::function<void()> run;
  };

  explicit BrowserWindowCommands(Gtk::Widget& owner);
  ~BrowserWindowCommands();
  BrowserWindowCommands(const BrowserWindowCommands&) = delete;
  BrowserWindowCommands& operator=(const BrowserWindowCommands&) = delete;

  // Every row becomes an enabled action; the page tool takes its tool's name.
  void install(std::initializer_list<Row> rows, std::function<void(DesktopPageTool)> runPageTool);

  void setEnabled(BrowserWindowCommand command, bool enabled);
  bool isEnabled(BrowserWindowCommand command) const;
  // Runs the command as a click or a key would; false when it is disabled.
  bool activate(BrowserWindowCommand command);
  bool activatePageTool(DesktopPageTool tool);

  // The group as the menu's context carries it.
  runtime::GObjectRef<GActionGroup> group() const;

  // The owner's window changed: the actions leave the old one and join an
  // application window's own group.
  void followWindow(Gtk::Window* window);

private:
  Glib::RefPtr<Gio::SimpleAction> action(BrowserWindowCommand command) const;

  Glib::RefPtr<Gio::SimpleActionGroup> actions = Gio::SimpleActionGroup::create();
  Gtk::ApplicationWindow* joined = nullptr;
};
