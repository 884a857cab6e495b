/*
 * Runs the window's address toolbar in its two forms: a touch column with its own toolbar, and
 * configured buttons placed in the desktop bar. A width probe picks the form, and changed
 * settings, downloads, switches or colours ask the host to refresh the chrome. refresh() then
 * gathers one set of values and pushes it to both forms, giving the page only to the one in use.
 * The tab swipe keeps its target and offset here and publishes them to the page area; it runs
 * begin, update, end, and finish when committed.
 */
#include "window/BrowserToolbar.h"

#include "app/style/WindowOf.h"
#include "chrome/addresstoolbar/TalvoToolbarConfigurationView.h"
#include "chrome/commands/DesktopWindowCommandState.h"
#include "chrome/suggestions/TalvoAddressInputView.h"
#include "downloads/model/BrowserDownloadManager.h"
#include "language/AppLanguage.h"
#include "nembra/WebPageModel.h"
#include "palvik/ColorSchemeMonitor.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebFontSettings.h"
#include "web/touchpaging/WebTouchPagingSettings.h"
#include "window/BrowserAddressEntry.h"
#include "window/BrowserPageArea.h"
#include "window/OverlayRetirement.h"

namespace {

bool isPrivate(const std::optional<ostrel::BrowserTab>& tab) {
  return tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
}

} // namespace

// Asks for no space in either direction, so the probe never holds the window at a width; a
// baseline of -1 means it has none.
void BrowserWidthProbe::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                      int& natural_baseline) const {
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void BrowserWidthProbe::size_allocate_vfunc(int width, int, int) {
  // Layout passes that keep the width, such as a change of height, report nothing.
  if (width == lastWidth) return;
  lastWidth = width;
  // Not from inside the layout pass.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this, width] {
        if (widthChanged) widthChanged(width);
      },
      *this));
}

BrowserToolbar::BrowserToolbar(BrowserToolbarInputs in) : inputs(std::move(in)) {
  probe.set_name("browser.widthProbe");
  probe.set_hexpand(true);
  // Pointer events pass through the probe to what lies beneath.
  probe.set_can_target(false);
  probe.widthChanged = [this](int width) { setWindowWidth(width); };

  touchColumn.set_name("browser.touchChrome");
  errorBanner.set_name("browser.inputErrorBanner");
  errorBanner.add_css_class("talvo-input-error-banner");
  errorBanner.set_visible(false);
  // Pressing the banner dismisses the error; a pending timed dismissal then does nothing.
  errorBanner.signal_clicked().connect([this] { inputs.host.notices.clearInputError(); });
  touchColumn.append(errorBanner);
  touchColumn.append(findPlace);
  touchColumn.append(touchToolbar);
  // Stays hidden until the first refresh() decides which form the window has.
  touchColumn.set_visible(false);

  auto& defaults = runtime::UserDefaults::standard();
  // Every signal leads to a full refresh through the host, so no part of the toolbar is updated on
  // its own from here.
  auto followSetting = [this] { inputs.host.refreshChrome(); };
  for (const char* key : {TalvoToolbarSetting::defaultsKey, WebTouchPagingSettings::enabledKey,
                          WebTouchPagingSettings::directionSwitchedKey})
    connections.add(defaults.signalChanged(key).connect(followSetting));
  connections.add(inputs.downloads.hasDownloadChangesChanged.connect(followSetting));
  // The switches' buttons show their actions' state.
  connections.add(inputs.host.commands.toggledChanged.connect(followSetting));
  connections.add(inputs.siteSettings.webFontSettingsChanged.connect(followSetting));
  connections.add(palvik::ColorSchemeMonitor::shared().signalChanged().connect(
      [this](palvik::ColorScheme) { inputs.host.refreshChrome(); }));
  installCommands();
  registerPanel();
}

BrowserToolbar::~BrowserToolbar() {
  // Ended first, before any of the state that deferred work could touch is taken apart.
  lifetime.end();
  connections.reset();
  // The overlay belongs to someone else and only borrows this widget, so it is taken out before it
  // is destroyed.
  if (inputSheet) inputs.pageOverlay.remove_overlay(*inputSheet);
  inputSheet.reset();
  // Empty values and actions replace the closures the touch toolbar holds on this object.
  touchToolbar.update(nullptr, {}, {});
  // The desktop container is borrowed too; the buttons leave it before the vector frees them.
  for (auto& slot : desktopSlots) inputs.desktopConfiguredActions.remove(*slot);
}

