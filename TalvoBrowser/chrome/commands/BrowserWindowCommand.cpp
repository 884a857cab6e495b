/*
 * Addresses window commands by enum value: it forms an action's full name, reads its enabled state
 * and activates it through the runtime helpers.
 */
#include "chrome/commands/BrowserWindowCommand.h"

#include "runtime/ActionGroup.h"

std::string windowCommandAction(BrowserWindowCommand command) {
  return std::string(browserWindowCommandGroup) + "." + std::string(windowCommandName(command));
}

bool isWindowCommandEnabled(GActionGroup* group, BrowserWindowCommand command) {
  return runtime::isActionEnabled(group, windowCommandName(command));
}

bool activateWindowCommand(GActionGroup* group, BrowserWindowCommand command, GVariant* parameter) {
  return runtime::activateAction(group, windowCommandName(command), parameter);
}

bool activatePageTool(GActionGroup* group, DesktopPageTool tool) {
  // GLib copies the string into the variant, so the temporary may end with this statement.
  return activateWindowCommand(group, BrowserWindowCommand::pageTool,
                               g_variant_new_string(std::string(toRaw(tool)).c_str()));
}
