/*
 * Carries out cut, copy, paste and select all on whatever has the keyboard focus. namesOf pairs a
 * command with a widget signal and a page command; the focus then decides which is used. A page
 * around the focused widget comes first, then a text widget, then the page passed in as shown.
 */
#include "chrome/menu/DesktopEditCommands.h"

#include "nembra/WebViewOperations.h"

#include <optional>

namespace {

struct EditCommandNames {
  const char* widgetSignal; // the key-binding signal of GTK's text widgets
  nembra::EditingCommand pageCommand;
};

std::optional<EditCommandNames> namesOf(DesktopWindowKeyCommand command) {
  switch (command) {
  case DesktopWindowKeyCommand::cut: return EditCommandNames{"cut-clipboard", nembra::EditingCommand::cut};
  case DesktopWindowKeyCommand::copy: return EditCommandNames{"copy-clipboard", nembra::EditingCommand::copy};
  case DesktopWindowKeyCommand::paste: return EditCommandNames{"paste-clipboard", nembra::EditingCommand::paste};
  // No signal name is needed: performOnTextWidget handles Select All before it looks at
  // widgetSignal.
  case DesktopWindowKeyCommand::selectAll: return EditCommandNames{nullptr, nembra::EditingCommand::selectAll};
  default: return std::nullopt;
  }
}

bool isTextWidget(GtkWidget* widget) {
  return GTK_IS_EDITABLE(widget) || GTK_IS_TEXT_VIEW(widget) || GTK_IS_LABEL(widget);
}

// The widget's own key-binding signals, as its keys would emit them. (Its
// clipboard actions are only enabled after the caret has moved.)
void performOnTextWidget(GtkWidget* widget, DesktopWindowKeyCommand command, const EditCommandNames& names) {
  if (command == DesktopWindowKeyCommand::selectAll) {
    // An end of -1 means the end of the text, so 0 to -1 covers all of it.
    if (GTK_IS_EDITABLE(widget)) gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
    else if (GTK_IS_TEXT_VIEW(widget)) g_signal_emit_by_name(widget, "select-all", TRUE);
    else if (gtk_label_get_selectable(GTK_LABEL(widget))) gtk_label_select_region(GTK_LABEL(widget), 0, -1);
    return;
  }
  // Not every text widget has each signal: a label can copy but has no cut-clipboard. The lookup
  // drops such a command quietly, where emitting an unknown signal would log a warning; the caller
  // still counts it as handled.
  if (g_signal_lookup(names.widgetSignal, G_OBJECT_TYPE(widget)) != 0) g_signal_emit_by_name(widget, names.widgetSignal);
}

} // namespace

bool performDesktopEditCommand(Gtk::Window& window, DesktopWindowKeyCommand command, WebKitWebView* shownPage) {
  const auto names = namesOf(command);
  if (!names) return false;
  GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window.gobj()));
  WebKitWebView* page = focus ? nembra::enclosingWebView(focus) : nullptr;
  if (!page && focus && isTextWidget(focus)) {
    performOnTextWidget(focus, command, *names);
    return true;
  }
  if (!page) page = shownPage;
  if (!page) return false;
  nembra::runEditingCommand(page, names->pageCommand);
  return true;
}
