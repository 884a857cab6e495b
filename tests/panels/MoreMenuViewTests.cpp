#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/Shortcuts.h"
#include "PanelTaps.h"
#include "palvik/TalvoPalette.h"
#include "panels/TalvoMoreMenuView.h"
#include "support/WindowCommandStandIn.h"
#include "support/FindWidget.h"

namespace {

using Log = std::vector<std::string>;
using testsupport::namedWidget;

using C = MoreMenuCommand;

// A window's "more" actions for the given rows, beside its "win" and "tab" ones; the native
// Flash setting logs its argument.
TalvoMoreMenuCommands standIn(std::initializer_list<testsupport::CommandRow<C>> rows, Log* flashLog = nullptr,
                              std::initializer_list<testsupport::WindowCommandRow> windowRows = {},
                              std::initializer_list<testsupport::TabCommandRow> tabRows = {},
                              std::function<void(DesktopPageTool)> pageTool = {},
                              std::initializer_list<testsupport::ScreenCommandRow> screenRows = {}) {
  // Only the commands a test names get a closure here. An entry whose command has none comes out
  // insensitive, which the test of empty closures relies on.
  auto group = testsupport::commandStandIn<C>(rows, moreMenuCommands);
  auto window = testsupport::windowCommandStandIn(windowRows);
  // Screen commands join the window's own group under their own names, so this has to happen
  // before the group is moved away below.
  testsupport::addStandInRows(window, screenRows, browserScreenCommands);
  // This action takes a boolean, unlike the plain closures in the rows, so it is added by itself.
  // With a null flashLog it is not added at all and the Flash entry stays disabled.
  if (flashLog)
    testsupport::addStandInAction(
        group, moreMenuCommands.name(C::setFlashNativeEnabled), G_VARIANT_TYPE_BOOLEAN,
        [flashLog](GVariant* on) { flashLog->push_back(g_variant_get_boolean(on) ? "flash on" : "flash off"); });
  // The moves empty both locals, so every action must be in its group by now.
  return {{.window = std::move(window),
           .tab = testsupport::tabCommandStandIn(tabRows, std::move(pageTool)),
           .own = std::move(group)}};
}

// Every action logs its name; setFlashNativeEnabled logs its argument too.
TalvoMoreMenuCommands loggingActions(Log& log) {
  // Each closure owns a copy of its name but only refers to the log, so the log must outlive the
  // returned commands.
  auto logs = [&log](std::string name) { return [&log, name] { log.push_back(name); }; };
  return standIn(
      {
          {C::showLanguage, logs("showLanguage")},
          {C::showSearchSettings, logs("showSearchSettings")},
          {C::showSchemeHelp, logs("showSchemeHelp")},
          {C::showFeedback, logs("showFeedback")},
          {C::showPrivacy, logs("showPrivacy")},
          {C::showTerms, logs("showTerms")},
          {C::dismiss, logs("dismiss")},
      },
      &log,
      {
          {BrowserWindowCommand::showBookmarks, logs("showLibrary")},
          {BrowserWindowCommand::showBookshelf, logs("showReaderLibrary")},
          {BrowserWindowCommand::toggleNightMode, logs("toggleNightMode")},
      },
      {
          {SelectedTabCommand::textSmaller, logs("decreaseFont")},
          {SelectedTabCommand::textLarger, logs("increaseFont")},
      },
      [&log](DesktopPageTool tool) {
        // One callback receives whichever page tool is asked for. Another tool logs nothing, so a
        // screenshot entry that sent the wrong one would leave its expected line missing.
        if (tool == DesktopPageTool::screenshot) log.push_back("showScreenshot");
      },
      {
          {BrowserScreenCommand::showUserAgent, logs("showUserAgent")},
          {BrowserScreenCommand::showAllTabsAcceleration, logs("showAllTabsAcceleration")},
          {BrowserScreenCommand::showUserScripts, logs("showUserScripts")},
          {BrowserScreenCommand::showAdBlock, logs("showAdBlock")},
          {BrowserScreenCommand::showTranslation, logs("showTranslation")},
          {BrowserScreenCommand::showWebFonts, logs("showWebFontSettings")},
          {BrowserScreenCommand::showDefaultBrowser, logs("openDefaultBrowserSettings")},
          {BrowserScreenCommand::showClearData, logs("showClearData")},
      });
}

// Flash starts off so that a click on its row asks for "flash on", and the screenshot is enabled
// so that its tile can be clicked. Fields not set here keep the struct's defaults.
TalvoMoreMenuValues someValues() {
  TalvoMoreMenuValues v;
  v.appLanguageName = "English";
  v.isScreenshotEnabled = true;
  v.isFlashNativeEnabled = false;
  return v;
}

// Written out by hand: an entry added to the menu has to be added here too, or the test that walks
// this list will not look at it.
const MoreMenuEntry allEntries[] = {
    MoreMenuEntry::identity,     MoreMenuEntry::scripts,        MoreMenuEntry::adBlock,
    MoreMenuEntry::acceleration, MoreMenuEntry::flashNative,    MoreMenuEntry::language,
    MoreMenuEntry::defaultBrowser, MoreMenuEntry::searchSettings, MoreMenuEntry::webFont,
    MoreMenuEntry::decreaseFont, MoreMenuEntry::increaseFont,   MoreMenuEntry::translate,
    MoreMenuEntry::bookmarks,    MoreMenuEntry::bookshelf,      MoreMenuEntry::screenshot,
    MoreMenuEntry::night,        MoreMenuEntry::urlScheme,      MoreMenuEntry::clearData,
    MoreMenuEntry::feedback,     MoreMenuEntry::privacy,        MoreMenuEntry::terms,
    MoreMenuEntry::close};

// One menu serves the whole table. The dismiss closure only logs, so the view is still there for
// the next click.
TEST(MoreMenu, EachEntryCallsItsClosureClosingFirstWhereItShould) {
  struct Case {
    MoreMenuEntry entry;
    Log expected;
  };
  // The order inside each log matters: where an entry closes the menu, "dismiss" comes before the
  // action itself. The Flash and text size entries work with the menu left open, and so do
  // feedback, privacy and terms, which log their own name alone.
  const Case cases[] = {
      {MoreMenuEntry::identity, {"dismiss", "showUserAgent"}},
      {MoreMenuEntry::scripts, {"dismiss", "showUserScripts"}},
      {MoreMenuEntry::adBlock, {"dismiss", "showAdBlock"}},
      {MoreMenuEntry::acceleration, {"dismiss", "showAllTabsAcceleration"}},
      {MoreMenuEntry::flashNative, {"flash on"}},
      {MoreMenuEntry::language, {"dismiss", "showLanguage"}},
      {MoreMenuEntry::defaultBrowser, {"dismiss", "openDefaultBrowserSettings"}},
      {MoreMenuEntry::searchSettings, {"dismiss", "showSearchSettings"}},
      {MoreMenuEntry::webFont, {"dismiss", "showWebFontSettings"}},
      {MoreMenuEntry::decreaseFont, {"decreaseFont"}},
      {MoreMenuEntry::increaseFont, {"increaseFont"}},
      {MoreMenuEntry::translate, {"dismiss", "showTranslation"}},
      {MoreMenuEntry::bookmarks, {"dismiss", "showLibrary"}},
      {MoreMenuEntry::bookshelf, {"dismiss", "showReaderLibrary"}},
      {MoreMenuEntry::screenshot, {"dismiss", "showScreenshot"}},
      {MoreMenuEntry::night, {"dismiss", "toggleNightMode"}},
      {MoreMenuEntry::urlScheme, {"dismiss", "showSchemeHelp"}},
      {MoreMenuEntry::clearData, {"dismiss", "showClearData"}},
      {MoreMenuEntry::feedback, {"showFeedback"}},
      {MoreMenuEntry::privacy, {"showPrivacy"}},
      {MoreMenuEntry::terms, {"showTerms"}},
      {MoreMenuEntry::close, {"dismiss"}},
  };
  Log log;
  TalvoMoreMenuView menu(someValues(), loggingActions(log));
  for (const auto& c : cases) {
    // Without this the log would still hold the previous entry's calls, and the comparison would
    // fail from the second case on.
    log.clear();
    Gtk::Button* button = menu.entry(c.entry);
    // Stops the test here, since the lines below dereference the button. The message is the
    // entry's number because there is no widget to take a name from.
    ASSERT_NE(button, nullptr) << static_cast<int>(c.entry);
    EXPECT_TRUE(button->get_sensitive()) << button->get_name();
    click(*button);
    EXPECT_EQ(log, c.expected) << button->get_name();
  }
  // The native Flash row asks for the opposite of what it is given.
  auto on = someValues();
  // The table's click was made with false and sent true. Once the menu is updated to true, the
  // same row must send false.
  on.isFlashNativeEnabled = true;
  menu.update(on);
  log.clear();
  click(*menu.entry(MoreMenuEntry::flashNative));
  EXPECT_EQ(log, Log{"flash off"});

  // Escape has to reach the same closure as the close button, and only once.
  log.clear();
  EXPECT_TRUE(activateShortcut(menu, "Escape"));
  EXPECT_EQ(log, Log{"dismiss"});
}

TEST(MoreMenu, EmptyClosuresAndUnavailableToolsLeaveTheirEntriesDisabled) {
  Log log;
  // No Flash log and no window, tab or screen rows are passed, so dismiss is the only action that
  // has a closure.
  const auto onlyDismiss = standIn({{C::dismiss, [&log] { log.push_back("dismiss"); }}});
  TalvoMoreMenuView menu(someValues(), onlyDismiss);
  for (MoreMenuEntry which : allEntries) {
    Gtk::Button* button = menu.entry(which);
    ASSERT_NE(button, nullptr);
    // Expects true for the close entry and false for all the others in one comparison.
    EXPECT_EQ(button->get_sensitive(), which == MoreMenuEntry::close) << button->get_name();
    click(*button);
  }
  // Only the close button answered; the disabled entries did not even close the menu.
  EXPECT_EQ(log, Log{"dismiss"});

  // A screenshot that cannot be taken: the tile is muted and does nothing.
  Log full;
  // Here the closures are all present, so the value alone must be what disables the tile.
  auto values = someValues();
  values.isScreenshotEnabled = false;
  TalvoMoreMenuView noScreenshot(values, loggingActions(full));
  Gtk::Button& screenshot = *noScreenshot.entry(MoreMenuEntry::screenshot);
  EXPECT_FALSE(screenshot.get_sensitive());
  EXPECT_TRUE(screenshot.has_css_class(TalvoPalette::mutedText.foregroundClass()));
  click(screenshot);
  EXPECT_TRUE(full.empty());
}

// The limits are 50 and 300 and belong to the range: at 50 only minus is off, at 51 both work
// again, and the same holds for 299 and 300 with plus.
TEST(MoreMenu, TextSizeButtonsStopAtTheScaleLimits) {
  struct Case {
    int scale;
    bool minusEnabled, plusEnabled;
    const char* shown;
  };
  const Case cases[] = {{50, false, true, "50%"},
                        {51, true, true, "51%"},
                        {299, true, true, "299%"},
                        {300, true, false, "300%"}};
  Log log;
  TalvoMoreMenuView menu(someValues(), loggingActions(log));
  // The same menu is updated each time, so a button disabled at one scale must also come back at
  // the next.
  for (const auto& c : cases) {
    auto values = someValues();
    values.fontScale = c.scale;
    menu.update(values);
    EXPECT_EQ(menu.entry(MoreMenuEntry::decreaseFont)->get_sensitive(), c.minusEnabled) << c.scale;
    EXPECT_EQ(menu.entry(MoreMenuEntry::increaseFont)->get_sensitive(), c.plusEnabled) << c.scale;
    EXPECT_EQ(namedWidget<Gtk::Label>(menu, "moreMenu.fontScale").get_text().raw(), c.shown);
  }
  // The table's last case left the menu at 300, so the plus button's click must log nothing while
  // minus still answers.
  log.clear();
  click(*menu.entry(MoreMenuEntry::increaseFont)); // at 300
  click(*menu.entry(MoreMenuEntry::decreaseFont));
  EXPECT_EQ(log, Log{"decreaseFont"});
}

TEST(MoreMenu, RowsShowTheValuesTheyAreGiven) {
  Log log;
  auto values = someValues();
  values.userAgentMode = UserAgentMode::phone;
  values.accelerationPercent = 100;
  values.isUserScriptsEnabled = false;
  values.isAdBlockEnabled = true;
  TalvoMoreMenuView menu(values, loggingActions(log));
  EXPECT_EQ(menu.stateText(MoreMenuEntry::identity), "Phone");
  EXPECT_EQ(menu.stateText(MoreMenuEntry::scripts), "Off");
  EXPECT_EQ(menu.stateText(MoreMenuEntry::adBlock), "On");
  // The percentage is shown as a factor with two decimals: 100 becomes 1.00.
  EXPECT_EQ(menu.stateText(MoreMenuEntry::acceleration), "1.00x");
  EXPECT_EQ(menu.stateText(MoreMenuEntry::language), "English");
  // A row that has no state to show answers with an empty string.
  EXPECT_EQ(menu.stateText(MoreMenuEntry::defaultBrowser), "");

  values.accelerationPercent = 1234;
  // Updating a live menu takes the Flash row away, so entry returns null for it, while the other
  // entries go on working.
  values.isFlashNativeAvailable = false;
  menu.update(values);
  EXPECT_EQ(menu.stateText(MoreMenuEntry::acceleration), "12.35x");
  EXPECT_EQ(menu.entry(MoreMenuEntry::flashNative), nullptr);
  EXPECT_TRUE(menu.entry(MoreMenuEntry::night)->get_sensitive());
}

// The night entry shows its switch as the window's action holds it, and runs that action.
TEST(MoreMenu, TheNightEntryShowsItsSwitchsState) {
  Log log;
  const auto actions = standIn({{C::dismiss, [&log] { log.push_back("dismiss"); }}});
  const auto name = browserWindowCommands.name(BrowserWindowCommand::toggleNightMode);
  // Added as a switch that holds a state, not as a plain closure, because the entry's look is read
  // from the action. It starts at false.
  testsupport::addStandInSwitch(actions.commands.window, name, false, [&log] { log.push_back("toggleNightMode"); });
  TalvoMoreMenuView menu(someValues(), actions);
  Gtk::Button* night = menu.entry(MoreMenuEntry::night);
  ASSERT_NE(night, nullptr);
  // GTK returns null when the accessible state matches and otherwise a newly allocated
  // description, which the caller must free. g_free accepts null, so both outcomes take the same
  // path.
  const auto looksOn = [night](bool on) {
    char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(night->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, on);
    g_free(mismatch);
    return mismatch == nullptr;
  };
  EXPECT_TRUE(looksOn(false));
  // The menu is then updated with the same values as before, so the new look can only come from
  // the action's state.
  testsupport::setStandInToggled(actions.commands.window, name, true);
  menu.update(someValues());
  EXPECT_TRUE(looksOn(true));
  click(*night);
  EXPECT_EQ(log, (Log{"dismiss", "toggleNightMode"}));
}

// Colours are compared by address, so the view must hand out the palette's own objects and not
// equal copies.
TEST(MoreMenu, StateTextsAndChevronsTakeAccentOrMuted) {
  const PaletteColor* accent = &TalvoPalette::accent;
  const PaletteColor* muted = &TalvoPalette::mutedText;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(TalvoMoreMenuValues&);
    MoreMenuEntry entry;
    const PaletteColor* text;
    const PaletteColor* chevron;
  };
  // Text and chevron are listed apart because they can differ: with scripts off or at normal speed
  // only the text is muted, while ad blocking or Flash being off mutes the chevron as well. Any
  // speed other than 100, slower or faster, gives accent text.
  const Case cases[] = {
      {"normal speed", [](TalvoMoreMenuValues& v) { v.accelerationPercent = 100; }, MoreMenuEntry::acceleration, muted,
       accent},
      {"slower", [](TalvoMoreMenuValues& v) { v.accelerationPercent = 95; }, MoreMenuEntry::acceleration, accent,
       accent},
      {"faster", [](TalvoMoreMenuValues& v) { v.accelerationPercent = 105; }, MoreMenuEntry::acceleration, accent,
       accent},
      {"scripts off", [](TalvoMoreMenuValues& v) { v.isUserScriptsEnabled = false; }, MoreMenuEntry::scripts, muted,
       accent},
      {"scripts on", [](TalvoMoreMenuValues& v) { v.isUserScriptsEnabled = true; }, MoreMenuEntry::scripts, accent,
       accent},
      {"ad blocking off", [](TalvoMoreMenuValues& v) { v.isAdBlockEnabled = false; }, MoreMenuEntry::adBlock, muted,
       muted},
      {"ad blocking on", [](TalvoMoreMenuValues& v) { v.isAdBlockEnabled = true; }, MoreMenuEntry::adBlock, accent,
       accent},
      {"flash off", [](TalvoMoreMenuValues& v) { v.isFlashNativeEnabled = false; }, MoreMenuEntry::flashNative, muted,
       muted},
      {"language", [](TalvoMoreMenuValues&) {}, MoreMenuEntry::language, accent, accent},
  };
  Log log;
  TalvoMoreMenuView menu(someValues(), loggingActions(log));
  for (const auto& c : cases) {
    // Starts again from fresh values, so one case's change does not carry over into the next.
    auto values = someValues();
    c.change(values);
    menu.update(values);
    EXPECT_EQ(menu.stateColor(c.entry), c.text) << c.what;
    EXPECT_EQ(menu.trailingColor(c.entry), c.chevron) << c.what;
  }
}

