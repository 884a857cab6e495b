/*
 * Forwards host requests to the address field and to the GTK root that holds the view.
 */
#include "window/BrowserScreenHost.h"

#include "window/BrowserAddressEntry.h"

void BrowserScreenHost::openAddress(const std::string& text) const {
  address.setAddressText(text);
  address.submitAddress();
}

void BrowserScreenHost::dismissShownAddressInput() const {
  if (presentation().isShowingAddressInput) address.dismissAddressInput();
}

void BrowserScreenHost::clearWindowFocus() const {
  // The root is null while the view is in no window.
  if (auto* root = view.get_root()) gtk_root_set_focus(root->gobj(), nullptr);
}
