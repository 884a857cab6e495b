#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chrome/commands/DesktopMenuCommand.h"
#include "chrome/commands/DesktopWindowKeyCommands.h"
#include "language/AppLanguage.h"
#include "support/WindowCommandStandIn.h"

namespace {

using C = DesktopMenuCommand;

// A window whose every command records its name.
struct Recorder {
  // Filled in the order the closures run. Tests compare the whole list, so a second, unwanted call
  // fails as well as a wrong one.
  std::vector<std::string> calls;

  // The closures capture this recorder by address, so it must not be moved or destroyed while the
  // group is in use.
  runtime::GObjectRef<GActionGroup> commands() {
    using W = BrowserWindowCommand;
    auto group = testsupport::windowCommandStandIn({
        {W::focusAddress, rec("focusAddress")},
        {W::submitAddress, rec("submitAddress")},
        {W::cancelAddress, rec("cancelAddress")},
        {W::newTab, rec("newTab")},
        {W::newPrivateTab, rec("newPrivateTab")},
        {W::toggleFullscreen, rec("toggleFullscreen")},
        {W::newWindow, rec("newWindow")},
        {W::showTabs, rec("showTabs")},
        {W::showSiteControls, rec("showSiteControls")},
        {W::showSettings, rec("showSettings")},
        {W::showTabAcceleration, rec("showTabAcceleration")},
        {W::showDownloads, rec("showDownloads")},
        {W::showBookmarks, rec("showBookmarks")},
        {W::showHistory, rec("showHistory")},
        {W::showSavedPages, rec("showSavedPages")},
        {W::showBookshelf, rec("showBookshelf")},
        {W::showToolbarConfiguration, rec("showToolbarConfiguration")},
        {W::importBook, rec("importBook")},
    });
    // Night mode carries an on or off state, so it is added as a switch that starts off and not
    // listed among the plain commands above.
    testsupport::addStandInSwitch(group, browserWindowCommands.name(W::toggleNightMode), false, rec("toggleNightMode"));
    return group;
  }
  runtime::GObjectRef<GActionGroup> tabCommands() {
    using T = SelectedTabCommand;
    // Page tools share one callback that gets the tool as a value. It is logged by its enum
    // number, such as "tool:0", so reordering the enum changes the expected strings further down.
    return testsupport::tabCommandStandIn(
        {
            {T::goHome, rec("goHome")},
            {T::closeTab, rec("closeTab")},
            {T::goBack, rec("goBack")},
            {T::goForward, rec("goForward")},
            {T::reload, rec("reload")},
            {T::findInPage, rec("findInPage")},
        },
        [this](DesktopPageTool tool) { calls.push_back("tool:" + std::to_string(int(tool))); });
  }

