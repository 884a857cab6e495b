/*
 * Runs the window's panels for the user agent, the web font and the bold weight, from showing them
 * to storing what was chosen. The show methods change the shared presentation state, while
 * registerPanels gives the registry the callbacks that build each panel and take its choices.
 * userAgentScope_ ties the user agent panel to one site, or to all sites while it is empty, so it
 * must be set before the panel is built and kept until the choice is stored. Importing a font goes
 * from the chooser to the font store, then either reloads the font or raises an alert.
 */
#include "window/BrowserPageSettingsPanels.h"

#include <sigc++/adaptors/track_obj.h>

#include "app/style/WindowOf.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebCustomFontStore.h"
#include "sitesettings/panels/TalvoFontBoldnessView.h"
#include "sitesettings/panels/TalvoUserAgentView.h"
#include "sitesettings/panels/TalvoWebFontView.h"

namespace {

// The boldness panel's room under its card.
constexpr double boldnessBottomPadding = 12;

} // namespace

BrowserPageSettingsPanels::BrowserPageSettingsPanels(BrowserPageSettingsPanelsInputs in) : inputs(std::move(in)) {
  registerPanels();
}

BrowserPageSettingsPanels::~BrowserPageSettingsPanels() {
  // Ended first, so that a response set off by hiding the chooser does not run a guarded handler
  // on an object being destroyed.
  lifetime.end();
  if (fontChooser) fontChooser->hide();
}

void BrowserPageSettingsPanels::showUserAgent() {
  // No scope means the choice is for all sites. It is cleared before the panel is shown because
  // the panel's make callback reads it.
  userAgentScope_.reset();
  inputs.host.panels.drop(BrowserPanel::userAgent);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::userAgent);
  });
}

void BrowserPageSettingsPanels::showSiteUserAgent(const foundation::URL& url, const UserAgentSelection& selection) {
  const auto siteKey = UserAgentScope::domainFor(url);
  // An address without a site key has nothing to store a choice under, so no panel opens and the
  // scope stays as it was.
  if (!siteKey) return;
  // The selection fills the panel's first values, and the address is kept because storing the
  // site's choice needs it again.
  userAgentScope_ = UserAgentScope{*siteKey, url, selection};
  inputs.host.panels.drop(BrowserPanel::userAgent);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::siteControls);
    state.show(BrowserPanel::userAgent);
  });
}

void BrowserPageSettingsPanels::applyUserAgentSelection(UserAgentMode mode, const std::string& customValue) {
  // The scope decides where the choice goes. For a site it is stored with the site settings alone.
  // For all sites the mode and the custom text are saved as two defaults, which the panel reads
  // back when it is next made, and the user agent worked out from them is then applied.
  if (userAgentScope_) {
    inputs.siteSettings.setSiteUserAgent(mode, customValue, userAgentScope_->url);
  } else {
    auto& defaults = runtime::UserDefaults::standard();
    defaults.setString(UserAgentSettings::modeKey, std::string(toRaw(mode)));
    defaults.setString(UserAgentSettings::customKey, customValue);
    inputs.siteSettings.setGlobalUserAgent(UserAgentSettings::userAgent(mode, customValue), true, true);
  }
  // Closing clears the scope, so it has to come after the branch above has read it.
  closeUserAgent();
  inputs.host.refreshChrome();
}

void BrowserPageSettingsPanels::closeUserAgent() {
  // Hidden before the scope goes: with the scope cleared first, isCurrent would turn false for a
  // site's panel that is still showing.
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::userAgent); });
  userAgentScope_.reset();
}

void BrowserPageSettingsPanels::showWebFontSettings() {
  // The toolbar's font button that ran it keeps no keys under the panel.
  inputs.host.clearKeyFocus();
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::moreMenu);
    state.show(BrowserPanel::webFontSettings);
  });
}

void BrowserPageSettingsPanels::chooseCustomFont() {
  // The picker comes up after the panel's own click has finished.
  Glib::signal_idle().connect_once(lifetime.guard([this] {
    // Two quick clicks can queue this twice; the second finds the chooser already open and leaves
    // it alone.
    if (fontChooser) return;
    inputs.host.updatePresentation([](BrowserPresentationState& state) { state.isImportingWebFont = true; });
    auto* view = inputs.host.panels.shownPanel(BrowserPanel::webFontSettings);
    auto* window = view ? windowOf(*view) : nullptr;
    fontChooser = Gtk::FileChooserNative::create(AppLanguage::localized("webFont.chooseCustom"),
                                                 Gtk::FileChooser::Action::OPEN, "", "");
    if (window) fontChooser->set_transient_for(*window);
    fontChooser->set_modal(true);
    fontChooser->set_select_multiple(false);
    auto filter = Gtk::FileFilter::create();
    filter->set_name(AppLanguage::localized("webFont.fileTypes"));
    filter->add_mime_type("font/*");
    filter->add_mime_type("application/font-sfnt");
    filter->add_mime_type("application/x-font-ttf");
    filter->add_mime_type("application/x-font-otf");
    // A filter lets a file through when any one of its rules matches, so a font whose reported
    // type is none of the above still shows by its suffix.
    for (const auto extension : WebCustomFontStore::supportedExtensions) filter->add_suffix(std::string(extension));
    fontChooser->add_filter(filter);
    fontChooser->signal_response().connect(lifetime.guard([this](int response) {
      // Taken out of the member, so the chooser lives until this handler ends while the member is
      // already empty and a new choice can open another.
      auto chooser = std::move(fontChooser);
      std::optional<std::filesystem::path> chosen;
      // A file with no local path gives an empty one, which the check below treats like a cancel.
      if (response == static_cast<int>(Gtk::ResponseType::ACCEPT))
        if (auto file = chooser->get_file()) chosen = file->get_path();
      chooser->hide();
      inputs.host.updatePresentation([](BrowserPresentationState& state) { state.isImportingWebFont = false; });
      // A cancel shows nothing.
      if (chosen && !chosen->empty()) importCustomFont(*chosen);
    }));
    fontChooser->show();
  }));
}

