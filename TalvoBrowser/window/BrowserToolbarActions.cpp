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

// One command of the toolbar: what it runs, and the panel it opens where the
// window may not have that panel's screen.
struct ToolbarCommandRow {
  AddressToolbarCommand command;
  std::function<void()> run;
  std::optional<BrowserPanel> panel = std::nullopt;
};

} // namespace

void BrowserToolbar::installCommands() {
  using C = AddressToolbarCommand;
  using State = BrowserPresentationState;
  auto present = [this](auto change) {
    return [this, change] {
      clearFocus();
      inputs.host.updatePresentation(change);
    };
  };
  auto selectedPage = [this] { return inputs.workspaceTabs.selectedPage(); };
  const std::vector<ToolbarCommandRow> rows{
      {C::showRecentHistory,
       [this] {
         clearFocus();
         inputs.host.updatePresentation([](State& state) {
           state.collectionPresentation = BrowserCollectionPresentation::history(recentHistoryLimit);
         });
       }},
      {C::showHomeSettings, present([](State& s) { s.show(BrowserPanel::homeSettings); }), BrowserPanel::homeSettings},
      {C::togglePrivateBrowsing, [this] { inputs.tabs.togglePrivateBrowsing(); }},
      {C::toggleTouchPaging, [this] { inputs.touchPaging.toggleTouchPaging(); }},
      {C::showTouchPagingSettings, [this] { inputs.touchPaging.showSettingsFromToolbar(); }},
      {C::toggleTouchPagingDirection, [this] { inputs.touchPaging.toggleTouchPagingDirection(); }},
      {C::copyCurrentPageLink, [this] { copyCurrentPageLink(); }},
      {C::showWebFontSettings, present([](State& s) { s.show(BrowserPanel::webFontSettings); }),
       BrowserPanel::webFontSettings},
      {C::toggleReaderMode, [this] { runReaderModeToggle(false); }},
      {C::toggleVerticalReaderMode, [this] { runReaderModeToggle(true); }},
      {C::rotateScreen, [this] { inputs.host.operations.rotateScreen(); }},
      {C::duplicateCurrentTab, [this] { duplicateCurrentTab(); }},
      {C::toggleAudioOnlyMode,
       [selectedPage] {
         if (auto* page = selectedPage()) page->readingModes().toggleAudioOnlyMode();
       }},
  };
  for (const auto& row : rows) {
    auto action = Gio::SimpleAction::create(std::string(addressToolbarCommands.name(row.command)));
    // A closure the window has not got stands for a screen it cannot show yet.
    action->set_enabled(bool(row.run));
    if (row.run) action->signal_activate().connect([run = row.run](const Glib::VariantBase&) { run(); });
    commands_->add_action(action);
    if (row.run && row.panel) panelCommands.emplace_back(row.command, *row.panel);
  }
  for (Gtk::Widget* holder :
       {static_cast<Gtk::Widget*>(&touchToolbar), static_cast<Gtk::Widget*>(&inputs.desktopConfiguredActions)})
    holder->insert_action_group(std::string(addressToolbarCommands.group), commands_);
}

void BrowserToolbar::refreshCommandStates() {
  // A screen the window cannot show yet leaves its button disabled.
  for (const auto& [command, panel] : panelCommands) {
    auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(
        commands_->lookup_action(std::string(addressToolbarCommands.name(command))));
    const bool enabled = inputs.host.panels.hasContent(panel);
    if (action->get_enabled() != enabled) action->set_enabled(enabled);
  }
}

bool BrowserToolbar::activate(ToolbarCommand command) { return toolbarActions().run(command); }

AddressToolbarActions BrowserToolbar::toolbarActions() {
  refreshCommandStates();
  AddressToolbarActions a;
  a.commands = {
      .window = inputs.host.commands.windowGroup(),
      .tab = inputs.host.commands.tabGroup(),
      .own = runtime::GObjectRef<GActionGroup>::retain(G_ACTION_GROUP(commands_->gobj())),
  };
  a.window = this;
  return a;
}

void BrowserToolbar::shareCurrentPage() {
  auto* page = inputs.workspaceTabs.selectedPage();
  auto* parent = window();
  if (!page || !page->currentURL() || !parent) return;
  ShareSheet::present(*parent, page->currentURL()->string());
}

void BrowserToolbar::copyCurrentPageLink() {
  auto* page = inputs.workspaceTabs.selectedPage();
  if (!page || !page->currentURL()) return;
  inputs.pageOverlay.get_clipboard()->set_text(page->currentURL()->string());
  inputs.host.notices.showConfirmationToast("share.copied");
}

void BrowserToolbar::runReaderModeToggle(bool vertical) {
  auto* page = inputs.workspaceTabs.selectedPage();
  if (!page) return;
  clearFocus();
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
  if (!inputs.workspaceTabs.reopenSelectedPageInNewTab()) return;
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::homeBookshelf); });
  clearFocus();
  inputs.host.address.syncAddressText();
}