TEST(MoreMenu, PanelHeightFollowsTheAreaAndTheFlashRow) {
  struct Case {
    int height, inset;
    bool flash;
    int expected;
  };
  // The height is the area less 30 and less the inset, at least 260 and at most 738 with the Flash
  // row or 690 without it. So 291 gives 261, 290 and below stay at 260, and 600 with an inset of
  // 40 gives 530.
  const Case cases[] = {{200, 0, true, 260},  {289, 0, true, 260}, {290, 0, true, 260}, {291, 0, true, 261},
                        {600, 0, false, 570}, {600, 40, true, 530}, {2000, 0, true, 738}, {2000, 0, false, 690}};
  for (const auto& c : cases) {
    EXPECT_EQ(moreMenuPanelHeight(c.height, c.inset, c.flash), c.expected) << c.height << " " << c.inset;
  }
  // The width is the area less 28, at most 640 and not below zero: 500 gives 472, while 10 would
  // give -18 and so becomes 0.
  EXPECT_EQ(moreMenuPanelWidth(3000), 640);
  EXPECT_EQ(moreMenuPanelWidth(500), 472);
  EXPECT_EQ(moreMenuPanelWidth(10), 0);
  // 1000 × 1000 with Flash: the panel spans x 180…820, y 131…869.
  EXPECT_TRUE(isOnMoreMenuBackdrop(1000, 1000, true, 179, 500));
  // The panel is centred: (1000 - 640) / 2 = 180 and (1000 - 738) / 2 = 131. Its left and top
  // edges count as panel, but its bottom edge, 131 + 738 = 869, already counts as backdrop.
  EXPECT_FALSE(isOnMoreMenuBackdrop(1000, 1000, true, 180, 500));
  EXPECT_FALSE(isOnMoreMenuBackdrop(1000, 1000, true, 500, 131));
  EXPECT_TRUE(isOnMoreMenuBackdrop(1000, 1000, true, 500, 130));
  EXPECT_TRUE(isOnMoreMenuBackdrop(1000, 1000, true, 500, 869));
}