  // The name is copied into the closure, since the parameter is gone by the time a command runs.
  std::function<void()> rec(std::string name) {
    return [this, name] { calls.push_back(name); };
  }
};

// Any non-null address stands for "the window has a page"; the rules never touch it.
nembra::WebPageModel* fakePage() { return reinterpret_cast<nembra::WebPageModel*>(0x1000); }

// The most permissive starting point: both groups, a page, web content in front and a tab that can
// close. Cases then take away or add what they are about, so a difference in the result comes from
// that change.
DesktopBrowserCommandContext readyContext(Recorder& recorder) {
  DesktopBrowserCommandContext context;
  context.commands = recorder.commands();
  context.tabCommands = recorder.tabCommands();
  context.page = fakePage();
  context.isEnabled = true;
  context.canCloseTab = true;
  context.isWebContentActive = true;
  return context;
}

// The values are set by position. They describe a page with an address that can reload and go both
// ways in its history and is not loading.
DesktopPageState loadedPage() { return DesktopPageState{true, true, false, true, 1, false, true}; }

// Turns the evaluated list into a map for comparison by command. The empty closure is enough
// because evaluating never opens a window.
std::map<C, bool> enabledMap(const DesktopBrowserCommandContext* context, const std::optional<DesktopPageState>& page,
                             bool multipleWindows = true) {
  std::map<C, bool> result;
  for (const auto& item : evaluateDesktopMenu(context, page, {multipleWindows, {}}))
    result[item.command] = item.isEnabled;
  return result;
}

TEST(DesktopMenuCommands, TableHasEveryCommandWithItsShortcutAndAnEnglishTitle) {
  // Expected accelerators in GTK's notation, for 25 of the 40 commands. A command missing here
  // must have an empty accelerator, so giving a key to another command means adding it to this
  // map.
  const std::map<C, std::string> shortcuts{
      {C::settings, "<Primary>comma"},
      {C::newWindow, "<Primary>n"},
      {C::newTab, "<Primary>t"},
      {C::close, "<Primary>w"},
      {C::focusAddress, "<Primary>l"},
      {C::back, "<Primary>bracketleft"},
      {C::forward, "<Primary>bracketright"},
      {C::refresh, "<Primary>r"},
      {C::stop, "<Primary>period"},
      {C::find, "<Primary>f"},
      {C::savePage, "<Primary>s"},
      {C::bookmarks, "<Primary><Alt>b"},
      {C::history, "<Primary>h"},
      {C::downloads, "<Primary>j"},
      {C::importBook, "<Primary><Shift>o"},
      {C::saveBookmark, "<Primary>d"},
      {C::newPrivateTab, "<Primary><Shift>n"},
      {C::home, "<Alt>Home"},
      {C::fullscreen, "F11"},
      {C::bookContents, "<Primary><Shift>c"},
      {C::bookBookmarks, "<Primary><Shift>b"},
      {C::bookPageSettings, "<Primary><Shift>l"},
      {C::bookNightMode, "<Primary><Shift>d"},
      {C::bookAutoPaging, "<Primary><Shift>a"},
      {C::bookReadAloud, "<Primary><Shift>u"},
  };
  // Both sets find duplicates through insert, whose second value is false when the element is
  // already there. Action names must be unique because menus and shortcuts address a command by
  // name.
  std::set<std::string> actionNames;
  std::set<std::string> accelerators;
  Recorder recorder;
  auto withReader = readyContext(recorder);
  withReader.readerContext = DesktopReaderCommandContext{true, [] {}, std::nullopt};
  for (const auto& info : desktopMenuCommands()) {
    EXPECT_TRUE(actionNames.insert(std::string(info.actionName)).second) << info.actionName;
    auto expected = shortcuts.find(info.command);
    EXPECT_EQ(std::string(info.accelerator), expected == shortcuts.end() ? "" : expected->second) << info.actionName;
    // Many commands have no key, so the empty string is left out; otherwise the second of them
    // would count as a duplicate.
    if (!info.accelerator.empty()) {
      EXPECT_TRUE(accelerators.insert(std::string(info.accelerator)).second);
    }
    // Titles of some commands depend on the context, so the keys are looked up without one and
    // with an open reader, to catch a missing text in either form.
    const DesktopBrowserCommandContext* contexts[]{nullptr, &withReader};
    for (const auto* context : contexts) {
      const auto key = desktopMenuTitleKey(info.command, context);
      EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << key;
    }
  }
  // A fixed count makes adding or removing a command a deliberate change here too. Without it, a
  // new command that has no key would pass unnoticed.
  EXPECT_EQ(desktopMenuCommands().size(), 40u);
  // No key is bound twice: the window's own keys and the menu's further keys clash with none.
  for (const auto& info : desktopMenuCommands())
    for (const auto key : desktopMenuAdditionalAccelerators(info.command))
      EXPECT_TRUE(accelerators.insert(std::string(key)).second) << key;
  // The same set is carried on from the menu's main and additional keys, so a window key that
  // equals one of those fails here.
  for (const auto& info : desktopWindowKeyCommands())
    for (const auto key : info.accelerators) EXPECT_TRUE(accelerators.insert(std::string(key)).second) << key;
}

TEST(DesktopMenuCommands, WithoutContextOnlyNewWindowIsEnabledAndPageSectionsAreAbsent) {
  for (bool multiple : {true, false}) {
    for (const auto& item : evaluateDesktopMenu(nullptr, std::nullopt, {multiple, {}})) {
      // New Window needs no window to act on, but it does need support for several windows, so
      // with multiple set to false nothing at all is enabled.
      EXPECT_EQ(item.isEnabled, item.command == C::newWindow && multiple) << int(item.command);
      const auto section = desktopMenuCommandInfo(item.command).section;
      const bool pageSection = section == DesktopMenuSection::pageCommands ||
                               section == DesktopMenuSection::pageTools || section == DesktopMenuSection::book;
      // Absent and disabled are different: these three sections disappear without a context, while
      // the other commands stay visible and greyed out.
      EXPECT_EQ(item.isPresent, !pageSection) << int(item.command);
      if (item.command == C::onScreenController) {
        // The controller item has a state even when nothing offers it, and that state is false,
        // not empty, so it is still drawn as an unchecked check item.
        EXPECT_EQ(item.toggleState, false);
      }
    }
  }
  EXPECT_EQ(desktopMenuTitleKey(C::find, nullptr), "toolbar.action.findPage");

  bool opened = false;
  // Without a context the command goes to the closure passed in beside the multiple windows flag,
  // and the return value says whether it ran.
  EXPECT_TRUE(performDesktopMenuCommand(C::newWindow, nullptr, std::nullopt, {true, [&] { opened = true; }}, {}));
  EXPECT_TRUE(opened);
  opened = false;
  // The closure is valid this time, so the false flag alone has to block the call.
  EXPECT_FALSE(performDesktopMenuCommand(C::newWindow, nullptr, std::nullopt, {false, [&] { opened = true; }}, {}));
  EXPECT_FALSE(opened);
}

TEST(DesktopMenuCommands, EnabledRulesFollowTheContext) {
  struct Case {
    std::string name;
    std::function<void(DesktopBrowserCommandContext&, std::optional<DesktopPageState>&)> change;
    std::set<C> enabled;
  };
  // Starts from the whole table and removes what a loaded page in a ready window can't use. A
  // newly added command is therefore expected to be enabled by default and fails here if its rule
  // says otherwise.
  const std::set<C> all = [] {
    std::set<C> s;
    for (const auto& info : desktopMenuCommands()) s.insert(info.command);
    s.erase(C::stop);               // the loaded page is not loading
    s.erase(C::onScreenController); // the window offers it with a context of its own
    for (const auto& info : desktopMenuCommands())
      if (info.section == DesktopMenuSection::book) s.erase(info.command); // no book is open
    return s;
  }();
  // Takes the set by value, so the shared base set stays as it is and calls can be nested.
  auto without = [](std::set<C> s, std::initializer_list<C> removed) {
    for (auto c : removed) s.erase(c);
    return s;
  };
  // These need a shown page with an address and web content in front, so the cases below switch
  // them off as one group.
  const std::set<C> pageTools{C::saveBookmark, C::savePage,   C::saveEPUB,   C::screenshot,           C::share,
                              C::readAloud,    C::toggleBold, C::boldWeight, C::paragraphTranslation, C::ai,
                              C::tasks};
  auto minusTools = [&](std::set<C> s) {
    for (auto c : pageTools) s.erase(c);
    return s;
  };

  const std::vector<Case> cases{
      {"loaded page", [](auto&, auto&) {}, all},
      {"loading", [](auto&, auto& p) { p->isLoading = true; },
       [&] {
         // Loading adds Stop and takes nothing away; Reload stays enabled during a load.
         auto s = all;
         s.insert(C::stop);
         return s;
       }()},
      {"window takes no commands",
       [](auto& c, auto& p) {
         // The page is also marked as loading, so this shows that even Stop is off when the window
         // takes no commands.
         c.isEnabled = false;
         p->isLoading = true;
       },
       {}},
      {"no actions",
       [](auto& c, auto&) {
         // The flags still say ready, but with neither group there is nothing to call, so no
         // command may look enabled.
         c.commands.reset();
         c.tabCommands.reset();
       },
       {}},
      {"page without address",
       [](auto&, auto& p) {
         // Both flags are cleared here. The next case clears just the address and keeps canReload,
         // and there Reload stays on: the two flags are separate rules.
         p->hasCurrentURL = false;
         p->canReload = false;
       },
       minusTools(without(all, {C::refresh, C::find}))},
      // Reload and Ctrl+R try the failed address again; what acts on a shown page stays off.
      {"failed load without a page", [](auto&, auto& p) { p->hasCurrentURL = false; },
       minusTools(without(all, {C::find}))},
      {"web content not in front", [](auto& c, auto&) { c.isWebContentActive = false; },
       minusTools(without(all, {C::back, C::forward, C::refresh, C::find, C::acceleration}))},
      {"bookshelf over a page without history",
       [](auto& c, auto& p) {
         // Back stays enabled although the page has no history, because canLeaveWithBack lets it
         // leave the bookshelf. Stop stays off although the page is loading, because web content
         // is not in front.
         c.isWebContentActive = false;
         c.canLeaveWithBack = true;
         p->canGoBack = false;
         p->isLoading = true;
       },
       minusTools(without(all, {C::forward, C::refresh, C::find, C::acceleration}))},
      {"saving the page", [](auto& c, auto&) { c.isSavingPage = true; }, without(all, {C::savePage})},
      {"cannot close the tab", [](auto& c, auto&) { c.canCloseTab = false; }, without(all, {C::close})},
      {"no history", [](auto&, auto& p) { p->canGoBack = p->canGoForward = false; },
       without(all, {C::back, C::forward})},
      {"no page state", [](auto&, auto& p) { p.reset(); },
       minusTools(without(all, {C::back, C::forward, C::refresh, C::find}))},
      {"reader enabled with find",
       [](auto& c, auto&) {
         // The window's own commands are off, yet Close and Find work, because an open reader
         // answers for those two with its own enabled flag.
         c.isEnabled = false;
         c.readerContext = DesktopReaderCommandContext{true, [] {}, [] {}};
       },
       {C::close, C::find}},
      {"reader disabled",
       [](auto& c, auto&) {
         // A disabled reader still owns Close and Find: they go off and do not fall back to the
         // tab, while the window's other commands keep following the context.
         c.readerContext = DesktopReaderCommandContext{false, [] {}, [] {}};
       },
       without(all, {C::close, C::find})},
      {"reader without find",
       [](auto& c, auto&) {
         c.readerContext = DesktopReaderCommandContext{true, [] {}, std::nullopt};
       },
       without(all, {C::find})},
      {"a text book",
       [](auto& c, auto&) {
         // A book group adds the six book commands, which like Close depend on the reader and not
         // on the window's flag.
         c.isEnabled = false;
         c.readerContext = DesktopReaderCommandContext{true, [] {}, std::nullopt};
         c.readerContext->book = testsupport::bookCommandStandIn({});
       },
       {C::close, C::bookContents, C::bookBookmarks, C::bookPageSettings, C::bookNightMode, C::bookAutoPaging,
        C::bookReadAloud}},
      {"a text book under a panel",
       [](auto& c, auto&) {
         // The book group is present but its reader is disabled, so the book commands stay off
         // along with Close and Find.
         c.readerContext = DesktopReaderCommandContext{false, [] {}, std::nullopt};
         c.readerContext->book = testsupport::bookCommandStandIn({});
       },
       without(all, {C::close, C::find})},
  };
  for (const auto& test : cases) {
    // A new recorder, context and page for every case, so what one case changes can't leak into
    // the next.
    Recorder recorder;
    auto context = readyContext(recorder);
    std::optional<DesktopPageState> page = loadedPage();
    test.change(context, page);
    for (const auto& [command, enabled] : enabledMap(&context, page)) {
      // The whole map is compared with the expected set, so a command that is wrongly enabled
      // fails just like one that is wrongly disabled.
      EXPECT_EQ(enabled, test.enabled.contains(command)) << test.name << ": command " << int(command);
    }
  }
}

TEST(DesktopMenuCommands, PerformCallsTheRightClosureAndNothingWhenDisabled) {
  // Two commands may share a closure: downloads and gameDownloads both expect "showDownloads".
  // Page tools expect the enum number that Recorder logs, for example "tool:10" for toggleBold.
  const std::vector<std::pair<C, std::string>> cases{
      {C::settings, "showSettings"},
      {C::newWindow, "newWindow"},
      {C::newTab, "newTab"},
      {C::close, "closeTab"},
      {C::focusAddress, "focusAddress"},
      {C::back, "goBack"},
      {C::forward, "goForward"},
      {C::refresh, "reload"},
      {C::find, "findInPage"},
      {C::bookmarks, "showBookmarks"},
      {C::history, "showHistory"},
      {C::downloads, "showDownloads"},
      {C::bookshelf, "showBookshelf"},
      {C::importBook, "importBook"},
      {C::savedPages, "showSavedPages"},
      {C::acceleration, "showTabAcceleration"},
      {C::gameDownloads, "showDownloads"},
      {C::newPrivateTab, "newPrivateTab"},
      {C::home, "goHome"},
      {C::fullscreen, "toggleFullscreen"},
      {C::savePage, "tool:0"},
      {C::toggleBold, "tool:10"},
      {C::tasks, "tool:5"},
  };
  for (const auto& [command, expected] : cases) {
    Recorder recorder;
    auto context = readyContext(recorder);
    bool stopped = false;
    // The fourth argument is empty and carries no window closure, so newWindow has to run through
    // the window's own group. The stop closure is passed every time to show that none of these
    // commands touches it.
    EXPECT_TRUE(performDesktopMenuCommand(command, &context, loadedPage(), {}, [&] { stopped = true; }));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{expected}) << int(command);
    EXPECT_FALSE(stopped);

    // The log is emptied and the window switched off with the groups still in place, so a call
    // that skipped the enabled check would be recorded.
    recorder.calls.clear();
    context.isEnabled = false;
    EXPECT_FALSE(performDesktopMenuCommand(command, &context, loadedPage(), {}, [&] { stopped = true; }));
    EXPECT_TRUE(recorder.calls.empty()) << int(command);
  }
}

