// The operations behind the toolbar's actions that no window command covers
// (a tap and, for some actions, a held press), one row per command of the
// "toolbar" group; the other buttons run the window's own "win" and "tab"
// actions. The command of a screen this window cannot show yet is disabled,
// which leaves its buttons disabled.
#include "window/BrowserToolbar.h"

#include "export/ShareSheet.h"
#include "nembra/WebPageModel.h"
#include "window/BrowserCollectionPresentation.h"

namespace {

// How many entries the history opens with from the back button's held press.
constexpr std::int64_t recentHistoryLimit = 6;

} // namespace

namespace {

// One command of the toolbar: its body, and the panel it opens where the
// window may not have that panel's screen.
struct ToolbarCommandRow {
  // The name table turns this value into the action's name, so a command may appear in one row
  // only.
  AddressToolbarCommand command;
  std::function<void()> run;
  // A row that leaves this empty keeps its action enabled at all times, because
  // refreshCommandStates looks only at commands with a panel.
  std::optional<BrowserPanel> panel = std::nullopt;
};

} // namespace

// Turns each row into an action in commands_, the group that toolbarActions hands out later. It is
// meant to run once per toolbar: a second run would replace the actions of the same names but
// append the panel rows to panelCommands again.
void BrowserToolbar::installCommands() {
  using C = AddressToolbarCommand;
  using B = BrowserToolbar;
  auto& touchPaging = inputs.touchPaging;
  // The bodies refer to the toolbar, the tab commands, touch paging and the device operations
  // without owning them, so those objects must stay alive as long as an action can be activated.
  const ToolbarCommandRow rows[] = {
      {C::showRecentHistory, sigc::mem_fun(*this, &B::showRecentHistory)},
      {C::showHomeSettings, sigc::mem_fun(*this, &B::showHomeSettings), BrowserPanel::homeSettings},
      {C::togglePrivateBrowsing, sigc::mem_fun(inputs.tabs, &BrowserTabCommands::togglePrivateBrowsing)},
      {C::toggleTouchPaging, sigc::mem_fun(touchPaging, &BrowserTouchPaging::toggleTouchPaging)},
      {C::showTouchPagingSettings, sigc::mem_fun(touchPaging, &BrowserTouchPaging::showSettingsFromToolbar)},
      {C::toggleTouchPagingDirection, sigc::mem_fun(touchPaging, &BrowserTouchPaging::toggleTouchPagingDirection)},
      {C::copyCurrentPageLink, sigc::mem_fun(*this, &B::copyCurrentPageLink)},
      {C::toggleReaderMode, sigc::mem_fun(*this, &B::toggleReaderMode)},
      {C::toggleVerticalReaderMode, sigc::mem_fun(*this, &B::toggleVerticalReaderMode)},
      {C::rotateScreen, sigc::mem_fun(inputs.host.device, &BrowserDeviceOperations::rotateScreen)},
      {C::duplicateCurrentTab, sigc::mem_fun(*this, &B::duplicateCurrentTab)},
      {C::toggleAudioOnlyMode, sigc::mem_fun(*this, &B::toggleAudioOnlyMode)},
  };
  for (const auto& row : rows) {
    auto action = Gio::SimpleAction::create(std::string(addressToolbarCommands.name(row.command)));
    // The body is copied into the handler because rows is a local array that ends with this
    // function, while the action lives on in the group.
    action->signal_activate().connect([run = row.run](const Glib::VariantBase&) { run(); });
    commands_->add_action(action);
    // Of the rows above only showHomeSettings names a panel, so it is the one command whose
    // enabled state can change here.
    if (row.panel) panelCommands.emplace_back(row.command, *row.panel);
  }
  // GTK looks for an action group from a button up through its ancestors. Inserting the one group
  // on both holders lets the touch and desktop buttons share the same actions and the same enabled
  // state.
  for (Gtk::Widget* holder :
       {static_cast<Gtk::Widget*>(&touchToolbar), static_cast<Gtk::Widget*>(&inputs.desktopConfiguredActions)})
    holder->insert_action_group(std::string(addressToolbarCommands.group), commands_);
}

void BrowserToolbar::showRecentHistory() {
  clearFocus();
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.collectionPresentation = BrowserCollectionPresentation::history(recentHistoryLimit);
  });
}

