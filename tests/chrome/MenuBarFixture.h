#pragma once
// A menu's actions on a test action group, with a stand-in window that
// publishes contexts.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <string>
#include <vector>

#include "chrome/menu/DesktopCommandFocus.h"
#include "chrome/menu/DesktopMenuBar.h"
#include "language/AppLanguage.h"
#include "support/MainLoopWait.h"
#include "support/WindowCommandStandIn.h"

namespace pagetest {

struct MenuBarTest : ::testing::Test {
  Glib::RefPtr<Gio::SimpleActionGroup> group;
  std::unique_ptr<DesktopMenuBarCommands> commands;
  std::vector<std::string> calls;
  int windowsOpened = 0;
  int structureChanges = 0;
  // Only the address is used: it is the key for publish, setKeyWindow and withdraw.
  const int windowKey = 0; // stands for a browser window

  void SetUp() override {
    DesktopCommandFocus::shared().setKeyWindow(nullptr);
    group = Gio::SimpleActionGroup::create();
    commands = std::make_unique<DesktopMenuBarCommands>(
        *group, DesktopMenuBarCommands::Hooks{[this] { ++windowsOpened; }, [this] { ++structureChanges; }});
  }
  void TearDown() override {
    // The published context holds lambdas that capture this fixture, so it has to leave the shared
    // object before the fixture goes away.
    DesktopCommandFocus::shared().withdraw(&windowKey);
    DesktopCommandFocus::shared().setKeyWindow(nullptr);
    commands.reset();
  }

  DesktopBrowserCommandContext context(nembra::WebPageModel* page = nullptr) {
    using W = BrowserWindowCommand;
    DesktopBrowserCommandContext c;
    c.commands = testsupport::windowCommandStandIn({
        {W::newTab, [this] { calls.push_back("newTab"); }},
        {W::showSettings,
         [this] {
           calls.push_back("showSettings");
           // The window opens a panel and republishes while the action runs.
           auto next = DesktopBrowserCommandContext{};
           // Swaps in an empty context while the old one's action is still on the stack, so the
           // menu has to cope with its commands changing in the middle of a call.
           DesktopCommandFocus::shared().publish(&windowKey, next);
         }},
    });
    c.tabCommands = testsupport::tabCommandStandIn({
        {SelectedTabCommand::closeTab, [this] { calls.push_back("closeTab"); }},
    });
    c.page = page;
    c.isEnabled = true;
    c.canCloseTab = true;
    c.isWebContentActive = true;
    return c;
  }

  void publish(DesktopBrowserCommandContext c) {
    DesktopCommandFocus::shared().publish(&windowKey, std::move(c));
    DesktopCommandFocus::shared().setKeyWindow(&windowKey);
  }

  // The name must be registered in the group, because the action found is used directly.
  bool enabled(const char* name) { return group->lookup_action(name)->get_enabled(); }
};

std::vector<std::string> labels(const Glib::RefPtr<Gio::MenuModel>& menu);
Glib::RefPtr<Gio::MenuModel> submenuTitled(const Glib::RefPtr<Gio::Menu>& bar, const std::string& titleKey);

} // namespace pagetest
