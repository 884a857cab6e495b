#include "window/BrowserMoreMenu.h"

#include "sitesettings/NativeFlashSetting.h"
#include "sitesettings/NightModeSetting.h"

#include <algorithm>
#include <array>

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

// The entries that act on the web page itself, with no meaning for a book. (Text
// size is the window's "tab" command, off there while a book covers the page;
// the screenshot is the window's page tool, whose entry the values turn off.)
constexpr std::array pageTools{MoreMenuCommand::showTranslation};

// The language list's sizes (the view follows the desktop's text scaling instead).
constexpr double languageTitleFontSize = 20;
constexpr double languageRowFontSize = 15;

} // namespace

BrowserMoreMenu::BrowserMoreMenu(BrowserMoreMenuInputs in) : inputs(std::move(in)) {
  installCommands();
  registerPanels();
}

TalvoMoreMenuValues BrowserMoreMenu::moreMenuValues() {
  TalvoMoreMenuValues values;
  values.userAgentMode = UserAgentSettings::storedMode(runtime::UserDefaults::standard());
  if (inputs.isTranslationEnabled) values.isTranslationEnabled = inputs.isTranslationEnabled();
  values.orientationMode = inputs.orientation.mode();
  values.accelerationPercent = H5SpeedSetting::storedPercent();
  values.isFlashNativeAvailable = true;
  values.isFlashNativeEnabled = NativeFlashSetting::isPreferred();
  values.appLanguageName = AppLanguage::displayName(AppLanguage::storedTag(), AppLanguage::systemPreferredLanguages());
  values.isNightModeEnabled = inputs.siteSettings.isNightModeEnabled();
  values.isAdBlockEnabled = inputs.contentBlocking.state().isEnabled;
  const auto& scripts = inputs.userScripts.state().scripts;
  values.isUserScriptsEnabled =
      std::any_of(scripts.begin(), scripts.end(), [](const auto& script) { return script.isEnabled; });
  values.fontScale = inputs.siteSettings.font().scale;
  const auto& presentation = inputs.presentation();
  values.isScreenshotEnabled = !presentation.isShowing(BrowserPanel::homeBookshelf) &&
                               !presentation.isShowing(BrowserPanel::readerPresentation) && inputs.isWebContentActive();
  return values;
}

void BrowserMoreMenu::installCommands() {
  using C = MoreMenuCommand;
  const std::pair<C, std::function<void()>> rows[] = {
      {C::showUserScripts, inputs.showUserScripts},
      {C::showAcceleration,
       [this] {
         inputs.updatePresentation([](BrowserPresentationState& state) {
           state.isEditingTabAcceleration = false;
           state.show(BrowserPanel::acceleration);
         });
       }},
      {C::showLanguage,
       [this] {
         inputs.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::language); });
       }},
      {C::showSearchSettings,
       [this] {
         inputs.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::searchSettings); });
       }},
      {C::openDefaultBrowserSettings, inputs.openDefaultBrowserSettings},
      // The stored flag is the switch of every window: each one follows it (BrowserRootView::connectModels).
      {C::toggleNightMode, [this] { NightModeSetting::setEnabled(!inputs.siteSettings.isNightModeEnabled()); }},
      {C::showSchemeHelp,
       [this] {
         inputs.updatePresentation([](BrowserPresentationState& state) {
           state.hide(BrowserPanel::moreMenu);
           state.show(BrowserPanel::schemeHelp);
         });
       }},
      {C::showFeedback,
       [this] {
         inputs.updatePresentation([](BrowserPresentationState& state) {
           state.hide(BrowserPanel::moreMenu);
           state.show(BrowserPanel::feedback);
         });
       }},
      {C::showPrivacy, [this] { showLegalDocument(TalvoLegalDocument::privacy); }},
      {C::showTerms, [this] { showLegalDocument(TalvoLegalDocument::terms); }},
      {C::showAdBlock, inputs.showAdBlock},
      {C::showTranslation, inputs.showTranslation},
      {C::showClearData, inputs.showClearData},
      {C::showUserAgent, inputs.showUserAgent},
      {C::showWebFontSettings, inputs.showWebFontSettings},
      {C::dismiss,
       [this] {
         inputs.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::moreMenu); });
       }},
  };
  for (const auto& [command, run] : rows) {
    auto action = Gio::SimpleAction::create(std::string(moreMenuCommands.name(command)));
    // A screen the window cannot show leaves its entry disabled.
    action->set_enabled(bool(run));
    if (run) action->signal_activate().connect([run](const Glib::VariantBase&) { run(); });
    commands->add_action(action);
    if (run && std::ranges::find(pageTools, command) != pageTools.end()) offeredPageTools.push_back(action);
  }
  auto flash =
      Gio::SimpleAction::create(std::string(moreMenuCommands.name(C::setFlashNativeEnabled)), Glib::VARIANT_TYPE_BOOL);
  flash->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    NativeFlashSetting::setPreferred(Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(parameter).get());
    if (auto* page = inputs.tabs.selectedPage()) page->reload();
    inputs.panels.updateShown();
  });
  commands->add_action(flash);
}