void BrowserToolbar::showHomeSettings() {
  clearFocus();
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::homeSettings); });
}

void BrowserToolbar::toggleReaderMode() { runReaderModeToggle(false); }

void BrowserToolbar::toggleVerticalReaderMode() { runReaderModeToggle(true); }

void BrowserToolbar::toggleAudioOnlyMode() {
  // Without a selected page the command does nothing, although its action stays enabled.
  if (auto* page = inputs.workspaceTabs.selectedPage()) page->readingModes().toggleAudioOnlyMode();
}

// Runs at the start of toolbarActions, so whoever takes the groups from there sees flags that
// match the panels the host has at that moment.
void BrowserToolbar::refreshCommandStates() {
  // A screen the window cannot show yet leaves its button disabled.
  for (const auto& [command, panel] : panelCommands) {
    // The result is used without a null check because installCommands put every name in
    // panelCommands into this group as a SimpleAction.
    auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(
        commands_->lookup_action(std::string(addressToolbarCommands.name(command))));
    const bool enabled = inputs.host.panels.hasContent(panel);
    if (action->get_enabled() != enabled) action->set_enabled(enabled);
  }
}

// Going through toolbarActions brings the enabled flags up to date before the command is tried.
bool BrowserToolbar::activate(ToolbarCommand command) { return toolbarActions().run(command); }

AddressToolbarHost BrowserToolbar::toolbarActions() {
  refreshCommandStates();
  AddressToolbarHost a;
  a.commands = {
      .window = inputs.host.commands.windowGroup(),
      .tab = inputs.host.commands.tabGroup(),
      .own = runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(commands_->gobj())),
  };
  // Swipe reports such as beginAddressSwipe come back through this pointer, so the returned value
  // must not be used after the toolbar is gone.
  a.owner = this;
  return a;
}

void BrowserToolbar::shareCurrentPage() {
  auto* page = inputs.workspaceTabs.selectedPage();
  auto* parent = window();
  // A page can be selected and still have no address; then, as without a page or a window, the
  // call ends without any message.
  if (!page || !page->currentURL() || !parent) return;
  ShareSheet::present(*parent, page->currentURL()->string());
}

void BrowserToolbar::copyCurrentPageLink() {
  auto* page = inputs.workspaceTabs.selectedPage();
  if (!page || !page->currentURL()) return;
  // The clipboard is reached through the overlay because it belongs to a widget's display and the
  // toolbar is no widget itself. The toast follows only after the text was set.
  inputs.pageOverlay.get_clipboard()->set_text(page->currentURL()->string());
  inputs.host.notices.showConfirmationToast("share.copied");
}

// Both reader commands share this path, and the result arrives in a callback. Enabled and disabled
// stay silent, while any other result shows a toast: unavailable with vertical set gives
// "verticalReaderMode.unavailable", and other failures give the matching "failed" key.
void BrowserToolbar::runReaderModeToggle(bool vertical) {
  auto* page = inputs.workspaceTabs.selectedPage();
  if (!page) return;
  clearFocus();
  // The callback uses the toolbar, so it is bound to the toolbar's lifetime in case the page
  // answers late.
  auto done = lifetime.guard([this, vertical](nembra::WebReaderModeToggleResult result) {
    using R = nembra::WebReaderModeToggleResult;
    if (result == R::enabled || result == R::disabled) return;
    const bool unavailable = result == R::unavailable;
    if (vertical)
      inputs.host.notices.showConfirmationToast(unavailable ? "verticalReaderMode.unavailable"
                                                            : "verticalReaderMode.failed");
    else
      inputs.host.notices.showConfirmationToast(unavailable ? "readerMode.unavailable" : "readerMode.failed");
  });
  if (vertical)
    page->readingModes().toggleVerticalReaderMode(std::move(done));
  else
    page->readingModes().toggleReaderMode(std::move(done));
}

void BrowserToolbar::duplicateCurrentTab() {
  // When no tab could be reopened, the bookshelf, the focus and the address text all stay as they
  // were.
  if (!inputs.workspaceTabs.reopenSelectedPageInNewTab()) return;
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); });
  clearFocus();
  inputs.host.address.syncAddressText();
}
