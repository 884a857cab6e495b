#pragma once
// The content of one window: the first-run consent or the browser window's
// root view, and the window's queue of URLs handed in from outside. The queue
// belongs here, not to the root view: it exists before the root view does and
// survives the switch from the consent page to the browser.
#include <gtkmm.h>

#include <memory>

#include "app/probes/WindowSceneProbe.h"
#include "browser-model/BrowserIncomingURLQueue.h"
#include "runtime/ScopedConnection.h"

class TalvoPrivacyConsentView;
class BrowserRootView;

class TalvoBrowserSceneView : public Gtk::Box {
public:
  TalvoBrowserSceneView();
  ~TalvoBrowserSceneView() override;

  // Every URL the system asks this window to open, unfiltered.
  void openURL(const foundation::URL& url);

  // Runs the consent gate again and shows what it decides.
  void render();

  bool showsConsent() const { return consentView != nullptr; }
  TalvoPrivacyConsentView* consent() { return consentView.get(); }
  BrowserRootView* rootView() { return browserRoot.get(); }
  const ostrel::BrowserIncomingURLQueue& incomingURLs() const { return queue; }

private:
  ostrel::BrowserIncomingURLQueue queue;
  sigc::signal<void()> appended;
  // The consent page keeps the window's minimum size too; the browser's own probe restores its scene.
  app::WindowSceneProbe minimumSizeProbe{[](const std::string&) {}};
  std::unique_ptr<TalvoPrivacyConsentView> consentView;
  std::unique_ptr<BrowserRootView> browserRoot;
  runtime::ScopedConnection consentConnection;
};