Gtk::Window* BrowserToolbar::window() const { return windowOf(inputs.pageOverlay); }

// Decoded from the stored text on each call, so there is no cached list that could go stale.
TalvoToolbarActionList BrowserToolbar::configuredActions() const {
  return decodeStoredToolbarActions(
      runtime::UserDefaults::standard().stringValue(TalvoToolbarSetting::defaultsKey, ""));
}

void BrowserToolbar::saveToolbarActions(const TalvoToolbarActionList& actions) {
  // No refresh is needed here: storing the key fires the signal connected in the constructor.
  runtime::UserDefaults::standard().setString(TalvoToolbarSetting::defaultsKey, encodeStoredToolbarActions(actions));
}

void BrowserToolbar::showToolbarConfiguration() {
  // Key focus is given up before the panel appears.
  clearFocus();
  inputs.host.updatePresentation(
      [](BrowserPresentationState& state) { state.show(BrowserPanel::toolbarConfiguration); });
}

void BrowserToolbar::closeToolbarConfiguration() {
  inputs.host.updatePresentation(
      [](BrowserPresentationState& state) { state.hide(BrowserPanel::toolbarConfiguration); });
}

void BrowserToolbar::registerPanel() {
  inputs.host.panels.registry().add<TalvoToolbarConfigurationView>(
      BrowserPanel::toolbarConfiguration,
      {
          .make =
              [this] {
                // The view starts from the actions stored at this moment and hands back whole
                // lists to save.
                return std::make_unique<TalvoToolbarConfigurationView>(
                    configuredActions(), [this](const TalvoToolbarActionList& actions) { saveToolbarActions(actions); },
                    [this] { closeToolbarConfiguration(); });
              },
      });
}

void BrowserToolbar::setWindowWidth(int width) {
  const auto next = browserChromeLayout(width);
  // Resizing within one layout ends here; only crossing from touch to desktop or back redraws the
  // chrome.
  if (next == layout_) return;
  // Stored before the refresh, which reads it to choose the form.
  layout_ = next;
  // A swipe under way does not survive the change of chrome.
  dropAddressSwipe();
  inputs.host.refreshChrome();
}

void BrowserToolbar::clearFocus() { inputs.host.clearKeyFocus(); }

// Takes a snapshot of everything the buttons and the address field show, so both forms draw from
// the same values.
AddressToolbarValues BrowserToolbar::toolbarValues() {
  AddressToolbarValues values;
  const auto tab = inputs.workspaceTabs.selectedTab();
  const auto& state = inputs.host.presentation();
  // The bookshelf covers the page, so its own name stands in for the page's address while it is
  // open.
  values.addressText =
      state.isShowing(BrowserPanel::homeBookshelf) ? "about:talvo-home-bookshelf" : inputs.host.address.addressText();
  values.isAddressFocused = state.isShowingAddressInput;
  values.isInternalHomePage = inputs.host.isShowingInternalHomePage();
  values.canLeaveWithBack =
      canLeaveWithBack(state.isShowing(BrowserPanel::homeBookshelf), state.isShowing(BrowserPanel::readerPresentation));
  values.actions = touchToolbarShownActions(configuredActions());
  values.tabCount = inputs.tabs.tabCount();
  values.isPrivate = isPrivate(tab);
  values.isDarkScheme = palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark;
  values.hasDownloadChanges = inputs.downloads.hasDownloadChanges();
  // A swipe needs a second tab: one tab gives false, two give true.
  values.canSwipeTabs = inputs.workspaceTabs.session().tabs().size() > 1;
  values.previousTabPreview = tabPreview(false);
  values.nextTabPreview = tabPreview(true);
  values.isTouchPagingEnabled = WebTouchPagingSettings::isEnabled();
  values.isTouchPagingDirectionSwitched = WebTouchPagingSettings::isDirectionSwitched();
  values.webFontScale = inputs.siteSettings.font().scale;
  // The hook may be empty, in which case reading aloud counts as inactive.
  values.isReadAloudActive = inputs.isReadAloudActive && inputs.isReadAloudActive();
  return values;
}

