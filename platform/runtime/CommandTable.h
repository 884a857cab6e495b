#pragma once
// The commands of one GIO action group, named by an enum: the group's name and
// one row per command with its action's name. Buttons and menus bind to
// "group.name"; code asks the group by the command.
#include <gio/gio.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/ActionGroup.h"

namespace runtime {

template <typename Command>
struct CommandRow {
  Command command;
  std::string_view name; // the action's name within the group
};

template <typename Command, std::size_t Count>
struct CommandTable {
  std::string_view group;
  std::array<CommandRow<Command>, Count> rows;

  // Rows follow the enum (withRows checks it), so a command is its row's index.
  constexpr std::string_view name(Command command) const {
    const auto index = static_cast<std::size_t>(command);
    return index < Count ? rows[index].name : std::string_view{};
  }
  // "group.name", as a button or a menu item names the action.
  std::string detailedName(Command command) const { return std::string(group) + "." + std::string(name(command)); }
  // The command's action is in the group and enabled.
  bool isEnabled(GActionGroup* actions, Command command) const { return isActionEnabled(actions, name(command)); }
  // The command is a switch and it is on.
  bool isToggled(GActionGroup* actions, Command command) const { return isActionStateOn(actions, name(command)); }
  // Runs the command's action when it is enabled; returns whether it ran.
  bool activate(GActionGroup* actions, Command command, GVariant* parameter = nullptr) const {
    return activateAction(actions, name(command), parameter);
  }

  constexpr auto begin() const { return rows.begin(); }
  constexpr auto end() const { return rows.end(); }
};

// A table starts from its group's name: CommandGroup<Command>{"group"}.withRows({...}).
template <typename Command>
struct CommandGroup {
  std::string_view name;

  // Made at compile time: a row out of the enum's order, an empty name or one
  // used twice stops the build here.
  template <std::size_t Count>
  consteval CommandTable<Command, Count> withRows(const CommandRow<Command> (&rows)[Count]) const {
    CommandTable<Command, Count> table{name, {}};
    for (std::size_t index = 0; index < Count; ++index) {
      if (rows[index].command != static_cast<Command>(index)) throw "a command's row is out of the enum's order";
      if (rows[index].name.empty()) throw "a command has no action name";
      for (std::size_t earlier = 0; earlier < index; ++earlier)
        if (rows[earlier].name == rows[index].name) throw "two commands share an action name";
      table.rows[index] = rows[index];
    }
    return table;
  }
};

} // namespace runtime
