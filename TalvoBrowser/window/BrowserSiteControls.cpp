/*
 * Shows a panel of settings and actions for the site in the selected tab, and the add-to-home
 * sheet reached from it. Opening and closing are changes to the window's presentation state; the
 * panel host then builds or updates the views with the closures given in registerPanels. A fresh
 * values snapshot and a ShownControlsOwner bound to the same address and tab are handed over
 * together, so a tile acts on the site it was drawn for. The add-to-home request lives here and
 * must be set before its sheet is shown.
 */
#include "window/BrowserSiteControls.h"

#include "app/compat/OpenURL.h"
#include "app/style/WindowOf.h"
#include "home/HomeFaviconStore.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebFontSettings.h"
#include "translation/WebTranslationController.h"
#include "window/BrowserAdBlockSheet.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserPageSettingsPanels.h"
#include "window/BrowserTranslationPanels.h"
#include "window/BrowserUserScripts.h"

BrowserSiteControls::BrowserSiteControls(BrowserSiteControlsInputs in) : inputs(std::move(in)) {
  registerPanels();
  // Changes of the tabs, of content blocking or of user scripts redraw the panel, but only while
  // it is open; when closed it is given new values the next time it is shown.
  auto follow = [this] {
    if (inputs.host.presentation().isShowing(BrowserPanel::siteControls)) inputs.host.panels.updateShown();
  };
  connections.add(inputs.tabs.sessionChanged.connect(follow));
  connections.add(inputs.contentBlocking.stateChanged.connect(follow));
  connections.add(inputs.userScripts.stateChanged.connect(follow));
}

BrowserSiteControls::~BrowserSiteControls() {
  // The signals are cut first, so that none reaches a half-destroyed object through the captured
  // this.
  connections.reset();
  if (shortcutChooser) shortcutChooser->hide();
}

// The live page's address wins. A tab without a page, or a page without an address, falls through
// to the home page's address if the window shows that, and otherwise there is none.
std::optional<foundation::URL> BrowserSiteControls::currentSiteURL() const {
  const auto tab = inputs.tabs.selectedTab();
  if (const auto* page = tab ? inputs.tabs.page(tab->id) : nullptr; page && page->currentURL())
    return page->currentURL();
  if (inputs.host.isShowingInternalHomePage()) return foundation::URL::parse(inputs.search.homePageURLString());
  return std::nullopt;
}

bool BrowserSiteControls::canShowSiteControls() const {
  return inputs.tabs.selectedTab().has_value() && currentSiteURL().has_value();
}

void BrowserSiteControls::showSiteControls() {
  if (!canShowSiteControls()) return;
  // Address input is ended before the panel opens, so the two are not shown together.
  inputs.host.address.dismissAddressInput();
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::siteControls); });
}

void BrowserSiteControls::close(const BrowserPresentationChange& also) {
  // The extra change runs after the hide and inside the same update, so closing this panel and
  // opening another can be one presentation change.
  inputs.host.updatePresentation([&](BrowserPresentationState& state) {
    state.hide(BrowserPanel::siteControls);
    if (also) also(state);
  });
}

void BrowserSiteControls::closeSiteControls() { close(); }

void BrowserSiteControls::stepSiteFontScale(int steps) {
  // The text size of Settings and of Ctrl++ / Ctrl+-: one value, one step, wherever it is changed.
  const auto& font = inputs.siteSettings.font();
  // Only the scale moves; the font family is passed back unchanged. The step starts from the
  // current scale each time, so repeated presses add up.
  inputs.siteSettings.setGlobalWebFont(WebFontSettings::steppedScale(font.scale, steps), font.family);
  // Font changes are not among the signals followed in the constructor, so the open panel is
  // updated by hand.
  inputs.host.panels.updateShown();
}

// Gathers what the tiles show in one pass. A result means that both an address and a selected tab
// exist, which actions() relies on.
std::optional<TalvoSiteControlsValues> BrowserSiteControls::values() const {
  const auto url = currentSiteURL();
  if (!url || !inputs.tabs.selectedTab()) return std::nullopt;
  const auto& defaults = runtime::UserDefaults::standard();
  const auto selection = inputs.siteSettings.userAgentSelection(*url, UserAgentSettings::storedMode(defaults),
                                                                defaults.stringValue(UserAgentSettings::customKey));
  const auto siteKey = UserAgentScope::domainFor(*url);
  // An address with no domain has no script scope, so the selection is asked for without one.
  const auto scripts =
      inputs.userScripts.selection(siteKey ? std::optional(UserScriptScope{*siteKey, *url}) : std::nullopt);
  // The script tile counts as on as soon as one script is enabled for the site: one of five is
  // enough, none turns it off.
  return TalvoSiteControlsValues{
      .url = *url,
      .fontScale = inputs.siteSettings.font().scale,
      .userAgentMode = selection.mode,
      .userAgentDiffersFromGlobal = selection.differsFromGlobal,
      .accelerationPercent = inputs.siteSettings.selectedTabAccelerationPercent(),
      .isAdBlockEnabled = inputs.contentBlocking.selection(*url).isEnabled,
      .isUserScriptsEnabled = !scripts.enabledScriptIDs.empty(),
      .userScriptsDifferFromGlobal = scripts.differsFromGlobal,
      .isTranslationEnabled = inputs.translation.effectivePreferences(*url).isEnabled,
  };
}

