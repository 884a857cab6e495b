/*
 * Gives the more menu its values and its commands, and registers panels that are opened from it.
 * moreMenuValues() gathers a snapshot from the settings and the window, and the menu gets a new
 * one when it is made, when it is updated and when a command's toggle changes. Entries run as
 * actions in three groups, of which `commands` is this class's own. Opening a panel changes the
 * presentation, and the factories in registerPanels() build it from the state set by then, so a
 * choice such as the legal document must be stored first.
 */
#include "window/BrowserMoreMenu.h"

#include "sitesettings/NativeFlashSetting.h"

#include <algorithm>

#include "app/legal/TalvoLegalDocumentView.h"
#include "app/panels/TalvoFeedbackView.h"
#include "app/panels/TalvoLanguageView.h"
#include "app/panels/TalvoSchemeHelpView.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "panels/TalvoH5SpeedView.h"
#include "panels/TalvoMoreMenuView.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/H5SpeedSetting.h"
#include "sitesettings/WebFontSettings.h"

namespace {

// The language list's sizes (the view follows the desktop's text scaling instead).
constexpr double languageTitleFontSize = 20;
constexpr double languageRowFontSize = 15;

} // namespace

BrowserMoreMenu::BrowserMoreMenu(BrowserMoreMenuInputs in) : inputs(std::move(in)) {
  installCommands();
  registerPanels();
  // The night entry shows its action's state.
  toggledConnection = inputs.host.commands.toggledChanged.connect([this] {
    // Nothing to do while the menu is closed: its factory takes fresh values when it is made.
    if (auto* menu = inputs.host.panels.shown<TalvoMoreMenuView>(BrowserPanel::moreMenu))
      menu->update(moreMenuValues());
  });
}

TalvoMoreMenuValues BrowserMoreMenu::moreMenuValues() {
  TalvoMoreMenuValues values;
  values.userAgentMode = UserAgentSettings::storedMode(runtime::UserDefaults::standard());
  values.isTranslationEnabled = inputs.translation.isGloballyEnabled();
  values.orientationMode = inputs.orientation.mode();
  values.accelerationPercent = H5SpeedSetting::storedPercent();
  values.isFlashNativeAvailable = true;
  values.isFlashNativeEnabled = NativeFlashSetting::isPreferred();
  values.appLanguageName = AppLanguage::displayName(AppLanguage::storedTag(), AppLanguage::systemPreferredLanguages());
  values.isAdBlockEnabled = inputs.contentBlocking.state().isEnabled;
  const auto& scripts = inputs.userScripts.state().scripts;
  // One enabled script is enough for the entry to show as on; an empty list gives false.
  values.isUserScriptsEnabled =
      std::any_of(scripts.begin(), scripts.end(), [](const auto& script) { return script.isEnabled; });
  values.fontScale = inputs.siteSettings.font().scale;
  const auto& presentation = inputs.host.presentation();
  // All three must hold: with a reader over an active web page, for example, the second test fails
  // and the screenshot entry is off.
  values.isScreenshotEnabled = !presentation.isShowing(BrowserPanel::homeBookshelf) &&
                               !presentation.isShowing(BrowserPanel::readerPresentation) &&
                               inputs.host.commandContext.isWebContentActive();
  return values;
}