TEST(DesktopMenuCommands, StopGoesToThePageAndReaderTakesCloseAndFindOver) {
  Recorder recorder;
  auto context = readyContext(recorder);
  auto page = loadedPage();
  page.isLoading = true;
  int stops = 0;
  // Stop belongs to neither group: it runs the closure passed as the last argument, so the
  // recorder stays empty.
  EXPECT_TRUE(performDesktopMenuCommand(C::stop, &context, page, {}, [&] { ++stops; }));
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(recorder.calls.empty());

  // A separate log for the reader, so its calls can't be confused with the tab's "closeTab" or
  // "findInPage".
  std::vector<std::string> reader;
  context.readerContext =
      DesktopReaderCommandContext{true, [&] { reader.push_back("close"); }, [&] { reader.push_back("find"); }};
  EXPECT_EQ(desktopMenuTitleKey(C::close, &context), "common.close");
  EXPECT_EQ(desktopMenuTitleKey(C::find, &context), "reader.searchSelection");
  // The stop closure is empty here, which is fine because Close and Find never use it.
  EXPECT_TRUE(performDesktopMenuCommand(C::close, &context, page, {}, {}));
  EXPECT_TRUE(performDesktopMenuCommand(C::find, &context, page, {}, {}));
  EXPECT_EQ(reader, (std::vector<std::string>{"close", "find"}));
  EXPECT_TRUE(recorder.calls.empty()) << "the tab is never closed while a reader is open";

  // The title stays the reader's while it is disabled, matching the rule that Close does not pass
  // to the tab. Otherwise the user could close the tab underneath by mistake.
  context.readerContext->isEnabled = false;
  EXPECT_EQ(desktopMenuTitleKey(C::close, &context), "common.close");
  EXPECT_FALSE(performDesktopMenuCommand(C::close, &context, page, {}, {}));
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(DesktopMenuCommands, BoldToggleShowsThePublishedState) {
  Recorder recorder;
  auto context = readyContext(recorder);
  for (bool bold : {false, true}) {
    context.isBoldEnabled = bold;
    for (const auto& item : evaluateDesktopMenu(&context, loadedPage(), {})) {
      // The bold item must carry a value in both rounds, false included, since an empty state
      // would make it a plain item. Three other commands have a check of their own and are
      // skipped; for the rest the state must be empty.
      if (item.command == C::toggleBold) {
        EXPECT_EQ(item.toggleState, bold);
      } else if (item.command != C::onScreenController && item.command != C::bookNightMode &&
                 item.command != C::bookAutoPaging) {
        EXPECT_FALSE(item.toggleState.has_value());
      }
    }
  }
}

TEST(DesktopMenuCommands, TheControllerCommandFollowsTheWindowsOwnOfferAlsoWhileCommandsAreOff) {
  Recorder recorder;
  auto context = readyContext(recorder);
  int toggles = 0;
  // Evaluates again at every call and captures the context by reference, so later changes to it
  // show up. If the command were missing from the list, the default item would be returned.
  auto controllerItem = [&] {
    for (const auto& item : evaluateDesktopMenu(&context, loadedPage(), {}))
      if (item.command == C::onScreenController) return item;
    return DesktopMenuItemState{};
  };
  // The window is ready but offers no controller command, so neither a page nor the groups are
  // enough to enable it.
  EXPECT_FALSE(controllerItem().isEnabled);
  EXPECT_FALSE(performDesktopMenuCommand(C::onScreenController, &context, loadedPage(), {}, {}));

  // A game covering the window turns the browser's commands off, not this one.
  context.isEnabled = false;
  // With the flag off and both groups gone, the offer set in the loop is the one thing left that
  // can enable the command.
  context.commands.reset();
  context.tabCommands.reset();
  for (bool shown : {false, true}) {
    context.onScreenController = DesktopControllerCommand{shown, [&] { ++toggles; }};
    const auto item = controllerItem();
    EXPECT_TRUE(item.isPresent);
    EXPECT_TRUE(item.isEnabled);
    // The check shows the offer's shown value, while running the command calls its closure in
    // either state. Two rounds therefore give 2 toggles.
    EXPECT_EQ(item.toggleState, shown);
    // Evaluated above with a loaded page but performed here without one, so the page state must
    // not matter.
    EXPECT_TRUE(performDesktopMenuCommand(C::onScreenController, &context, std::nullopt, {}, {}));
  }
  EXPECT_EQ(toggles, 2);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(desktopMenuTitleKey(C::onScreenController, &context), "desktop.menu.onScreenController");
}

TEST(DesktopMenuCommands, FullScreenWorksWhileAGameCoversTheWindowWithNoPage) {
  DesktopBrowserCommandContext context;
  context.isEnabled = false; // a game covers the window: the browser's commands are off
  // First without any group or offer, to show that fullscreen is not simply always available.
  EXPECT_FALSE(performDesktopMenuCommand(C::fullscreen, &context, std::nullopt, {}, {}));
  int toggles = 0;
  // The group holds a single command, and the window's enabled flag stays false throughout.
  context.commands = testsupport::windowCommandStandIn({{BrowserWindowCommand::toggleFullscreen, [&] { ++toggles; }}});
  // This flag is what lets fullscreen through while isEnabled is false; the closure still comes
  // from the window's group.
  context.offersFullscreen = true;
  EXPECT_TRUE(isDesktopMenuCommandEnabled(C::fullscreen, &context, std::nullopt, {}));
  EXPECT_TRUE(performDesktopMenuCommand(C::fullscreen, &context, std::nullopt, {}, {}));
  EXPECT_EQ(toggles, 1);
  // The exception must stay narrow: New Tab is still off in the very same context.
  EXPECT_FALSE(isDesktopMenuCommandEnabled(C::newTab, &context, std::nullopt, {}));
}

} // namespace
