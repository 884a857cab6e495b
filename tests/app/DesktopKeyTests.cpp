// The desktop keys and the menu bar of a real application window: keys go
// through the window's own shortcut controllers, the way a key press does.
#include <gtest/gtest.h>

#include <atomic>

#include "app/scene/TalvoBrowserApp.h"
#include "app/scene/TalvoBrowserWindow.h"
#include "chrome/toolbar/DesktopAddressTextField.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/ClipboardText.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/SettingsReset.h"
#include "support/TempTalvoHome.h"
#include "web/WebPageView.h"
#include "window/BrowserRootView.h"

namespace {

using testsupport::LoopbackResponse;

// The application's shortcuts join several keys of one action in alternatives.
bool triggerMatches(GtkShortcutTrigger* trigger, GtkShortcutTrigger* wanted) {
  // An alternative trigger holds exactly two others, so an action with three keys nests one
  // alternative inside another. The recursion goes down both sides until it reaches plain
  // triggers.
  if (GTK_IS_ALTERNATIVE_TRIGGER(trigger)) {
    auto* alternative = GTK_ALTERNATIVE_TRIGGER(trigger);
    return triggerMatches(gtk_alternative_trigger_get_first(alternative), wanted) ||
           triggerMatches(gtk_alternative_trigger_get_second(alternative), wanted);
  }
  // Equality covers the key and its modifiers together: "<Control>Tab" does not match
  // "<Control><Shift>Tab".
  return gtk_shortcut_trigger_equal(trigger, wanted);
}

// Runs what the window's shortcut controllers bind to the accelerator; false
// when nothing is bound to it.
bool press(Gtk::Window& window, const std::string& accelerator) {
  GtkShortcutTrigger* wanted = gtk_shortcut_trigger_parse_string(accelerator.c_str());
  // An accelerator GTK cannot parse gives null, which the caller sees as the same false as a key
  // with no binding.
  if (!wanted) return false;
  bool found = false;
  // The returned list model belongs to the caller, as does the parsed trigger, so both are
  // released after the loops.
  GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window.gobj()));
  // The search ends at the first shortcut that runs. One that matches but does not activate leaves
  // found false, and the later shortcuts and controllers are still tried.
  for (guint i = 0; !found && i < g_list_model_get_n_items(controllers); ++i) {
    // Getting an item hands over a new reference, so each one is released at the end of its pass,
    // also when the controller is not one for shortcuts.
    auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
      // A shortcut controller is itself a list model of its shortcuts, so it needs no separate
      // lookup.
      auto* shortcuts = G_LIST_MODEL(controller);
      for (guint j = 0; !found && j < g_list_model_get_n_items(shortcuts); ++j) {
        auto* shortcut = GTK_SHORTCUT(g_list_model_get_item(shortcuts, j));
        // The result is the activation's own answer and not just the match, so true means that the
        // action ran. Tests that expect an action not to run therefore check its effect.
        if (triggerMatches(gtk_shortcut_get_trigger(shortcut), wanted))
          found = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut), GTK_SHORTCUT_ACTION_EXCLUSIVE,
                                               GTK_WIDGET(window.gobj()), gtk_shortcut_get_arguments(shortcut));
        g_object_unref(shortcut);
      }
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  g_object_unref(wanted);
  return found;
}

using testsupport::clipboardText;

// The texts of the menu bar GTK draws in the window.
std::vector<std::string> menuBarTitles(Gtk::Widget& widget) {
  std::vector<std::string> titles;
  // A std::function is needed because the lambda calls itself. The flag inBar is passed by value,
  // so it holds for what lies below a menu bar and not for the bar's siblings.
  std::function<void(GtkWidget*, bool)> walk = [&](GtkWidget* node, bool inBar) {
    inBar = inBar || GTK_IS_POPOVER_MENU_BAR(node);
    if (inBar && GTK_IS_LABEL(node)) titles.emplace_back(gtk_label_get_text(GTK_LABEL(node)));
    // Popovers are skipped because the items of a menu are labels too; without this they would be
    // listed among the titles.
    for (GtkWidget* child = gtk_widget_get_first_child(node); child; child = gtk_widget_get_next_sibling(child))
      if (!GTK_IS_POPOVER(child)) walk(child, inBar);
  };
  walk(widget.gobj(), false);
  return titles;
}