void BrowserMoreMenu::installCommands() {
  using C = MoreMenuCommand;
  using M = BrowserMoreMenu;
  // The commands without a parameter, each paired with the method it runs; a new one of this kind
  // needs a row here besides its name in moreMenuCommands.
  const std::pair<C, void (M::*)()> rows[] = {
      {C::showLanguage, &M::showLanguage},
      {C::showSearchSettings, &M::showSearchSettings},
      {C::showSchemeHelp, &M::showSchemeHelp},
      {C::showFeedback, &M::showFeedback},
      {C::showPrivacy, &M::showPrivacy},
      {C::showTerms, &M::showTerms},
      {C::dismiss, &M::dismiss},
  };
  for (const auto& [command, body] : rows) {
    auto action = Gio::SimpleAction::create(std::string(moreMenuCommands.name(command)));
    // `body` is captured by value because the table is gone when the action fires; `this` is
    // captured bare, so the actions must not fire after this object goes.
    action->signal_activate().connect([this, body](const Glib::VariantBase&) { (this->*body)(); });
    commands->add_action(action);
  }
  // Kept out of the table as it carries a value. The declared boolean type must match the cast in
  // the handler: cast_dynamic throws std::bad_cast on another type.
  auto flash =
      Gio::SimpleAction::create(std::string(moreMenuCommands.name(C::setFlashNativeEnabled)), Glib::VARIANT_TYPE_BOOL);
  flash->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    setFlashNativeEnabled(Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(parameter).get());
  });
  commands->add_action(flash);
}

void BrowserMoreMenu::showAllTabsAcceleration() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    // Cleared before the panel is shown: the factory reads this flag to choose between the
    // selected tab's speed and the stored one for all tabs.
    state.isEditingTabAcceleration = false;
    state.show(BrowserPanel::acceleration);
  });
}

// Leaves the more menu's own state alone, where scheme help, feedback and the legal documents hide
// it in the same update.
void BrowserMoreMenu::showLanguage() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::language); });
}

void BrowserMoreMenu::showSearchSettings() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::searchSettings); });
}

void BrowserMoreMenu::showSchemeHelp() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::schemeHelp);
  });
}

void BrowserMoreMenu::showFeedback() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::feedback);
  });
}

void BrowserMoreMenu::showPrivacy() { showLegalDocument(TalvoLegalDocument::privacy); }

void BrowserMoreMenu::showTerms() { showLegalDocument(TalvoLegalDocument::terms); }

void BrowserMoreMenu::dismiss() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::moreMenu); });
}

void BrowserMoreMenu::setFlashNativeEnabled(bool enabled) {
  NativeFlashSetting::setPreferred(enabled);
  // The setting is stored first so that the reload runs under it. Only the selected page is
  // reloaded here, and with no page the choice is still kept.
  if (auto* page = inputs.tabs.selectedPage()) page->reload();
  inputs.host.panels.updateShown();
}

// The menu is handed action groups, not callbacks. The own group is retained, so the returned
// object holds a reference of its own to it.
TalvoMoreMenuCommands BrowserMoreMenu::moreMenuActions() {
  return {{
      .window = inputs.host.commands.windowGroup(),
      .tab = inputs.host.commands.tabGroup(),
      .own = runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(commands->gobj())),
  }};
}

void BrowserMoreMenu::refreshPageTools() {
  // Translation acts on the web page itself, with no meaning for a book. (Text size is
  // the "tab" group's, off there; the screenshot's entry the values turn off.)
  const bool bookOverPage = inputs.host.presentation().isShowing(BrowserPanel::readerPresentation);
  // Set both ways on each call, so translation comes back once the book is closed and this runs
  // again.
  inputs.host.commands.setEnabled(BrowserScreenCommand::showTranslation, !bookOverPage);
}

bool BrowserMoreMenu::activate(MoreMenuEntryCommand command) { return moreMenuActions().run(command); }

void BrowserMoreMenu::stepTextSize(int steps) {
  // Steps count from the scale set now, so a second call goes on from where the first left it.
  setTextSize(WebFontSettings::steppedScale(inputs.siteSettings.font().scale, steps));
}

void BrowserMoreMenu::setTextSize(int scale) {
  // Scale and family are set together, so the present family is passed back unchanged.
  inputs.siteSettings.setGlobalWebFont(scale, inputs.siteSettings.font().family);
  inputs.host.panels.updateShown();
}

void BrowserMoreMenu::showLegalDocument(TalvoLegalDocument document) {
  // The order matters: the document is stored first because the factory reads it, and a panel
  // built earlier is dropped, or asking for the terms after the privacy text could show the old
  // panel again.
  legalDocument = document;
  inputs.host.panels.drop(BrowserPanel::legalDocument);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::legalDocument);
  });
  inputs.host.refreshPanels();
}