TEST(MoreMenu, APressOnTheBackdropDismissesAndOneOnThePanelDoesNot) {
  Log log;
  TalvoMoreMenuView menu(someValues(), loggingActions(log));
  Gtk::Window window;
  // The presses below are in the layer's coordinates, which match the panel's place only once the
  // layer really is 1000 by 1000.
  ASSERT_TRUE(showInWindow(window, menu, menu.layer(), 1000, 1000));
  pressAt(menu.layer(), 500, 500);
  // Just inside the panel's top left corner at 180, 131. The press at x 100 further down is left
  // of that corner and so lands on the backdrop.
  pressAt(menu.layer(), 185, 140);
  EXPECT_TRUE(log.empty());
  pressAt(menu.layer(), 100, 500);
  EXPECT_EQ(log, Log{"dismiss"});
  // Takes the menu out of the window while both still exist.
  window.unset_child();
}

TEST(MoreMenu, ABackdropDismissalQueuedBeforeTheMenuWentDoesNotRun) {
  Log log;
  auto menu = std::make_unique<TalvoMoreMenuView>(someValues(), loggingActions(log));
  Gtk::Window window;
  ASSERT_TRUE(showInWindow(window, *menu, menu->layer(), 1000, 1000));
  // The press queues the dismissal; the menu goes before the main loop runs it.
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(menu->layer().gobj()));
  // Emitting the signal by hand runs its handlers at once without turning the main loop, so the
  // dismissal is still waiting when the menu is destroyed. The point 100, 500 is on the backdrop.
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) g_signal_emit_by_name(object, "pressed", 1, 100.0, 500.0);
    // The list model hands out a new reference with each item, and the list itself is owned by the
    // caller too, so both are released.
    g_object_unref(object);
  }
  g_object_unref(controllers);
  window.unset_child();
  menu.reset();
  // Gives anything still queued time to run. A dismissal that outlived the menu would show up in
  // the log.
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(log.empty());
}

// The dismiss closure destroys the view in the middle of its own button's click. The second action
// must still run afterwards, so the click handler may not depend on the view once dismiss has been
// called.
TEST(MoreMenu, AClosureMayDropTheMenuWhileDismissing) {
  Log log;
  // Declared before the actions because their closure refers to it. It is filled only after they
  // exist, since the view is built from them.
  std::unique_ptr<TalvoMoreMenuView> menu;
  const auto actions = standIn({{C::dismiss,
                                 [&] {
                                   log.push_back("dismiss");
                                   menu.reset();
                                 }}},
                               nullptr, {{BrowserWindowCommand::showBookmarks, [&] { log.push_back("showLibrary"); }}});
  menu = std::make_unique<TalvoMoreMenuView>(someValues(), actions);
  click(*menu->entry(MoreMenuEntry::bookmarks));
  EXPECT_EQ(menu, nullptr);
  // "showLibrary" comes after the view is gone, which proves that the entry's action survives it.
  EXPECT_EQ(log, (Log{"dismiss", "showLibrary"}));
}

} // namespace
