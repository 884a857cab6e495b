#include "chrome/menu/DesktopEditCommands.h"

#include <webkit/webkit.h>

#include <optional>

namespace {

struct EditCommandNames {
  const char* widgetAction; // the action GTK's text widgets and labels install
  const char* pageCommand;  // the engine's editing command
};

std::optional<EditCommandNames> namesOf(DesktopWindowKeyCommand command) {
  switch (command) {
  case DesktopWindowKeyCommand::cut: return EditCommandNames{"clipboard.cut", WEBKIT_EDITING_COMMAND_CUT};
  case DesktopWindowKeyCommand::copy: return EditCommandNames{"clipboard.copy", WEBKIT_EDITING_COMMAND_COPY};
  case DesktopWindowKeyCommand::paste: return EditCommandNames{"clipboard.paste", WEBKIT_EDITING_COMMAND_PASTE};
  case DesktopWindowKeyCommand::selectAll:
    return EditCommandNames{"selection.select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL};
  default: return std::nullopt;
  }
}

WebKitWebView* enclosingPage(GtkWidget* widget) {
  for (; widget; widget = gtk_widget_get_parent(widget))
    if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  return nullptr;
}

} // namespace

bool performDesktopEditCommand(Gtk::Window& window, DesktopWindowKeyCommand command) {
  const auto names = namesOf(command);
  GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window.gobj()));
  if (!names || !focus) return false;
  if (auto* page = enclosingPage(focus)) {
    webkit_web_view_execute_editing_command(page, names->pageCommand);
    return true;
  }
  return gtk_widget_activate_action(focus, names->widgetAction, nullptr);
}
