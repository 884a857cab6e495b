/*
 * Listens for a bare Escape at the root and decides whether it ends the selected page's load. The
 * key is taken only if the page is loading or hung and the address field or the page view holds
 * the keys; otherwise it travels on to whatever has focus.
 */
#include "window/BrowserLoadEscape.h"

#include "chrome/page/DesktopPageObservation.h"
#include "chrome/toolbar/DesktopAddressTextField.h"
#include "nembra/WebPageModel.h"
#include "web/WebPageView.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserPageArea.h"
#include "window/BrowserPresentationHost.h"
#include "workspace/WorkspaceTabs.h"

#include <sigc++/adaptors/track_obj.h>

BrowserLoadEscape::BrowserLoadEscape(BrowserLoadEscapeInputs in) : inputs(in) {
  auto keys = Gtk::EventControllerKey::create();
  // Before the page or the field: the page would take Escape for itself.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      sigc::track_obj(
          [this](guint key, guint, Gdk::ModifierType state) {
            // Only these four modifiers count, so Caps Lock or Num Lock doesn't keep Escape from
            // working.
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
            return key == GDK_KEY_Escape && modifiers == Gdk::ModifierType(0) && escapePressed();
          },
          inputs.root),
      false);
  inputs.root.add_controller(keys);
}

bool BrowserLoadEscape::escapePressed() {
  auto* page = inputs.tabs.selectedPage();
  // Returning false lets the key go on: an element in full screen needs Escape to leave it.
  if (!page || page->showsElementFullscreen() || (!page->isLoading() && page->isResponsive())) return false;
  if (inputs.field.holdsFocus()) {
    if (inputs.address.putBackShownAddress()) return true;
    stopDesktopPage(page);
    inputs.address.dismissAddressInput();
    return true;
  }
  auto* view = inputs.pageArea.shownPageView();
  if (!view || !inputs.presentationHost.keysAreIn(*view)) return false;
  stopDesktopPage(page);
  return true;
}
