/*
 * Looks up the action name of a toolbar command, then queries or activates that action in the
 * given group.
 */
#include "chrome/addresstoolbar/AddressToolbarCommand.h"

#include "runtime/ActionGroup.h"

bool isAddressToolbarCommandEnabled(GActionGroup* group, AddressToolbarCommand command) {
  return runtime::isActionEnabled(group, addressToolbarCommandName(command));
}

bool activateAddressToolbarCommand(GActionGroup* group, AddressToolbarCommand command) {
  return runtime::activateAction(group, addressToolbarCommandName(command));
}