void BrowserMoreMenu::registerPanels() {
  auto& registry = inputs.host.panels.registry();
  // Makes a close callback for one panel; the panel's name is copied into it, as the callback
  // outlives this call.
  auto closer = [this](BrowserPanel panel) {
    return [this, panel] {
      inputs.host.updatePresentation([panel](BrowserPresentationState& state) { state.hide(panel); });
    };
  };
  // Called inside the factories, so a panel takes the colour scheme in force when it is built, not
  // at registration.
  auto scheme = [] { return palvik::ColorSchemeMonitor::shared().current(); };
  registry.add<TalvoMoreMenuView>(BrowserPanel::moreMenu,
                                  {
                                      .make = [this]() -> std::unique_ptr<TalvoMoreMenuView> {
                                        if (!inputs.tabs.selectedPage()) return nullptr;
                                        return std::make_unique<TalvoMoreMenuView>(moreMenuValues(), moreMenuActions());
                                      },
                                      .update = [this](TalvoMoreMenuView& menu) { menu.update(moreMenuValues()); },
                                  });
  registry.add<TalvoH5SpeedView>(BrowserPanel::acceleration,
                                 {
                                     .make =
                                         [this, close = closer(BrowserPanel::acceleration)] {
                                           // Read once per build and captured below, so the speed
                                           // chosen goes to the target the sheet was built for,
                                           // even if the flag changes meanwhile.
                                           const bool perTab = inputs.host.presentation().isEditingTabAcceleration;
                                           const int current =
                                               perTab ? inputs.siteSettings.selectedTabAccelerationPercent()
                                                      : H5SpeedSetting::storedPercent();
                                           // The starting value is clamped, whichever of the two
                                           // sources it came from.
                                           return std::make_unique<TalvoH5SpeedView>(
                                               H5SpeedSetting::clampedPercent(current),
                                               [this, perTab](int percent) {
                                                 if (perTab)
                                                   inputs.siteSettings.setTabAccelerationPercent(percent);
                                                 else
                                                   inputs.siteSettings.setAccelerationPercent(percent);
                                                 inputs.host.refreshChrome();
                                               },
                                               close);
                                         },
                                 });
  registry.add<TalvoLanguageView>(BrowserPanel::language,
                                  {
                                      .make =
                                          [close = closer(BrowserPanel::language)] {
                                            return std::make_unique<TalvoLanguageView>(
                                                languageTitleFontSize, languageRowFontSize, AppLanguage::storedTag(),
                                                [](const std::string& tag) {
                                                  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey,
                                                                                              tag);
                                                },
                                                close);
                                          },
                                  });
  registry.add<TalvoSchemeHelpView>(BrowserPanel::schemeHelp,
                                    {
                                        .make =
                                            [scheme, close = closer(BrowserPanel::schemeHelp)] {
                                              return std::make_unique<TalvoSchemeHelpView>(
                                                  close, TalvoSchemeHelpView::openSchemeTemplate, scheme());
                                            },
                                    });
  registry.add<TalvoFeedbackView>(BrowserPanel::feedback, {
                                                              .make =
                                                                  [scheme, close = closer(BrowserPanel::feedback)] {
                                                                    return std::make_unique<TalvoFeedbackView>(
                                                                        close, TalvoFeedbackView::configuredAddress(),
                                                                        scheme());
                                                                  },
                                                          });
  registry.add<TalvoLegalDocumentView>(
      BrowserPanel::legalDocument,
      {
          .make = [this, scheme,
                   close = closer(BrowserPanel::legalDocument)]() -> std::unique_ptr<TalvoLegalDocumentView> {
            if (!legalDocument) return nullptr;
            return std::make_unique<TalvoLegalDocumentView>(
                *legalDocument,
                [this, close] {
                  // The choice is forgotten on closing, so the panel can't be built again until
                  // showLegalDocument() picks a document.
                  legalDocument.reset();
                  close();
                },
                scheme());
          },
      });
}
