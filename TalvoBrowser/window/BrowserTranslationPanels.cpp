/*
 * Opens and closes the two translation panels and passes page commands on to the translation
 * controller. The panels are built on demand by factories registered in the constructor, which
 * read the selected page and, for the main panel, the stored scope. Opening therefore keeps an
 * order: attach the page's translation, store the scope, drop the old panel, set the presentation
 * flag, refresh the panels. Failures return through the controller's signal and may become toasts.
 */
#include "window/BrowserTranslationPanels.h"

#include "translation/WebTranslationController.h"
#include "translation/panels/TalvoParagraphTranslationLanguageView.h"
#include "translation/panels/TalvoTranslationView.h"
#include "window/BrowserAddressEntry.h"

BrowserTranslationPanels::BrowserTranslationPanels(BrowserTranslationPanelsInputs in) : inputs(std::move(in)) {
  registerPanels();
  failedConnection = inputs.controller.failed.connect([this](const std::string& key) { runFailed(key); });
}

BrowserTranslationPanels::~BrowserTranslationPanels() = default;

// Only the failed and unreachable keys lead to a toast; any other key is dropped. An open
// paragraph language panel does not hold the toast back, since only the main panel is checked.
void BrowserTranslationPanels::runFailed(const std::string& errorKey) {
  // The open panel shows the message itself; a page without text is not worth a toast on every load.
  if (inputs.host.presentation().isShowing(BrowserPanel::translation)) return;
  if (errorKey == WebTranslationErrorKeys::failed || errorKey == WebTranslationErrorKeys::unreachable)
    inputs.host.notices.showConfirmationToast(errorKey, BrowserNotices::failureToastLifetime);
}

void BrowserTranslationPanels::registerPanels() {
  // Without a page the flag stays and nothing shows.
  inputs.host.panels.registry().add<TalvoTranslationView>(
      BrowserPanel::translation, {.make = [this]() -> std::unique_ptr<TalvoTranslationView> {
        // The page is looked up when the panel is built, not when the factory is registered, so
        // the panel gets the tab selected at that moment.
        nembra::WebPageModel* page = inputs.tabs.selectedPage();
        if (!page) return nullptr;
        return std::make_unique<TalvoTranslationView>(inputs.controller, page->translation(), scope_,
                                                      [this] { closeTranslation(); });
      }});
  // This panel takes no scope, so nothing has to be stored before it is shown.
  inputs.host.panels.registry().add<TalvoParagraphTranslationLanguageView>(
      BrowserPanel::paragraphTranslationLanguage,
      {.make = [this]() -> std::unique_ptr<TalvoParagraphTranslationLanguageView> {
        nembra::WebPageModel* page = inputs.tabs.selectedPage();
        if (!page) return nullptr;
        return std::make_unique<TalvoParagraphTranslationLanguageView>(inputs.controller, page->translation(),
                                                                       [this] { closeParagraphTranslationLanguage(); });
      }});
}

// The common path of the global, site and page variants, which differ only in scope. A null page
// skips the attaching and still sets the flag.
void BrowserTranslationPanels::open(WebTranslationScope scope, nembra::WebPageModel* page) {
  if (page) inputs.controller.attach(page->translation());
  // Must be stored before the panels are refreshed, because the factory passes it to the new view.
  scope_ = std::move(scope);
  // Every presentation starts afresh, on the settings page.
  inputs.host.panels.drop(BrowserPanel::translation);
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::translation); });
  inputs.host.refreshPanels();
}

// The scope is global, yet a selected page is still required: its translation is what the
// controller and the view work with.
void BrowserTranslationPanels::showTranslation() {
  nembra::WebPageModel* page = inputs.tabs.selectedPage();
  if (!page) return;
  open(WebTranslationScope::global(), page);
}

bool BrowserTranslationPanels::isGloballyEnabled() const { return inputs.controller.isGloballyEnabled(); }

void BrowserTranslationPanels::showSiteTranslation(const foundation::URL& url, nembra::WebPageModel& page) {
  // The site controls go first, so the translation panel takes their place instead of opening
  // beside them.
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::siteControls); });
  open(WebTranslationScope::domain(url), &page);
}

// Clears the flag only; the scope stays until the next open replaces it.
void BrowserTranslationPanels::closeTranslation() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::translation); });
}

// Starts the translation without opening a panel and without naming an engine, unlike
// translateWithGoogleInPage.
void BrowserTranslationPanels::translateCurrentPage(nembra::WebPageModel& page) {
  inputs.controller.translatePage(page.translation());
}

void BrowserTranslationPanels::showTranslationSettings(nembra::WebPageModel& page) {
  open(WebTranslationScope::page(), &page);
}

void BrowserTranslationPanels::translateWithGoogleInPage(nembra::WebPageModel& page) {
  // The engine is passed for this call; no setting is written here.
  inputs.controller.translatePage(page.translation(), WebTranslationEngine::googleInPage);
}

void BrowserTranslationPanels::translateByParagraph(nembra::WebPageModel& page) {
  inputs.controller.translateParagraphs(page.translation());
}

// Follows the same order as open but without a scope, and closes the address input before the
// panel appears.
void BrowserTranslationPanels::showParagraphTranslationLanguage(nembra::WebPageModel& page) {
  inputs.host.address.dismissAddressInput();
  inputs.controller.attach(page.translation());
  // Each presentation starts from the stored choices.
  inputs.host.panels.drop(BrowserPanel::paragraphTranslationLanguage);
  inputs.host.updatePresentation(
      [](BrowserPresentationState& state) { state.show(BrowserPanel::paragraphTranslationLanguage); });
  inputs.host.refreshPanels();
}

void BrowserTranslationPanels::closeParagraphTranslationLanguage() {
  inputs.host.updatePresentation(
      [](BrowserPresentationState& state) { state.hide(BrowserPanel::paragraphTranslationLanguage); });
}