// The handlers keep the moment's address and tab; the tab's page is looked up
// when they run, since it may have gone meanwhile.
class BrowserSiteControls::ShownControlsOwner : public TalvoSiteControlsOwner {
public:
  // The site key is taken from the member, because the parameter of the same name has already been
  // moved from. This needs url to be declared before siteKey, as members are initialised in order
  // of declaration.
  ShownControlsOwner(BrowserSiteControls& owner, foundation::URL url, foundation::UUID tabID)
      : owner(owner), url(std::move(url)), tabID(tabID), siteKey(UserAgentScope::domainFor(this->url)) {}

  // Each tile is offered; run() itself returns without effect where a site key or page it needs is
  // missing.
  bool offers(SiteControlsAction) const override { return true; }
  void run(SiteControlsAction action) override;

private:
  // Looked up by the remembered tab, not the selected one, so a handler never reaches the page of
  // a tab selected later. Null when the tab has no page.
  nembra::WebPageModel* page() const { return owner.inputs.tabs.page(tabID); }

  BrowserSiteControls& owner;
  const foundation::URL url;
  const foundation::UUID tabID;
  const std::optional<std::string> siteKey;
};

// Carries out one tile. Tiles that lead to another screen close the panel first, while the font
// steps and content blocking leave it open so the person sees the new value there.
void BrowserSiteControls::ShownControlsOwner::run(SiteControlsAction action) {
  using A = SiteControlsAction;
  auto& inputs = owner.inputs;
  switch (action) {
  case A::showUserAgent: {
    if (!siteKey) return;
    const auto& defaults = runtime::UserDefaults::standard();
    // Read afresh when the tile is pressed instead of taken from the drawn values, so the screen
    // opens with the settings of that moment.
    const auto selection = inputs.siteSettings.userAgentSelection(url, UserAgentSettings::storedMode(defaults),
                                                                  defaults.stringValue(UserAgentSettings::customKey));
    owner.close();
    inputs.pageSettings.showSiteUserAgent(url, selection);
    return;
  }
  case A::showUserScripts:
    // Scripts are stored per site key, so an empty key is refused as well as a missing one.
    if (!siteKey || siteKey->empty()) return;
    owner.close();
    inputs.scriptManager.showSiteUserScripts(UserScriptScope{*siteKey, url});
    return;
  case A::showAcceleration:
    owner.close();
    inputs.host.run(BrowserWindowCommand::showTabAcceleration);
    return;
  case A::showAdBlock:
    // The panel stays open beneath; a change made there comes back to it through
    // contentBlocking.stateChanged.
    if (siteKey) inputs.adBlock.showSiteAdBlock(url);
    return;
  case A::showTranslation:
    owner.close();
    // If the tab's page has gone since the panel was drawn, the panel still closes but nothing
    // opens.
    if (auto* shown = page()) inputs.translationPanels.showSiteTranslation(url, *shown);
    return;
  case A::decreaseFont: owner.stepSiteFontScale(-1); return;
  case A::increaseFont: owner.stepSiteFontScale(1); return;
  case A::clearData:
    owner.close();
    inputs.host.run(BrowserScreenCommand::showSiteClearData);
    return;
  case A::showAI:
    owner.close();
    if (page()) inputs.host.run(BrowserScreenCommand::showPageAI);
    return;
  case A::addBookmark:
    inputs.host.commands.activatePageTool(DesktopPageTool::bookmark);
    owner.close();
    return;
  case A::readAloud:
    owner.close();
    inputs.host.run(BrowserScreenCommand::readAloud);
    return;
  case A::findPage:
    owner.close();
    inputs.host.updatePresentation([](BrowserPresentationState& state) {
      // Cleared in the same update that shows the bar, so a query left by an earlier caller does
      // not appear in it.
      state.findInPageInitialQuery.clear();
      state.isShowingFindInPage = true;
    });
    return;
  case A::addHome:
    owner.close();
    if (auto* shown = page()) owner.showAddToHome(*shown, url);
    return;
  case A::reload:
    if (auto* shown = page()) shown->reload();
    owner.close();
    return;
  case A::dismiss: owner.close(); return;
  }
}

