/*
 * Switches one window between the consent page and the browser, showing one of the two at a time.
 * render() decides from the stored consent flag; it runs at construction and again when that
 * setting changes, so agreeing only writes the flag and the change signal brings the browser in.
 * URLs wait in a queue that outlasts the switch.
 */
#include "app/scene/TalvoBrowserSceneView.h"

#include "app/consent/ConsentGate.h"
#include "app/consent/TalvoPrivacyConsentView.h"
#include "runtime/UserDefaults.h"
#include "window/BrowserRootView.h"

TalvoBrowserSceneView::TalvoBrowserSceneView() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  set_hexpand(true);
  set_vexpand(true);
  minimumSizeProbe.set_halign(Gtk::Align::CENTER);
  append(minimumSizeProbe);
  consentConnection =
      runtime::UserDefaults::standard().signalChanged(privacyConsentAcceptedKey).connect([this] { render(); });
  render();
}

TalvoBrowserSceneView::~TalvoBrowserSceneView() = default;

void TalvoBrowserSceneView::openURL(const foundation::URL& url) {
  // Queue first, then signal, so that a listener finds the URL already there.
  queue.append(url);
  appended.emit();
}

void TalvoBrowserSceneView::render() {
  const bool accepted = runtime::UserDefaults::standard().boolValue(privacyConsentAcceptedKey, false);
  const bool consentNeeded =
      shouldShowPrivacyConsent(accepted, TalvoPrivacyConsentView::preferredLocaleIdentifier());
  if (consentNeeded) {
    // A repeated call with the same outcome keeps the page already shown, along with its state.
    if (consentView) return;
    if (browserRoot) {
      remove(*browserRoot);
      browserRoot.reset();
    }
    consentView = std::make_unique<TalvoPrivacyConsentView>([] {
      runtime::UserDefaults::standard().setBool(privacyConsentAcceptedKey, true);
    });
    append(*consentView);
    return;
  }
  if (browserRoot) return;
  if (consentView) {
    remove(*consentView);
    // The agree button's handler is still on the stack: let it return first.
    auto* retired = consentView.release();
    Glib::signal_idle().connect_once([retired] { delete retired; });
  }
  browserRoot = std::make_unique<BrowserRootView>(BrowserIncomingURLsBinding{queue, appended});
  append(*browserRoot);
}
