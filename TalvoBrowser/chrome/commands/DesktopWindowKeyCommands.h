#pragma once
// The desktop's usual keys for what the window already does: more shortcuts
// for menu commands (Alt+Left for Back, F5 for Reload), switching to the
// neighbouring tab or the tab at a place (Alt or Ctrl with 1–9), the
// text-size steps, and the Edit menu's clipboard items, which act on
// whatever has the keys.
#include <span>
#include <string_view>

#include "chrome/commands/DesktopMenuCommand.h"

// Keys of one browser window, not of the key context. The tab steps are the
// browser's own window commands ("win", BrowserWindowCommand), the text-size
// steps its tab commands ("tab", SelectedTabCommand); the clipboard items belong
// to the application window itself ("win").
enum class DesktopWindowKeyCommand {
  nextTab,
  previousTab,
  showTab1,
  showTab2,
  showTab3,
  showTab4,
  showTab5,
  showTab6,
  showTab7,
  showTab8,
  showLastTab,
  textLarger,
  textSmaller,
  textReset,
  cut,
  copy,
  paste,
  selectAll,
};

struct DesktopWindowKeyCommandInfo {
  DesktopWindowKeyCommand command;
  std::string_view group;                         // the action's group, "win" or "tab"
  std::string_view actionName;                    // GAction name within the group
  std::span<const std::string_view> accelerators; // GTK accelerators, Ctrl for Command; first is shown
  std::string_view titleKey;                      // Edit menu item title; "" for key-only commands
  // The keys belong to the focused widget (an entry, the page), which handles
  // them itself; the menu only shows them.
  bool keysStayWithFocus = false;
};

std::span<const DesktopWindowKeyCommandInfo> desktopWindowKeyCommands();
const DesktopWindowKeyCommandInfo& desktopWindowKeyCommandInfo(DesktopWindowKeyCommand command);

// Shortcuts of a menu command besides its own (its own comes first in the menu).
std::span<const std::string_view> desktopMenuAdditionalAccelerators(DesktopMenuCommand command);
