#pragma once
// The compact desktop toolbar: back, forward, stop or reload, the address
// capsule with site controls, tabs, new tab, page speed, bookshelf, downloads
// and settings; under the row the last address error and a loading bar. It
// holds no browser state: the window hands it values with update(), its
// buttons run the window's "win" actions (BrowserWindowCommand) and "tab"
// actions (SelectedTabCommand) by name, and it follows the page's own changes
// by itself.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "chrome/commands/BrowserWindowCommand.h"
#include "chrome/commands/SelectedTabCommand.h"
#include "chrome/toolbar/DesktopAddressTextField.h"
#include "chrome/toolbar/DesktopToolbarState.h"
#include "runtime/ScopedConnection.h"

namespace nembra {
class WebPageModel;
}

class DesktopBrowserToolbar : public Gtk::Box {
public:
  DesktopBrowserToolbar();
  ~DesktopBrowserToolbar() override;

  // page: the selected tab's page (may be null); it must outlive this
  // toolbar or be replaced by the next update.
  void update(nembra::WebPageModel* page, const DesktopBrowserToolbarValues& values);

  // Typing in the address field, written back to the window's address text.
  std::function<void(const std::string&)> addressTextChanged;

  // For tests.
  const DesktopToolbarState& state() const { return current; }
  DesktopAddressTextField& addressField() { return field; }
  Gtk::Button& addressButtonForTesting() { return addressDisplay; }
  Gtk::ProgressBar& loadingBarForTesting() { return progress; }
  // What the download completion bubble points at.
  Gtk::Button& downloadsAnchor() { return downloadsButton; }
  // The configured toolbar actions' buttons stand here, before Settings.
  Gtk::Box& configuredActionsArea() { return configuredActions; }

private:
  void redraw();
  void applyTexts();
  void applyLook();
  // A button bound to its action ("group.name"): the action's enabled state is the button's.
  Gtk::Button& commandButton(Gtk::Button& button, std::optional<SystemSymbol> symbol, std::string_view key,
                             const std::string& action);
  // A button whose sensitivity the page's state decides; a click runs the action.
  Gtk::Button& stateButton(Gtk::Button& button, std::optional<SystemSymbol> symbol, std::string_view key,
                           const std::string& action);
  Gtk::Button& styled(Gtk::Button& button, std::optional<SystemSymbol> symbol, std::string_view key);
  void run(const std::string& action);
  // A middle click on the shown address pastes the selection into the field, as
  // a middle click in the field itself does.
  void pasteSelectionAsAddress(const std::string& focusAction);

  nembra::WebPageModel* page = nullptr;
  DesktopBrowserToolbarValues values;
  DesktopToolbarState current;
  // Buttons whose tooltip and label are a fixed key, re-applied on a language change.
  std::vector<std::pair<Gtk::Widget*, std::string_view>> fixedTexts;

  Gtk::Box row{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button backButton, forwardButton, reloadButton, tabsButton, newTabButton, speedButton, bookshelfButton,
      downloadsButton, settingsButton, siteControlsButton, cancelButton, addressDisplay;
  Gtk::Box capsule{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Box configuredActions{Gtk::Orientation::HORIZONTAL, 0};
  DesktopAddressTextField field;
  Gtk::Label addressLabel, notSecureLabel, tabCountLabel, speedLabel, errorLine;
  Gtk::Image tabsSymbol;
  TalvoIcon bookshelfIcon{TalvoIconAsset::bookshelf, 22};
  TalvoIcon downloadsIcon{TalvoIconAsset::download, 22};
  Gtk::ProgressBar progress;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection pageConnection;
  runtime::ScopedConnection schemeConnection;
};
