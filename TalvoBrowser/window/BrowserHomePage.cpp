/*
 * Connects the native home view and the home settings sheet to the window and the workspace.
 * makeHomeView() hands out an owned view and keeps a bare pointer to it in `shown`, through which
 * history and session changes reach the view. That pointer holds good only until homeViewGone(),
 * which must be called when the view is let go. Settings and modal state pass through the host's
 * presentation, so opening or closing the sheet here only changes state.
 */
#include "window/BrowserHomePage.h"

#include "app/compat/DefaultBrowser.h"
#include "app/style/WindowOf.h"
#include "export/ShareSheet.h"
#include "home/TalvoHomeSettingsView.h"
#include "home/TalvoHomeView.h"

BrowserHomePage::BrowserHomePage(BrowserHomePageInputs in) : inputs(std::move(in)) {
  // An empty function is filled in here, so openDefaultBrowserSettings() can call it unchecked; a
  // result that holds a value counts as success.
  if (!inputs.makeDefaultBrowser) inputs.makeDefaultBrowser = [] { return makeDefaultBrowser().has_value(); };
  inputs.host.panels.registry().add<TalvoHomeSettingsView>(
      BrowserPanel::homeSettings,
      {
          .make =
              [this] {
                // Runs when the sheet is built, so the sheet starts from the home address set at
                // that moment.
                return std::make_unique<TalvoHomeSettingsView>(
                    inputs.search.homePageURLString(),
                    [this](const std::string& address) { return inputs.search.setHomePageURLString(address); },
                    [this] { closeHomeSettings(); });
              },
      });
  // The grid follows the history and the tab's privacy.
  connections.add(inputs.library.historyChanged.connect([this] {
    if (shown) shown->refresh();
  }));
  connections.add(inputs.tabs.sessionChanged.connect([this] {
    // A session change may select another tab, so the privacy is read again rather than kept.
    if (shown) shown->update(selectedTabIsPrivate());
  }));
}

BrowserHomePage::~BrowserHomePage() = default;

bool BrowserHomePage::selectedTabIsPrivate() const {
  const auto tab = inputs.tabs.selectedTab();
  // With no selected tab the answer is false, and the home view is then made as a non-private one.
  return tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
}

std::unique_ptr<Gtk::Widget> BrowserHomePage::makeHomeView() {
  auto view = std::make_unique<TalvoHomeView>(static_cast<TalvoHomeViewOwner&>(*this),
                                              TalvoHomeViewInputs{.isPrivate = selectedTabIsPrivate()});
  shown = view.get();
  return view;
}

const std::vector<ostrel::BrowserHistoryEntry>& BrowserHomePage::history() { return inputs.library.history(); }

void BrowserHomePage::openShortcut(const std::string& text) { inputs.host.openAddress(text); }

std::unique_ptr<Gtk::Widget> BrowserHomePage::makeBookshelfCard(std::function<double()> availableWidth) {
  // The card's books open after address entry ends.
  return inputs.bookshelf.makeHomeCard(HomeBookshelfCardInputs{
      .availableWidth = std::move(availableWidth),
      .openBook =
          [this](const ReaderBook& book) {
            inputs.host.dismissShownAddressInput();
            inputs.readerSession.openBookOrAlert(book);
          },
      .importBook =
          [this] {
            inputs.host.dismissShownAddressInput();
            inputs.host.run(BrowserScreenCommand::showReaderImport);
          },
      .showAll =
          [this] {
            inputs.host.dismissShownAddressInput();
            inputs.host.run(BrowserWindowCommand::showBookshelf);
          },
  });
}

void BrowserHomePage::modalPresentationChanged(bool modal) { setModal(modal); }

void BrowserHomePage::share(const std::string& text, std::function<void()> closed) {
  auto* window = windowOf(inputs.host.view);
  // Without a window there is nothing to present over, but the caller is still told it closed;
  // `closed` must therefore hold a function.
  if (!window) return closed();
  ShareSheet::present(*window, text, std::move(closed));
}

void BrowserHomePage::homeViewGone() {
  shown = nullptr;
  // A view that goes with a modal up would leave the flag set, so it is cleared here.
  setModal(false);
}

void BrowserHomePage::setModal(bool modal) {
  inputs.host.updatePresentation([modal](BrowserPresentationState& state) { state.isShowingDesktopHomeModal = modal; });
}

void BrowserHomePage::showHomeSettings() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::homeSettings); });
}

void BrowserHomePage::closeHomeSettings() {
  inputs.host.clearWindowFocus();
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::homeSettings); });
}

void BrowserHomePage::openDefaultBrowserSettings() {
  inputs.host.notices.showConfirmationToast(inputs.makeDefaultBrowser() ? "defaultBrowser.set"
                                                                        : "defaultBrowser.failed");
}
