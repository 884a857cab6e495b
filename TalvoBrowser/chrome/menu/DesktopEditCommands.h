#pragma once
// The Edit menu's clipboard items: they act on the widget that has the keys,
// an entry or label through its own clipboard actions, a page through the
// engine's editing commands.
#include <gtkmm.h>

#include "chrome/commands/DesktopWindowKeyCommands.h"

// False when the command is not a clipboard one or nothing in the window can take it.
bool performDesktopEditCommand(Gtk::Window& window, DesktopWindowKeyCommand command);