// Redraws the whole toolbar from current state and can be called as often as wanted. showsChrome
// affects the touch form; the desktop buttons are updated either way.
void BrowserToolbar::refresh(bool showsChrome) {
  const bool touch = layout_ == BrowserChromeLayout::touch;
  const auto& state = inputs.host.presentation();
  const bool touchShown = touch && showsChrome;
  // The page as it is: a refresh must not make the tab's page (a tab a page
  // just opened gets its page from the engine's own request).
  const auto tab = inputs.workspaceTabs.selectedTab();
  auto* page = tab ? inputs.workspaceTabs.page(tab->id) : nullptr;
  const auto values = toolbarValues();
  const auto actions = toolbarActions();
  touchColumn.set_visible(touchShown);
  touchColumn.set_sensitive(inputs.host.commandContext.acceptsCommands());
  // The find bar takes the toolbar's place within the same column.
  touchToolbar.set_visible(!state.isShowingFindInPage);
  // A hidden touch toolbar gets no page, so it keeps no hold on one it does not show.
  touchToolbar.update(touchShown ? page : nullptr, values, actions);
  const auto& error = inputs.host.notices.inputError();
  // The error shows in this banner only with the touch chrome; its text is emptied once the error
  // has gone.
  errorBanner.set_visible(touchShown && error.has_value());
  errorBanner.set_label(error.value_or(""));
  // The reverse of the touch toolbar: in the touch layout the desktop buttons are the ones without
  // a page.
  refreshDesktopSlots(touch ? nullptr : page, values, actions);
  refreshAddressInput(touchShown);
}

void BrowserToolbar::refreshDesktopSlots(nembra::WebPageModel* page, const AddressToolbarValues& values,
                                         const AddressToolbarHost& actions) {
  const auto wanted = desktopToolbarConfiguredActions(values.actions);
  // Buttons are rebuilt only when the list of actions changes; other refreshes keep the same
  // widgets and just update them.
  if (wanted != desktopSlotActions) {
    // Removed from the container while they still exist, since clearing the vector destroys them.
    for (auto& slot : desktopSlots) inputs.desktopConfiguredActions.remove(*slot);
    desktopSlots.clear();
    // The touch row's slot code makes the desktop buttons too.
    for (const auto action : wanted) {
      // Empty values and no page are enough here, as only the kind of content is wanted; the real
      // content follows in the loop below.
      auto slot = std::make_unique<ToolbarActionSlot>(action, toolbarSlotContent(action, {}, {}, {}, nullptr).kind);
      inputs.desktopConfiguredActions.append(*slot);
      desktopSlots.push_back(std::move(slot));
    }
    desktopSlotActions = wanted;
  }
  inputs.desktopConfiguredActions.set_visible(!desktopSlots.empty());
  const auto pageState = addressToolbarPageState(page);
  for (auto& slot : desktopSlots)
    slot->update(toolbarSlotContent(slot->action(), values, pageState, actions, page), values, pageState, actions);
}

// Returns null for an action that is not among the desktop buttons. The pointer is good only until
// the list of actions changes and the buttons are rebuilt.
ToolbarActionSlot* BrowserToolbar::desktopSlot(TalvoToolbarAction action) {
  for (auto& slot : desktopSlots)
    if (slot->action() == action) return slot.get();
  return nullptr;
}

// Call before the page is destroyed. Whichever page is given, both forms are redrawn with none,
// and the next refresh() gives the selected tab's page back.
void BrowserToolbar::releasePage(nembra::WebPageModel* page) {
  if (!page) return;
  // Slots keep closures on the page: redraw them without it.
  const auto values = toolbarValues();
  const auto actions = toolbarActions();
  touchToolbar.update(nullptr, values, actions);
  refreshDesktopSlots(nullptr, values, actions);
}

