#pragma once
// The Edit menu's clipboard items: they act on the widget that has the keys,
// an entry, text view or label through its own clipboard signals, a page through the
// engine's editing commands.
#include <gtkmm.h>
#include <webkit/webkit.h>

#include "chrome/commands/DesktopWindowKeyCommands.h"

// Keys on no text widget leave the command to the page shown, if any. False
// when the command is not a clipboard one or nothing in the window can take it.
bool performDesktopEditCommand(Gtk::Window& window, DesktopWindowKeyCommand command, WebKitWebView* shownPage);
