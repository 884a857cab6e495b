/*
 * Keeps three toggle actions and the settings behind them in step. A toggle's body changes only
 * the setting, never the action's state. The state comes back through the change signals connected
 * in the constructor, so a change made elsewhere in the program takes the same path as a click.
 */
#include "window/BrowserSettingSwitches.h"

#include "runtime/UserDefaults.h"
#include "sitesettings/NightModeSetting.h"
#include "sitesettings/UserAgentSettings.h"

namespace {

bool isDesktopMode() {
  return UserAgentSettings::storedMode(runtime::UserDefaults::standard()) == UserAgentMode::desktop;
}

} // namespace

BrowserSettingSwitches::BrowserSettingSwitches(BrowserWindowCommands& windowCommands, WorkspaceSiteSettings& settings)
    : commands(windowCommands), siteSettings(settings) {
  using W = BrowserWindowCommand;
  // The stored flag is the switch of every window: each one follows it (BrowserRootView::connectModels).
  using S = BrowserSettingSwitches;
  // The initial state is read here because the signals below report later changes only.
  commands.installSwitch(W::toggleNightMode, NightModeSetting::isEnabled(), sigc::mem_fun(*this, &S::toggleNightMode));
  commands.installSwitch(W::toggleDesktopMode, isDesktopMode(), sigc::mem_fun(*this, &S::toggleDesktopMode));
  commands.installSwitch(SelectedTabCommand::toggleBold, siteSettings.font().boldEnabled,
                         sigc::mem_fun(*this, &S::toggleBold));

  auto& defaults = runtime::UserDefaults::standard();
  connections.add(defaults.signalChanged(NightModeSetting::defaultsKey).connect([this] {
    commands.setToggled(W::toggleNightMode, NightModeSetting::isEnabled());
  }));
  connections.add(defaults.signalChanged(UserAgentSettings::modeKey).connect([this] {
    commands.setToggled(W::toggleDesktopMode, isDesktopMode());
  }));
  connections.add(siteSettings.webFontSettingsChanged.connect(
      [this] { commands.setToggled(SelectedTabCommand::toggleBold, siteSettings.font().boldEnabled); }));
}

// Writes the opposite of the stored flag; the button's state follows from the defaultsKey signal.
void BrowserSettingSwitches::toggleNightMode() { NightModeSetting::setEnabled(!NightModeSetting::isEnabled()); }

// The page tool's body, which acts only on a web page.
void BrowserSettingSwitches::toggleBold() { commands.activatePageTool(DesktopPageTool::toggleBold); }

void BrowserSettingSwitches::toggleDesktopMode() {
  auto& defaults = runtime::UserDefaults::standard();
  // Only desktop goes to phone; whatever other mode is stored goes to desktop, so two toggles from
  // such a mode end on phone.
  const auto next = isDesktopMode() ? UserAgentMode::phone : UserAgentMode::desktop;
  // The mode is stored as well as applied, since isDesktopMode reads it from the defaults.
  defaults.setString(UserAgentSettings::modeKey, toRaw(next));
  // Per-site overrides stay.
  siteSettings.setGlobalUserAgent(
      UserAgentSettings::userAgent(next, defaults.stringValue(UserAgentSettings::customKey, "")), true, false);
}