void BrowserPageSettingsPanels::importCustomFont(const std::filesystem::path& file) {
  WebCustomFontStore::importFont(file, lifetime.guard([this](std::expected<void, WebCustomFontError> result) {
    // On failure the panel stays open, so the person can pick another file and the alert has a
    // window to sit over.
    if (!result) return showImportFailure(result.error());
    inputs.siteSettings.reloadCustomWebFont();
    inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::webFontSettings); });
    inputs.host.refreshChrome();
  }));
}

void BrowserPageSettingsPanels::showImportFailure(WebCustomFontError error) {
  g_message("font import refused: %s", std::string(toRaw(error)).c_str());
  auto* view = inputs.host.panels.shownPanel(BrowserPanel::webFontSettings);
  auto* window = view ? windowOf(*view) : nullptr;
  importAlert_ = std::make_unique<Gtk::MessageDialog>(AppLanguage::localized("webFont.importFailedTitle"), false,
                                                      Gtk::MessageType::WARNING, Gtk::ButtonsType::NONE, true);
  if (window) importAlert_->set_transient_for(*window);
  importAlert_->set_secondary_text(AppLanguage::localized(descriptionKey(error)));
  importAlert_->add_button(AppLanguage::localized("common.done"), Gtk::ResponseType::CANCEL);
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hasErrorAlert = true; });
  // The button and closing the dialog end the same way, so the response value is not looked at.
  importAlert_->signal_response().connect(lifetime.guard([this](int) {
    importAlert_->hide();
    inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hasErrorAlert = false; });
    // The dialog is still in its own handler: it goes on the next turn.
    Glib::signal_idle().connect_once(lifetime.guard([this] { importAlert_.reset(); }));
  }));
  importAlert_->present();
}

void BrowserPageSettingsPanels::showWebBoldWeight() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::webBoldWeight); });
}

void BrowserPageSettingsPanels::registerPanels() {
  auto& registry = inputs.host.panels.registry();
  // The panel is current only while the scope it was made with equals the one held now: one made
  // for all sites is out of date once a site's scope is set, and one made for a site is out of
  // date for another.
  registry.add<TalvoUserAgentView>(BrowserPanel::userAgent, {
    .make = [this] {
      const auto& defaults = runtime::UserDefaults::standard();
      // Read when the panel is made and not when it is registered, so it starts from the latest
      // stored choice.
      const auto mode = userAgentScope_ ? userAgentScope_->selection.mode : UserAgentSettings::storedMode(defaults);
      const auto text = userAgentScope_ ? userAgentScope_->selection.customValue
                                        : defaults.stringValue(UserAgentSettings::customKey);
      return std::make_unique<TalvoUserAgentView>(
          mode, text, userAgentScope_,
          [this](UserAgentMode chosen, const std::string& value) { applyUserAgentSelection(chosen, value); },
          [this] { closeUserAgent(); });
    },
    .isCurrent = [this](const TalvoUserAgentView& view) { return view.scope() == userAgentScope_; },
  });
  registry.add<TalvoWebFontView>(BrowserPanel::webFontSettings,
                                 {
                                     .make =
                                         [this] {
                                           return std::make_unique<TalvoWebFontView>(
                                               [this](int scale, WebFontFamilyChoice family) {
                                                 // Scale and family are applied as soon as the panel
                                                 // reports them, and the panel stays open for more
                                                 // changes.
                                                 inputs.siteSettings.setGlobalWebFont(scale, family);
                                                 inputs.host.refreshChrome();
                                               },
                                               [this] { chooseCustomFont(); },
                                               [this] {
                                                 inputs.host.updatePresentation([](BrowserPresentationState& state) {
                                                   state.hide(BrowserPanel::webFontSettings);
                                                 });
                                               },
                                               WebCustomFontStore::customFontDisplayName(),
                                               inputs.siteSettings.font().scale, inputs.siteSettings.font().family);
                                         },
                                 });
  registry.add<TalvoFontBoldnessView>(
      BrowserPanel::webBoldWeight,
      {
          .make =
              [this] {
                // The weight goes straight to the site settings as it is reported; unlike a font
                // change, it asks for no refresh of the chrome.
                return std::make_unique<TalvoFontBoldnessView>(
                    boldnessBottomPadding, [this](int weight) { inputs.siteSettings.setGlobalWebBoldWeight(weight); },
                    [this] {
                      inputs.host.updatePresentation(
                          [](BrowserPresentationState& state) { state.hide(BrowserPanel::webBoldWeight); });
                    },
                    static_cast<double>(inputs.siteSettings.font().boldWeight));
              },
      });
}