void BrowserToolbar::refreshAddressInput(bool touchChromeShown) {
  const auto& state = inputs.host.presentation();
  const bool shows = touchChromeShown && state.isShowingAddressInput;
  if (!shows) {
    // Ownership passes to retireOverlay, which leaves the member empty, so the next showing builds
    // a new sheet.
    if (inputSheet) retireOverlay(inputs.pageOverlay, std::unique_ptr<Gtk::Widget>(inputSheet.release()));
    return;
  }
  TalvoAddressInputView::Inputs sheet;
  sheet.text = inputs.host.address.addressText();
  sheet.bookmarks = inputs.library.bookmarks();
  sheet.history = inputs.library.history();
  sheet.isPrivate = isPrivate(inputs.workspaceTabs.selectedTab());
  sheet.searchEngine = inputs.search.selectedEngine();
  sheet.focusRequest = 1;
  sheet.textChanged = [this](const std::string& text) {
    // Text the sheet was itself given by a refresh is not written back, which stops an endless
    // round between the field and the sheet.
    if (text != inputs.host.address.addressText()) inputs.host.address.setAddressText(text);
  };
  sheet.showSearchSettings = [this] {
    inputs.host.updatePresentation([](BrowserPresentationState& s) { s.show(BrowserPanel::searchSettings); });
  };
  sheet.submit = [this](const std::string& text) {
    // submitAddress takes no text, so the address must hold the typed text first.
    inputs.host.address.setAddressText(text);
    inputs.host.address.submitAddress();
  };
  sheet.cancel = [this] { inputs.host.address.dismissAddressInput(); };
  // An open sheet is updated in place, so refreshes during typing do not replace the widget being
  // typed in.
  if (!inputSheet) {
    inputSheet = std::make_unique<TalvoAddressInputView>(std::move(sheet));
    inputs.pageOverlay.add_overlay(*inputSheet);
  } else {
    inputSheet->update(std::move(sheet));
  }
}

// --- Tab swipe -------------------------------------------------------------

std::optional<AddressToolbarTabPreview> BrowserToolbar::tabPreview(bool next) const {
  const auto id = inputs.tabs.neighbourTabID(next);
  if (!id) return std::nullopt;
  const auto tab = inputs.workspaceTabs.session().tab(*id);
  if (!tab) return std::nullopt;
  // The stored address serves for a tab whose page is not loaded; a live page's address is newer
  // and wins. With neither, the preview has empty text and is marked as having no address.
  std::optional<foundation::URL> url = tab->url;
  if (const auto* page = inputs.workspaceTabs.page(*id); page && page->currentURL()) url = page->currentURL();
  return AddressToolbarTabPreview{url ? url->string() : std::string(), isPrivate(tab), url.has_value()};
}

void BrowserToolbar::publishAddressSwipe() {
  // The only way the page area hears of the swipe, so each change of target or offset must end
  // here.
  inputs.pageArea.showAddressSwipe(swipeTarget, swipeTargetsNext, swipeOffset);
}

void BrowserToolbar::dropAddressSwipe() {
  // Noted before the fields are cleared. With no swipe under way nothing is published, so this may
  // be called freely.
  const bool wasUnderWay = swipeTarget || swipeOffset != 0;
  swipeOffset = 0;
  swipeTarget.reset();
  if (wasUnderWay) publishAddressSwipe();
}

bool BrowserToolbar::beginAddressSwipe(bool next) {
  const auto id = inputs.tabs.neighbourTabID(next);
  // The neighbour search wraps round, so a lone tab could be offered itself; that is refused along
  // with having no neighbour.
  if (!id || id == inputs.workspaceTabs.session().selectedTabID()) return false;
  swipeTarget = id;
  swipeTargetsNext = next;
  swipeOffset = 0;
  publishAddressSwipe();
  return true;
}

void BrowserToolbar::updateAddressSwipe(double offset) {
  if (offset == swipeOffset) return;
  swipeOffset = offset;
  // Without a target the offset is only remembered; dropAddressSwipe clears it later.
  if (swipeTarget) publishAddressSwipe();
}

void BrowserToolbar::endAddressSwipe(bool committed) {
  // A committed swipe keeps its target, because finishAddressSwipe still needs it; a cancelled one
  // is dropped at once.
  if (committed) return;
  dropAddressSwipe();
}

void BrowserToolbar::finishAddressSwipe(bool next) {
  // Copied before the drop below clears the member. If no swipe was begun, the neighbour on the
  // given side is used.
  auto target = swipeTarget ? swipeTarget : inputs.tabs.neighbourTabID(next);
  // A tab closed while the finger was on its way is no target.
  if (target && !inputs.workspaceTabs.session().tab(*target)) target.reset();
  // Cleared before the tab changes, so the page area does not show the swipe over the newly
  // selected page.
  dropAddressSwipe();
  if (!target) return;
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); });
  inputs.tabs.selectTab(*target);
  inputs.host.address.syncAddressText();
}
