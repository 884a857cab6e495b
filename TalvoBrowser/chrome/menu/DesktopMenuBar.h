#pragma once
// The menu bar: its menus and their items built from the key window's command
// context, and the application actions with their shortcuts. Items whose rule
// fails are shown disabled; their shortcuts then do nothing.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "chrome/commands/DesktopMenuCommand.h"
#include "runtime/ScopedConnection.h"

class DesktopMenuBar {
public:
  // languageTag: the stored app-language tag ("" follows the system); the
  // titles are looked up in the current app language when the menu is built.
  // context: the context to build for; null takes the key window's context.
  explicit DesktopMenuBar(std::string languageTag, const DesktopBrowserCommandContext* context = nullptr);

  const std::string& languageTag() const { return tag; }

  // The menu model. Commands are "app.desktop-*" actions; besides them
  // "app.quit", "win.close-window" and the Edit menu's "win.edit-*".
  Glib::RefPtr<Gio::Menu> menuModel() const;

  // Puts the menu in the current language and for the key context on the
  // application's menu bar, in the menu object open windows already show.
  static void refreshMenuBar(Gtk::Application& application);

  // Adds the command actions with their shortcuts to the application, follows
  // the key window and keeps the actions' enabled states and the menu bar up
  // to date for as long as the application runs.
  static void installAccelerators(Gtk::Application& application);

private:
  std::string tag;
  const DesktopBrowserCommandContext* context;
};

// The actions behind the menu, on any action map (the application, or a test's
// action group). It re-evaluates every action when the key context changes or
// the key window's page publishes a change.
class DesktopMenuBarCommands {
public:
  struct Hooks {
    // New Window while no browser window is key.
    std::function<void()> openWindowWithoutContext;
    // The menu must be rebuilt: a section appeared or went away.
    std::function<void()> menuStructureChanged;
  };

  DesktopMenuBarCommands(Gio::ActionMap& actions, Hooks hooks);
  ~DesktopMenuBarCommands();
  DesktopMenuBarCommands(const DesktopMenuBarCommands&) = delete;
  DesktopMenuBarCommands& operator=(const DesktopMenuBarCommands&) = delete;

  // Re-reads the key context and the state of its page.
  void refresh();

  Glib::RefPtr<Gio::SimpleAction> action(DesktopMenuCommand command) const;

private:
  void activate(DesktopMenuCommand command);
  void observeSwitches(const DesktopBrowserCommandContext* context);

  Gio::ActionMap& map;
  Hooks hooks;
  std::map<DesktopMenuCommand, Glib::RefPtr<Gio::SimpleAction>> byCommand;
  const void* observedPage = nullptr;
  std::tuple<bool, bool, bool, bool> structure{false, false, false, false}; // page commands, tools, reader, book
  runtime::ScopedConnection focusConnection;
  runtime::ScopedConnection pageConnection;
  // The key window's "win" group and its book's "book" group, whose switches the menu shows.
  struct SwitchWatch {
    Glib::RefPtr<Gio::ActionGroup> group;
    runtime::ScopedConnection connection;
  };
  std::array<SwitchWatch, 2> switchWatches;
};