// The menu bar is named for screen readers with this text (its label in the app language).
bool menuBarNamed(Gtk::Window& window, const std::string& name) {
  // Only direct children of the window are looked at, and the first menu bar found decides the
  // answer. A window with no bar gives false.
  for (auto* child = window.get_first_child(); child; child = child->get_next_sibling()) {
    if (!GTK_IS_POPOVER_MENU_BAR(child->gobj())) continue;
    // GTK returns null when the property has the expected value, otherwise a newly allocated text
    // with the value it found. The text must be freed, so the answer is taken from the pointer
    // first.
    char* mismatch =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(child->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str());
    const bool named = mismatch == nullptr;
    g_free(mismatch);
    return named;
  }
  return false;
}

// Whole texts are compared, so "File" is not found in a list that holds only "_File" or "文件(F)".
bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Gives each test a running application with one window whose scene is restored, and a local
// server with two pages. The pointers window and root are borrowed from the application and are of
// use only until TearDown closes the window.
class DesktopKeyTest : public ::testing::Test {
protected:
  void SetUp() override {
    runtime::UserDefaults::resetStandard();
    // The tests compare English titles such as "File", so the locale is fixed before the
    // application is created. LANGUAGE would take precedence over LC_ALL in the lookup of
    // translations, so it is emptied as well.
    g_setenv("LANGUAGE", "", TRUE);
    g_setenv("LC_ALL", "en_US.UTF-8", TRUE);
    server.handle("/one", LoopbackResponse::html("<title>One</title><p id=text>first page words</p>"));
    // The page counts its own loads, because a reload leaves the URL unchanged and could not be
    // seen from the address.
    server.handle("/two", [this](const testsupport::LoopbackRequest&) {
      ++secondPageLoads;
      return LoopbackResponse::html("<title>Two</title>");
    });
    // The bus keeps an application's name until the process ends: one name per test.
    static int started = 0;
    // The counter is static and so outlives each fixture object: the names end in DesktopKeys1,
    // DesktopKeys2 and so on.
    app = TalvoBrowserApp::create("org.talvobrowser.TalvoBrowser.DesktopKeys" + std::to_string(++started));
    // An application must be registered before it can be activated; registering also runs its
    // startup step.
    ASSERT_TRUE(app->register_application());
    app->activate();
    ASSERT_EQ(app->browserWindows().size(), 1u);
    window = app->browserWindows()[0];
    root = window->sceneView().rootView();
    ASSERT_NE(root, nullptr);
    // Tests begin only once the restored scene is in place, so that restoring cannot come between
    // their own loads and key presses.
    TALVO_WAIT_UNTIL(root->sceneSnapshots().hasRestoredScene());
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when an assertion in SetUp failed, so the application may not
    // have been created.
    if (app) {
      for (auto* open : app->browserWindows()) open->close();
      // Closing takes effect through the main loop, so it is run until the application lists no
      // windows; only then are the settings reset.
      testsupport::spinUntil([&] { return app->get_windows().empty(); });
    }
    g_unsetenv("LC_ALL");
    testsupport::resetSettingsOnceClosedWindowsAreGone();
  }

  // Goes the way of a typed address and only starts the load. A caller that needs the page itself
  // waits for shows() with the same path.
  void load(const std::string& path) {
    root->address().setAddressText(server.url(path));
    root->address().submitAddress();
  }
  // The selected page is dereferenced without a check, so a tab with a page must be selected when
  // this is called.
  nembra::WebPageModel& page() { return *root->workspace().tabs().selectedPage(); }
  // The URL alone is not enough, since it can already be the new one while the page is still
  // loading. A page that has no URL yet gives false.
  bool shows(const std::string& path) {
    auto& shown = page();
    return shown.currentURL() && shown.currentURL()->string() == server.url(path) && !shown.isLoading();
  }

  // Members are built in this order and destroyed in reverse, so the temporary home exists before
  // the application and is removed after it is released.
  testsupport::TempTalvoHome home;
  testsupport::LoopbackServer server;
  // Atomic because the server's handler adds to it while the test reads it.
  std::atomic<int> secondPageLoads{0};
  Glib::RefPtr<TalvoBrowserApp> app;
  TalvoBrowserWindow* window = nullptr;
  BrowserRootView* root = nullptr;
};

