#pragma once
// The action groups a view's buttons run: the window's "win" and "tab"
// commands (the screens' entry points among "win"), and the view's own group
// for what no window command covers. A button names one command of any of
// them; the view runs it through its table and shows it enabled as the action
// is, and toggled as the action's state is.
#include <gio/gio.h>

#include <string>
#include <variant>

#include "chrome/commands/BrowserScreenCommand.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "runtime/GLibOwnership.h"

// The table that names a command. A view's own commands add theirs beside their enum.
constexpr const auto& commandTable(BrowserWindowCommand) { return browserWindowCommands; }
constexpr const auto& commandTable(SelectedTabCommand) { return selectedTabCommands; }
constexpr const auto& commandTable(BrowserScreenCommand) { return browserScreenCommands; }

template <typename OwnCommand>
struct WindowCommandGroups {
  // A page tool is the "tab" group's page-tool action with the tool's name.
  using Command =
      std::variant<BrowserWindowCommand, BrowserScreenCommand, SelectedTabCommand, DesktopPageTool, OwnCommand>;

  runtime::GObjectRef<GActionGroup> window; // "win"
  runtime::GObjectRef<GActionGroup> tab;    // "tab"
  runtime::GObjectRef<GActionGroup> own;    // the view's own group

  // Runs the command when its action is enabled; returns whether it ran. The
  // groups are held for the run: the action may drop the view that holds them.
  bool run(Command command, GVariant* parameter = nullptr) const {
    const auto held = *this;
    return std::visit([&held, parameter](auto which) { return held.runOne(which, parameter); }, command);
  }
  bool offers(Command command) const {
    return std::visit([this](auto which) { return offersOne(which); }, command);
  }
  // A switch's action is on (its boolean state); false for an action without one.
  bool isToggled(Command command) const {
    return std::visit([this](auto which) { return toggledOne(which); }, command);
  }
  // "group.name", as a button or a menu item names the action.
  static std::string detailedName(Command command) {
    return std::visit([](auto which) { return nameOf(which); }, command);
  }

private:
  GActionGroup* group(BrowserWindowCommand) const { return window.get(); }
  GActionGroup* group(BrowserScreenCommand) const { return window.get(); }
  GActionGroup* group(SelectedTabCommand) const { return tab.get(); }
  GActionGroup* group(OwnCommand) const { return own.get(); }

  template <typename Which>
  bool runOne(Which which, GVariant* parameter) const {
    return commandTable(which).activate(group(which), which, parameter);
  }
  bool runOne(DesktopPageTool tool, GVariant*) const { return activatePageTool(tab.get(), tool); }
  template <typename Which>
  bool offersOne(Which which) const {
    return commandTable(which).isEnabled(group(which), which);
  }
  template <typename Which>
  bool toggledOne(Which which) const {
    return commandTable(which).isToggled(group(which), which);
  }
  bool toggledOne(DesktopPageTool) const { return false; }
  bool offersOne(DesktopPageTool) const {
    return selectedTabCommands.isEnabled(tab.get(), SelectedTabCommand::pageTool);
  }
  template <typename Which>
  static std::string nameOf(Which which) {
    return commandTable(which).detailedName(which);
  }
  static std::string nameOf(DesktopPageTool tool) {
    return selectedTabCommands.detailedName(SelectedTabCommand::pageTool) + "::" + std::string(toRaw(tool));
  }
};