TalvoMoreMenuActions BrowserMoreMenu::moreMenuActions() {
  return {{
      .window = inputs.windowCommands.windowGroup(),
      .tab = inputs.windowCommands.tabGroup(),
      .own = runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(commands->gobj())),
  }};
}

void BrowserMoreMenu::refreshPageTools() {
  const bool bookOverPage = inputs.presentation().isShowing(BrowserPanel::readerPresentation);
  for (const auto& action : offeredPageTools) action->set_enabled(!bookOverPage);
}

bool BrowserMoreMenu::activate(MoreMenuEntryCommand command) { return moreMenuActions().run(command); }

void BrowserMoreMenu::stepTextSize(int steps) {
  setTextSize(WebFontSettings::steppedScale(inputs.siteSettings.font().scale, steps));
}

void BrowserMoreMenu::setTextSize(int scale) {
  inputs.siteSettings.setGlobalWebFont(scale, inputs.siteSettings.font().family);
  inputs.panels.updateShown();
}

void BrowserMoreMenu::showLegalDocument(TalvoLegalDocument document) {
  legalDocument = document;
  inputs.panels.drop(BrowserPanel::legalDocument);
  inputs.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::legalDocument);
  });
  inputs.refreshPanels();
}

void BrowserMoreMenu::registerPanels() {
  auto& registry = inputs.panels.registry();
  auto closer = [this](BrowserPanel panel) {
    return
        [this, panel] { inputs.updatePresentation([panel](BrowserPresentationState& state) { state.hide(panel); }); };
  };
  auto scheme = [] { return palvik::ColorSchemeMonitor::shared().current(); };
  registry.add<TalvoMoreMenuView>(BrowserPanel::moreMenu,
                                  {
                                      .make = [this]() -> std::unique_ptr<TalvoMoreMenuView> {
                                        if (!inputs.tabs.selectedPage()) return nullptr;
                                        return std::make_unique<TalvoMoreMenuView>(moreMenuValues(), moreMenuActions());
                                      },
                                      .update = [this](TalvoMoreMenuView& menu) { menu.update(moreMenuValues()); },
                                  });
  registry.add<TalvoH5SpeedView>(BrowserPanel::acceleration, {
    .make = [this, close = closer(BrowserPanel::acceleration)] {
      const bool perTab = inputs.presentation().isEditingTabAcceleration;
      const int current =
          perTab ? inputs.siteSettings.selectedTabAccelerationPercent() : H5SpeedSetting::storedPercent();
      return std::make_unique<TalvoH5SpeedView>(
          H5SpeedSetting::clampedPercent(current),
          [this, perTab](int percent) {
            if (perTab)
              inputs.siteSettings.setTabAccelerationPercent(percent);
            else
              inputs.siteSettings.setAccelerationPercent(percent);
            inputs.refreshChrome();
          },
          close);
    },
  });
  registry.add<TalvoLanguageView>(BrowserPanel::language, {
    .make = [close = closer(BrowserPanel::language)] {
      return std::make_unique<TalvoLanguageView>(
          languageTitleFontSize, languageRowFontSize, AppLanguage::storedTag(),
          [](const std::string& tag) { runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, tag); },
          close);
    },
  });
  registry.add<TalvoSchemeHelpView>(BrowserPanel::schemeHelp, {
    .make = [scheme, close = closer(BrowserPanel::schemeHelp)] {
      return std::make_unique<TalvoSchemeHelpView>(close, TalvoSchemeHelpView::openSchemeTemplate, scheme());
    },
  });
  registry.add<TalvoFeedbackView>(BrowserPanel::feedback, {
    .make = [scheme, close = closer(BrowserPanel::feedback)] {
      return std::make_unique<TalvoFeedbackView>(close, TalvoFeedbackView::configuredAddress(), scheme());
    },
  });
  registry.add<TalvoLegalDocumentView>(BrowserPanel::legalDocument, {
    .make = [this, scheme, close = closer(BrowserPanel::legalDocument)]() -> std::unique_ptr<TalvoLegalDocumentView> {
      if (!legalDocument) return nullptr;
      return std::make_unique<TalvoLegalDocumentView>(*legalDocument, [this, close] {
        legalDocument.reset();
        close();
      }, scheme());
    },
  });
}