TEST_F(DesktopKeyTest, HistoryAndReloadKeys) {
  load("/one");
  TALVO_WAIT_UNTIL(shows("/one"));
  load("/two");
  // The back key needs a history entry to go to, so the wait covers canGoBack as well as the
  // loaded page.
  TALVO_WAIT_UNTIL(shows("/two") && page().canGoBack());
  ASSERT_TRUE(press(*window, "<Alt>Left"));
  TALVO_WAIT_UNTIL(shows("/one") && page().canGoForward());
  ASSERT_TRUE(press(*window, "<Alt>Right"));
  TALVO_WAIT_UNTIL(shows("/two"));
  for (const std::string key : {"F5", "<Control>r"}) {
    // The count is taken afresh before each key, so the test does not depend on how often the
    // earlier history steps fetched the page.
    const int before = secondPageLoads;
    ASSERT_TRUE(press(*window, key)) << key;
    TALVO_WAIT_UNTIL(secondPageLoads > before && shows("/two"));
  }
}

// The keys the desktop's browsers share, beside the first release's ones.
TEST_F(DesktopKeyTest, TheDesktopsUsualKeysReachTheirCommands) {
  load("/one");
  TALVO_WAIT_UNTIL(shows("/one"));
  auto& workspace = root->workspace();
  // Clearing the presentation after each key makes the next one open the library by itself;
  // otherwise Ctrl+Y would pass on what Ctrl+H had left open.
  auto closeLibrary = [&] { root->setCollectionPresentation(std::nullopt); };
  // Tests that something is presented before comparing its kind, so a closed library gives false.
  auto showsLibrary = [&](BrowserCollectionPresentation::Kind kind) {
    const auto& shown = root->presentation().collectionPresentation;
    return shown && shown->kind == kind;
  };

  ASSERT_TRUE(press(*window, "<Control>d"));
  // Must hold before the next line reads the first bookmark; a failed ASSERT leaves the test here.
  ASSERT_EQ(workspace.library().bookmarks().size(), 1u);
  EXPECT_EQ(workspace.library().bookmarks()[0].url.string(), server.url("/one"));

  using Kind = BrowserCollectionPresentation::Kind;
  for (const auto& [key, kind] : std::vector<std::pair<std::string, Kind>>{{"<Control>h", Kind::history},
                                                                           {"<Control>y", Kind::history},
                                                                           {"<Control>j", Kind::downloads},
                                                                           {"<Control><Alt>j", Kind::downloads}}) {
    ASSERT_TRUE(press(*window, key)) << key;
    EXPECT_TRUE(showsLibrary(kind)) << key;
    closeLibrary();
  }

  for (const std::string key : {"F6", "<Control>l"}) {
    ASSERT_TRUE(press(*window, key)) << key;
    EXPECT_TRUE(root->presentation().isShowingAddressInput) << key;
    // Closed again so that the second key has to open the address input itself.
    root->address().dismissAddressInput();
  }

  for (const std::string key : {"<Control><Shift>n", "<Control><Shift>p"}) {
    // Counted before each key, as the private tab from the first round stays open during the
    // second.
    const auto before = workspace.tabs().session().tabs().size();
    ASSERT_TRUE(press(*window, key)) << key;
    ASSERT_EQ(workspace.tabs().session().tabs().size(), before + 1) << key;
    // Looking at the selected tab shows that the private tab was not only added but also selected.
    EXPECT_TRUE(workspace.tabs().selectedTab()->isPrivate()) << key;
    root->address().dismissAddressInput();
  }

  // A private tab is selected at this point. The first tab, which holds "/one", is chosen again so
  // that the home key has a page to leave.
  root->tabs().selectTab(workspace.tabs().session().tabs()[0].id);
  TALVO_WAIT_UNTIL(shows("/one"));
  ASSERT_TRUE(press(*window, "<Alt>Home"));
  EXPECT_FALSE(workspace.tabs().selectedTab()->url.has_value()) << "the default home page is the native one";
}

