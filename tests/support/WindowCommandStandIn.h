#pragma once
// A stand-in for a window's action group ("win", "tab", the toolbar's or the
// more menu's): one enabled action per row, which runs the row's closure,
// actions with a parameter or a boolean state (a switch), and for the tab's
// commands the page tool's action.
#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "chrome/commands/BookCommand.h"
#include "chrome/commands/BrowserScreenCommand.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "runtime/CommandTable.h"
#include "runtime/GLibOwnership.h"

namespace testsupport {

template <typename Command>
struct CommandRow {
  Command command;
  std::function<void()> run;
};
using WindowCommandRow = CommandRow<BrowserWindowCommand>;
using TabCommandRow = CommandRow<SelectedTabCommand>;
using ScreenCommandRow = CommandRow<BrowserScreenCommand>;

namespace detail {

// The action owns its closure: it goes with the action's handler.
template <typename Closure>
void connectOwned(GSimpleAction* action, Closure closure, void (*call)(GSimpleAction*, GVariant*, gpointer)) {
  g_signal_connect_data(action, "activate", G_CALLBACK(call), new Closure(std::move(closure)),
                        [](gpointer data, GClosure*) { delete static_cast<Closure*>(data); }, GConnectFlags(0));
}

inline runtime::GObjectRef<GSimpleAction> addAction(GActionGroup* group, std::string_view name,
                                                    const GVariantType* parameter = nullptr) {
  auto action = runtime::GObjectRef<GSimpleAction>::adopt(g_simple_action_new(std::string(name).c_str(), parameter));
  g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action.get()));
  return action;
}

} // namespace detail

// An action with a parameter, which its closure reads.
inline void addStandInAction(const runtime::GObjectRef<GActionGroup>& group, std::string_view name,
                             const GVariantType* parameter, std::function<void(GVariant*)> run) {
  const auto action = detail::addAction(group.get(), name, parameter);
  detail::connectOwned(action.get(), std::move(run), [](GSimpleAction*, GVariant* value, gpointer data) {
    (*static_cast<std::function<void(GVariant*)>*>(data))(value);
  });
}

// More rows in a group, such as the screens' entry points beside the window's own commands in "win".
template <typename Command, std::size_t Count>
void addStandInRows(const runtime::GObjectRef<GActionGroup>& group, std::initializer_list<CommandRow<Command>> rows,
                    const runtime::CommandTable<Command, Count>& table) {
  for (const auto& row : rows) {
    const auto action = detail::addAction(group.get(), table.name(row.command));
    detail::connectOwned(action.get(), row.run, [](GSimpleAction*, GVariant*, gpointer data) {
      (*static_cast<std::function<void()>*>(data))();
    });
  }
}

template <typename Command, std::size_t Count>
runtime::GObjectRef<GActionGroup> commandStandIn(std::initializer_list<CommandRow<Command>> rows,
                                                 const runtime::CommandTable<Command, Count>& table) {
  auto group = runtime::GObjectRef<GActionGroup>::adopt(G_ACTION_GROUP(g_simple_action_group_new()));
  addStandInRows(group, rows, table);
  return group;
}

// A switch: an action with a boolean state, which its closure may change with setStandInToggled.
inline void addStandInSwitch(const runtime::GObjectRef<GActionGroup>& group, std::string_view name, bool isOn,
                             std::function<void()> run) {
  auto action = runtime::GObjectRef<GSimpleAction>::adopt(
      g_simple_action_new_stateful(std::string(name).c_str(), nullptr, g_variant_new_boolean(isOn)));
  g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(action.get()));
  detail::connectOwned(action.get(), std::move(run), [](GSimpleAction*, GVariant*, gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
  });
}

inline void setStandInToggled(const runtime::GObjectRef<GActionGroup>& group, std::string_view name, bool isOn) {
  auto* action = g_action_map_lookup_action(G_ACTION_MAP(group.get()), std::string(name).c_str());
  g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(isOn));
}

inline runtime::GObjectRef<GActionGroup> windowCommandStandIn(std::initializer_list<WindowCommandRow> rows) {
  return commandStandIn(rows, browserWindowCommands);
}

inline runtime::GObjectRef<GActionGroup> tabCommandStandIn(std::initializer_list<TabCommandRow> rows,
                                                           std::function<void(DesktopPageTool)> pageTool = {}) {
  auto group = commandStandIn(rows, selectedTabCommands);
  if (pageTool)
    addStandInAction(group, selectedTabCommands.name(SelectedTabCommand::pageTool), G_VARIANT_TYPE_STRING,
                     [pageTool = std::move(pageTool)](GVariant* parameter) {
                       if (const auto tool = desktopPageToolFromRaw(g_variant_get_string(parameter, nullptr)))
                         pageTool(*tool);
                     });
  return group;
}

// A text book's "book" group: every command runs `run` with itself; automatic paging is a switch.
inline runtime::GObjectRef<GActionGroup> bookCommandStandIn(std::function<void(BookCommand)> run,
                                                            bool isAutoPaging = false) {
  auto group = runtime::GObjectRef<GActionGroup>::adopt(G_ACTION_GROUP(g_simple_action_group_new()));
  for (const auto& row : bookCommands) {
    auto ran = [run, command = row.command] {
      if (run) run(command);
    };
    if (row.command == BookCommand::toggleAutoPaging)
      addStandInSwitch(group, row.name, isAutoPaging, ran);
    else
      addStandInAction(group, row.name, nullptr, [ran](GVariant*) { ran(); });
  }
  return group;
}

// Turns a row's action on or off, as the window would.
inline void setStandInEnabled(const runtime::GObjectRef<GActionGroup>& group, std::string_view name, bool enabled) {
  auto* action = g_action_map_lookup_action(G_ACTION_MAP(group.get()), std::string(name).c_str());
  g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled);
}

} // namespace testsupport
