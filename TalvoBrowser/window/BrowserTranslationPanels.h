#pragma once
// The window's two translation panels and the commands that reach them: the
// translation panel for all sites (more menu), one site (site controls) or
// the page (the toolbar's long press), the paragraph-translation panel (the
// toolbar's long press and the desktop page tool), and the toolbar's three
// translate actions. Each panel is made for the selected page and keeps that
// page and its scope until it closes.
#include <functional>

#include "runtime/ScopedConnection.h"
#include "translation/WebTranslationSettings.h"
#include "window/BrowserNotices.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceTabs.h"

class WebTranslationController;

struct BrowserTranslationPanelsInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  WebTranslationController& controller;
};

class BrowserTranslationPanels {
public:
  // Adds both panels' rows to the host's registry.
  explicit BrowserTranslationPanels(BrowserTranslationPanelsInputs inputs);
  ~BrowserTranslationPanels();
  BrowserTranslationPanels(const BrowserTranslationPanels&) = delete;
  BrowserTranslationPanels& operator=(const BrowserTranslationPanels&) = delete;

  // The more menu's entry: the panel for all sites; nothing without a selected page.
  void showTranslation();
  // The more menu's value: translation is on for all sites.
  bool isGloballyEnabled() const;
  // The site controls' tile: closes them and opens the panel for the
  // address's site, with the page attached.
  void showSiteTranslation(const foundation::URL& url, nembra::WebPageModel& page);
  void closeTranslation();
  const WebTranslationScope& scope() const { return scope_; }

  // The toolbar's actions on the page it shows.
  // "translation": with the page's effective engine, whether or not translation is on for the site.
  void translateCurrentPage(nembra::WebPageModel& page);
  // Its long press: the panel for the page alone.
  void showTranslationSettings(nembra::WebPageModel& page);
  // "googleInPlace": the in-place engine, whatever the settings say.
  void translateWithGoogleInPage(nembra::WebPageModel& page);
  // "translateByParagraph": with the stored language and style.
  void translateByParagraph(nembra::WebPageModel& page);
  // Its long press and the desktop page tool: the paragraph panel for the page.
  void showParagraphTranslationLanguage(nembra::WebPageModel& page);
  void closeParagraphTranslationLanguage();

private:
  void registerPanels();
  void open(WebTranslationScope scope, nembra::WebPageModel* page);
  void runFailed(const std::string& errorKey);

  BrowserTranslationPanelsInputs inputs;
  WebTranslationScope scope_ = WebTranslationScope::global();
  runtime::ScopedConnection failedConnection;
};