// Menu titles open with Alt and a letter; items show the desktop's usual key first.
TEST_F(DesktopKeyTest, MenusCarryMnemonicsAndShowTheUsualKeys) {
  window->present();
  TALVO_WAIT_UNTIL(contains(menuBarTitles(*window), "File"));
  auto bar = app->get_menubar();
  std::vector<std::string> labels;
  for (int i = 0; i < bar->get_n_items(); ++i) {
    gchar* label = nullptr;
    // The "s" format gives a copy that the caller frees. An item without a label leaves the
    // pointer null, which g_free accepts.
    if (g_menu_model_get_item_attribute(bar->gobj(), i, G_MENU_ATTRIBUTE_LABEL, "s", &label))
      labels.emplace_back(label);
    g_free(label);
  }
  // These labels come from the menu model, where the underscore marks the mnemonic letter. The
  // drawn labels read by menuBarTitles have it stripped, hence "File" there and "_File" here.
  for (const std::string expected : {"_File", "_Edit", "_View", "_Library"})
    EXPECT_TRUE(contains(labels, expected)) << expected;
  // The keys are compared as text in the spelling GTK gives back, which puts Shift before Control
  // whatever the order in which they were set.
  for (const auto& [action, key] :
       std::vector<std::pair<std::string, std::string>>{{"app.desktop-history", "<Control>h"},
                                                        {"app.desktop-downloads", "<Control>j"},
                                                        {"app.desktop-tool-bookmark", "<Control>d"},
                                                        {"app.desktop-new-private-tab", "<Shift><Control>n"},
                                                        {"app.desktop-home", "<Alt>Home"},
                                                        {"app.desktop-fullscreen", "F11"}}) {
    const auto keys = app->get_accels_for_action(action);
    // Stops here when an action has no keys, since front() on an empty list is undefined.
    ASSERT_FALSE(keys.empty()) << action;
    EXPECT_EQ(keys.front().raw(), key) << action;
  }
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  TALVO_WAIT_UNTIL(contains(menuBarTitles(*window), "文件(F)"));
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "");
}

TEST_F(DesktopKeyTest, TabKeysSelectTheNeighbourAndTheTitleFollows) {
  load("/one");
  const auto first = root->workspace().tabs().selectedTab()->id;
  // Opening a URL this way also selects the new tab, which is why its id can be read from the
  // selection straight after.
  root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/two")).value());
  const auto second = root->workspace().tabs().selectedTab()->id;
  TALVO_WAIT_UNTIL(window->get_title() == "Two \u2014 TalvoBrowser");

  // The second tab is selected at the start, so each step moves on from the result of the one
  // before. Shift with Tab often arrives as the key ISO_Left_Tab, so both spellings must lead to
  // the previous tab.
  const std::vector<std::pair<std::string, foundation::UUID>> steps{
      {"<Control>Tab", first},          // wraps round after the last
      {"<Control>Tab", second},
      {"<Control><Shift>ISO_Left_Tab", first},
      {"<Control><Shift>Tab", second},  // wraps round before the first
      {"<Control>Page_Down", first},
      {"<Control>Page_Up", second},
  };
  for (const auto& [key, expected] : steps) {
    ASSERT_TRUE(press(*window, key)) << key;
    EXPECT_EQ(root->workspace().tabs().session().selectedTabID(), expected) << key;
    // The address has to follow the selection at once: nothing here lets the main loop run between
    // the key and the check.
    EXPECT_EQ(root->address().addressText(), root->workspace().tabs().selectedTab()->url->string()) << key;
  }
  TALVO_WAIT_UNTIL(window->get_title() == "Two \u2014 TalvoBrowser");
  ASSERT_TRUE(press(*window, "<Control>Tab"));
  TALVO_WAIT_UNTIL(window->get_title() == "One \u2014 TalvoBrowser");
  EXPECT_EQ(root->pageArea().shownURL(), server.url("/one"));

  // The title is in the app language.
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  // Checked without a wait, so the title must change while the setting is being stored; the menu
  // bar's titles, in contrast, are waited for. The raw bytes are compared because Glib::ustring
  // compares by the locale's collation.
  EXPECT_EQ(window->get_title().raw(), "One \u2014 " + AppLanguage::localized("app.name"));
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "");
}