std::shared_ptr<TalvoSiteControlsOwner> BrowserSiteControls::actions(const foundation::URL& url) {
  // The selected tab is dereferenced unchecked. Call this only after values() has returned a
  // result in the same turn, as both closures in registerPanels do.
  return std::make_shared<ShownControlsOwner>(*this, url, inputs.tabs.selectedTab()->id);
}

void BrowserSiteControls::showAddToHome(const nembra::WebPageModel& page, const foundation::URL& url) {
  std::string title = page.title();
  if (title.empty()) title = url.host().value_or("");
  if (title.empty()) title = url.string();
  // Set before the presentation changes, because the sheet's make closure reads it and gives no
  // view without it. The random id tells two requests for the same page apart.
  addHomeRequest_ = TalvoAddHomeRequest{foundation::UUID::random(), title, url};
  // A sheet kept from an earlier request is thrown away, so the next show builds one for this
  // request.
  inputs.host.panels.drop(BrowserPanel::addHome);
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::siteControls);
    state.show(BrowserPanel::addHome);
  });
}

void BrowserSiteControls::closeAddToHome() {
  // Hidden before the request is cleared, since the sheet is only current while the request
  // exists.
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::addHome); });
  addHomeRequest_.reset();
}

TalvoAddHomeActions BrowserSiteControls::addHomeActions() {
  TalvoAddHomeActions result;
  result.openInBrowser = [](const foundation::URL& url, std::function<void(bool)> completion) {
    openExternalURL(url.string(), std::move(completion));
  };
  // Asks where to save a file and answers through the completion, as a native dialog returns at
  // once and reports its response later.
  result.chooseFile = [this](const std::string& name,
                             std::function<void(std::optional<std::filesystem::path>)> completion) {
    auto* view = inputs.host.panels.shownPanel(BrowserPanel::addHome);
    auto* window = view ? windowOf(*view) : nullptr;
    // One chooser at a time: a former one is hidden before the member is overwritten.
    if (shortcutChooser) shortcutChooser->hide();
    shortcutChooser = Gtk::FileChooserNative::create(AppLanguage::localized("desktop.shortcut.save"),
                                                     Gtk::FileChooser::Action::SAVE, "", "");
    if (window) shortcutChooser->set_transient_for(*window);
    shortcutChooser->set_modal(true);
    shortcutChooser->set_current_name(name);
    shortcutChooser->signal_response().connect([this, completion](int response) {
      // Moved into a local so the dialog stays alive until this handler ends, while the member is
      // already empty; the completion may therefore ask for another file straight away.
      auto chooser = std::move(shortcutChooser);
      std::optional<std::filesystem::path> chosen;
      if (response == static_cast<int>(Gtk::ResponseType::ACCEPT))
        if (auto file = chooser->get_file()) chosen = file->get_path();
      chooser->hide();
      // Cancelling, choosing no file and choosing one without a local path, which gives an empty
      // path, are all answered with nullopt.
      completion(chosen && !chosen->empty() ? chosen : std::nullopt);
    });
    shortcutChooser->show();
  };
  result.loadFavicon = [](const foundation::URL& url, std::function<void(std::optional<std::string>)> completion) {
    HomeFaviconStore::shared().favicon(url, std::move(completion));
  };
  result.dismiss = [this] { closeAddToHome(); };
  return result;
}

void BrowserSiteControls::registerPanels() {
  auto& registry = inputs.host.panels.registry();
  registry.add<TalvoSiteControlsView>(BrowserPanel::siteControls,
                                      {
                                          .make = [this]() -> std::unique_ptr<TalvoSiteControlsView> {
                                            const auto shown = values();
                                            // Without an address or a tab there is nothing to
                                            // control, so no view is made.
                                            if (!shown) return nullptr;
                                            return std::make_unique<TalvoSiteControlsView>(*shown, actions(shown->url));
                                          },
                                          // Switching tabs while it is open shows the new tab's site.
                                          .update =
                                              [this](TalvoSiteControlsView& view) {
                                                const auto shown = values();
                                                // When the new tab has no site address, the view
                                                // keeps its last values and actions.
                                                if (!shown) return;
                                                view.update(*shown);
                                                // Replaced together with the values; otherwise the
                                                // tiles would show the new site but act on the old
                                                // address and tab.
                                                view.setActions(actions(shown->url));
                                              },
                                      });
  registry.add<TalvoAddHomeView>(
      BrowserPanel::addHome,
      {
          .make = [this]() -> std::unique_ptr<TalvoAddHomeView> {
            // The sheet cannot exist without a request; the isCurrent closure likewise rejects a
            // view built for another one.
            if (!addHomeRequest_) return nullptr;
            return std::make_unique<TalvoAddHomeView>(*addHomeRequest_, addHomeActions());
          },
          .isCurrent =
              [this](const TalvoAddHomeView& view) { return addHomeRequest_ && view.request() == *addHomeRequest_; },
      });
}