// Alt or Ctrl with a digit picks the tab at that place; 9 is the last tab however
// many there are, and a place with no tab leaves the selection alone.
TEST_F(DesktopKeyTest, DigitKeysSelectTheTabAtThatPlaceAndNineTheLast) {
  load("/one");
  const auto first = root->workspace().tabs().selectedTab()->id;
  root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/two")).value());
  const auto second = root->workspace().tabs().selectedTab()->id;
  // The query makes this URL differ from the second tab's, so the address check can tell the two
  // tabs apart.
  root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/two?third")).value());
  const auto third = root->workspace().tabs().selectedTab()->id;

  // With three tabs, places 5, 8 and 3 show the rule: Alt+5 after Ctrl+1 stays on the first tab,
  // Ctrl+8 after Ctrl+9 stays on the third, and Ctrl+3 selects the third.
  const std::vector<std::pair<std::string, foundation::UUID>> steps{
      {"<Alt>1", first},     {"<Alt>2", second},    {"<Alt>9", third},      {"<Control>1", first}, {"<Alt>5", first},
      {"<Control>9", third}, {"<Control>8", third}, {"<Control>2", second}, {"<Control>3", third},
  };
  for (const auto& [key, expected] : steps) {
    // The result is not asserted, because a digit with no tab behind it may or may not count as
    // run. The selection is what matters.
    press(*window, key);
    EXPECT_EQ(root->workspace().tabs().session().selectedTabID(), expected) << key;
    EXPECT_EQ(root->address().addressText(), root->workspace().tabs().selectedTab()->url->string()) << key;
  }
}

// The window holds the root view's own actions: a key runs the very action the
// toolbar and the menu run, and a disabled one takes its keys with it.
TEST_F(DesktopKeyTest, KeysRunTheRootViewsOwnActions) {
  load("/one");
  root->tabs().openURLInNewTab(foundation::URL::parse(server.url("/two")).value());
  const auto second = root->workspace().tabs().selectedTab()->id;
  const auto group = root->commands().windowGroup();
  for (const auto& info : browserWindowCommands) {
    const std::string name(info.name);
    ASSERT_TRUE(window->lookup_action(name)) << name;
    // Compares the pointers, so a second action of the same name and behaviour would not pass:
    // enabling and disabling must act on one shared object.
    EXPECT_EQ(G_ACTION(window->lookup_action(name)->gobj()),
              g_action_map_lookup_action(G_ACTION_MAP(group.get()), name.c_str()))
        << name;
  }

  root->commands().setEnabled(BrowserWindowCommand::nextTab, false);
  // With two tabs the key would move to the first one, so an unchanged selection shows that the
  // disabled action did not run.
  press(*window, "<Control>Tab");
  EXPECT_EQ(root->workspace().tabs().session().selectedTabID(), second);
  root->commands().setEnabled(BrowserWindowCommand::nextTab, true);
  ASSERT_TRUE(press(*window, "<Control>Tab"));
  EXPECT_NE(root->workspace().tabs().session().selectedTabID(), second);

  // The "tab" actions are a group of the window: a key finds them there too.
  auto& site = root->workspace().siteSettings();
  const int scale = site.font().scale;
  // The same check for an action reached through the group: the scale must stay at its earlier
  // value while disabled and grow once enabled.
  root->commands().setEnabled(SelectedTabCommand::textLarger, false);
  press(*window, "<Control>plus");
  EXPECT_EQ(site.font().scale, scale);
  root->commands().setEnabled(SelectedTabCommand::textLarger, true);
  ASSERT_TRUE(press(*window, "<Control>plus"));
  EXPECT_GT(site.font().scale, scale);
}

TEST_F(DesktopKeyTest, TextSizeKeysStepLikeTheMoreMenuWithinItsLimits) {
  load("/one");
  auto& workspace = root->workspace();
  // The expected values below are absolute, in steps of 10 from 100, so the starting scale has to
  // be certain.
  ASSERT_EQ(workspace.siteSettings().font().scale, 100);
  // Plus is Shift with the equals key on many keyboards, so the bare equals key must enlarge too,
  // and the keypad has key names of its own.
  const std::vector<std::pair<std::string, int>> steps{
      {"<Control>plus", 110},  {"<Control>equal", 120},       {"<Control>KP_Add", 130},
      {"<Control>minus", 120}, {"<Control>KP_Subtract", 110}, {"<Control>0", 100},
  };
  for (const auto& [key, expected] : steps) {
    ASSERT_TRUE(press(*window, key)) << key;
    EXPECT_EQ(workspace.siteSettings().font().scale, expected) << key;
  }
  // Twenty presses lead from 100 to 300 and the other ten must change nothing. On the way down 25
  // presses reach 50 and five are left over. The results are ignored because a press at the limit
  // need not run.
  for (int i = 0; i < 30; ++i) press(*window, "<Control>plus");
  EXPECT_EQ(workspace.siteSettings().font().scale, 300);
  for (int i = 0; i < 30; ++i) press(*window, "<Control>minus");
  EXPECT_EQ(workspace.siteSettings().font().scale, 50);
  ASSERT_TRUE(press(*window, "<Control>KP_0"));
  EXPECT_EQ(workspace.siteSettings().font().scale, 100);
}

TEST_F(DesktopKeyTest, EditItemsActOnTheFocusedFieldOrThePage) {
  load("/one");
  TALVO_WAIT_UNTIL(shows("/one") && root->pageArea().shownPageView());
  auto& field = root->desktopToolbar().addressField();
  root->address().beginAddressInput();
  ASSERT_TRUE(field.grab_focus());
  field.set_text("typed words");
  // Activated by name from the window, as the menu does; the focused field is what decides where
  // the command acts.
  ASSERT_TRUE(window->activate_action("win.edit-select-all"));
  ASSERT_TRUE(window->activate_action("win.edit-copy"));
  EXPECT_EQ(clipboardText(*window), "typed words");
  // Reading the clipboard spins the main loop, where the page's late answers may redraw the field.
  ASSERT_TRUE(window->activate_action("win.edit-select-all"));
  ASSERT_TRUE(window->activate_action("win.edit-cut"));
  // Cutting empties the field at once, while pasting reads the clipboard asynchronously and so has
  // to be waited for below.
  EXPECT_EQ(std::string(field.get_text()), "");
  ASSERT_TRUE(window->activate_action("win.edit-paste"));
  TALVO_WAIT_UNTIL(std::string(field.get_text()) == "typed words");
  root->address().dismissAddressInput();

  // With the keys on the page, or on nothing that edits, the page's text is selected and copied.
  gtk_root_set_focus(GTK_ROOT(window->gobj()), nullptr);
  ASSERT_TRUE(window->activate_action("win.edit-select-all"));
  ASSERT_TRUE(window->activate_action("win.edit-copy"));
  // The page answers later than the action returns, so the clipboard is read again until the words
  // arrive. Searching within the text allows for other page content in the selection.
  TALVO_WAIT_UNTIL(clipboardText(*window).find("first page words") != std::string::npos);
}

TEST_F(DesktopKeyTest, TheMenuBarIsRedrawnInTheNewLanguage) {
  window->present();
  TALVO_WAIT_UNTIL(contains(menuBarTitles(*window), "File"));
  EXPECT_TRUE(contains(menuBarTitles(*window), "Edit"));
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  TALVO_WAIT_UNTIL(contains(menuBarTitles(*window), "文件(F)"));
  EXPECT_TRUE(contains(menuBarTitles(*window), "编辑(E)"));
  // Needs no wait of its own, since the Chinese title has already been seen: the old titles must
  // be gone and not stand beside the new ones.
  EXPECT_FALSE(contains(menuBarTitles(*window), "File"));
  // Screen readers hear the bar's name in the app language, not GTK's type name.
  EXPECT_TRUE(menuBarNamed(*window, "菜单栏"));
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "");
  TALVO_WAIT_UNTIL(contains(menuBarTitles(*window), "File"));
  EXPECT_TRUE(menuBarNamed(*window, "Menu bar"));
  // Shown again after full screen, GTK's new bar is named too.
  window->set_show_menubar(false);
  // Hidden and shown with no turn of the main loop before the check, so the new bar must get its
  // name at once.
  window->set_show_menubar(true);
  EXPECT_TRUE(menuBarNamed(*window, "Menu bar"));
}

} // namespace
