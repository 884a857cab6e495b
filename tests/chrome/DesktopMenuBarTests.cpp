/*
 * Drives the menu bar's action group and reads the menu models built from the published command
 * context. The helpers at the top turn a menu model into plain strings and find a top-level menu
 * by its localized title; they have external linkage where other menu tests share them. A test
 * publishes a context, then activates actions by name and looks at the recorded calls, the enabled
 * flags or a freshly built model. Models are snapshots of the context at build time, so a test
 * builds a new one after publishing, except where it checks the refresh of an installed bar.
 */
#include "MenuBarFixture.h"

namespace pagetest {

// Gives an empty string when the item has no string label, as a section without a heading does.
// The "s" format hands back a newly allocated copy, so it is freed once the std::string holds the
// text.
static std::string label(const Glib::RefPtr<Gio::MenuModel>& menu, int index) {
  gchar* text = nullptr;
  if (!g_menu_model_get_item_attribute(menu->gobj(), index, G_MENU_ATTRIBUTE_LABEL, "s", &text)) return {};
  std::string result(text);
  g_free(text);
  return result;
}

std::vector<std::string> labels(const Glib::RefPtr<Gio::MenuModel>& menu) {
  std::vector<std::string> result;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    // A section is a link to another model and is not drawn as an entry, so its items are added in
    // place and the section itself adds no label. The recursion keeps the drawn order, also for
    // nested sections.
    if (auto section = menu->get_item_link(i, Gio::MenuModel::Link::SECTION)) {
      auto inner = labels(section);
      result.insert(result.end(), inner.begin(), inner.end());
      continue;
    }
    result.push_back(label(menu, i));
  }
  return result;
}

// A menu title as drawn: its mnemonic mark gone ("_File" and "文件(_F)" read "File" and "文件").
static std::string withoutMnemonic(std::string title) {
  // The size check comes first so that the indexes can't wrap around. "文件(_F)" is 10 bytes in
  // UTF-8; the last four are "(_F)", so it is cut to the 6 bytes of "文件".
  if (title.size() >= 4 && title.ends_with(")") && title[title.size() - 4] == '(' && title[title.size() - 3] == '_')
    title.resize(title.size() - 4);
  std::string plain;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // The mark is skipped and the character after it is copied, so "__" becomes one real
    // underscore. An underscore at the very end marks nothing and is kept.
    if (title[i] == '_' && i + 1 < title.size()) ++i;
    plain += title[i];
  }
  return plain;
}

// Returns an empty pointer when no title matches, which tests use to show that a menu is absent.
// Passing such a result to labels would dereference null.
Glib::RefPtr<Gio::MenuModel> submenuTitled(const Glib::RefPtr<Gio::Menu>& bar, const std::string& titleKey) {
  for (int i = 0; i < bar->get_n_items(); ++i) {
    // The expected text is looked up in the current language, so the search does not depend on the
    // language the tests run in.
    if (withoutMnemonic(label(bar, i)) == AppLanguage::localized(titleKey)) {
      return bar->get_item_link(i, Gio::MenuModel::Link::SUBMENU);
    }
  }
  return {};
}

} // namespace pagetest

namespace {

using namespace pagetest;

TEST_F(MenuBarTest, WithoutKeyWindowOnlyNewWindowWorks) {
  EXPECT_TRUE(enabled("desktop-new-window"));
  EXPECT_FALSE(enabled("desktop-new-tab"));
  EXPECT_FALSE(enabled("desktop-find"));
  // Activating a disabled action does nothing, so of these two activations just the second one
  // leaves a trace, in windowsOpened.
  group->activate_action("desktop-new-tab");
  group->activate_action("desktop-new-window");
  EXPECT_EQ(windowsOpened, 1);
  EXPECT_TRUE(calls.empty());

  const auto bar = DesktopMenuBar("").menuModel();
  EXPECT_EQ(labels(submenuTitled(bar, "desktop.menu.view")),
            (std::vector<std::string>{AppLanguage::localized("toolbar.action.findPage"),
                                      AppLanguage::localized("toolbar.configuration"),
                                      AppLanguage::localized("toolbar.action.fullscreen"),
                                      AppLanguage::localized("desktop.menu.onScreenController")}));
  // The Page Tools menu itself is still found here, since labels needs a model; it merely has no
  // items without a context.
  EXPECT_TRUE(labels(submenuTitled(bar, "desktop.pageTools")).empty());
}

TEST_F(MenuBarTest, ActionsFollowThePublishedContext) {
  publish(context());
  EXPECT_TRUE(enabled("desktop-new-tab"));
  EXPECT_TRUE(enabled("desktop-close"));
  EXPECT_FALSE(enabled("desktop-reload")) << "no page";
  // These go through the group by name, the way a menu item or shortcut does, and reach the
  // closures of the published context.
  group->activate_action("desktop-new-tab");
  group->activate_action("desktop-close");
  group->activate_action("desktop-new-window"); // window ready but no newWindow closure: nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"newTab", "closeTab"}));
  EXPECT_EQ(windowsOpened, 0) << "with a context New Window goes to the window";

  // A panel is up: the window publishes isEnabled false.
  auto blocked = context();
  // The context still carries its actions, so the flag alone must stop them. The call count below
  // stays at the 2 from the first part.
  blocked.isEnabled = false;
  publish(blocked);
  EXPECT_FALSE(enabled("desktop-new-tab"));
  EXPECT_FALSE(enabled("desktop-new-window"));
  group->activate_action("desktop-new-tab");
  EXPECT_EQ(calls.size(), 2u);

  // An action that republishes while it runs.
  publish(context());
  // The settings closure publishes a context without actions while its own activation is still
  // running. The call must still complete and be recorded, and the item must be off afterwards.
  group->activate_action("desktop-settings");
  EXPECT_EQ(calls.back(), "showSettings");
  EXPECT_FALSE(enabled("desktop-settings")) << "the new context has no actions";
}

TEST_F(MenuBarTest, ReaderRetitlesCloseAndFind) {
  auto withReader = context();
  bool readerClosed = false;
  withReader.readerContext = DesktopReaderCommandContext{true, [&] { readerClosed = true; }, std::nullopt};
  // The counter is compared with its earlier value instead of a fixed number, because publishing
  // may report more than one structure change.
  const int before = structureChanges;
  publish(withReader);
  EXPECT_GT(structureChanges, before) << "the titles changed";
  const auto bar = DesktopMenuBar("").menuModel();
  const auto file = labels(submenuTitled(bar, "menu.file"));
  EXPECT_NE(std::find(file.begin(), file.end(), AppLanguage::localized("common.close")), file.end());
  // The reader gave no find closure, so Find is off and does not fall back to finding in the page.
  EXPECT_FALSE(enabled("desktop-find"));
  // Close keeps its action name and changes its target: the reader's closure runs and no tab call
  // is recorded.
  group->activate_action("desktop-close");
  EXPECT_TRUE(readerClosed);
  EXPECT_TRUE(calls.empty());
}

// The Book menu's items run the book's "book" actions by name, and night mode the window's own switch;
// each item is enabled as its action is, and its check follows the action's state.
TEST_F(MenuBarTest, ATextBookHasItsOwnMenuThatRunsTheBooksActionsByName) {
  auto withReader = context();
  withReader.readerContext = DesktopReaderCommandContext{true, [] {}, std::nullopt};
  publish(withReader);
  // A picture book has no Book menu.
  EXPECT_FALSE(submenuTitled(DesktopMenuBar("").menuModel(), "desktop.menu.book"));
  EXPECT_FALSE(enabled("desktop-book-contents"));

  // Both groups log here under their detailed action names, so one list shows which group each
  // menu item reached and in what order.
  std::vector<std::string> ran;
  const auto book = testsupport::bookCommandStandIn(
      [&ran](BookCommand command) { ran.push_back(bookCommands.detailedName(command)); });
  const auto night = browserWindowCommands.name(BrowserWindowCommand::toggleNightMode);
  // Night mode is added to the window's group as a switch that starts on, while auto paging
  // belongs to the book's group. That is why the two checks below start out different.
  testsupport::addStandInSwitch(withReader.commands, night, true, [&ran] { ran.push_back("win.toggle-night-mode"); });
  withReader.readerContext->book = book;
  const int before = structureChanges;
  publish(withReader);
  EXPECT_GT(structureChanges, before) << "the Book menu came";
  EXPECT_EQ(labels(submenuTitled(DesktopMenuBar("").menuModel(), "desktop.menu.book")),
            (std::vector<std::string>{
                AppLanguage::localized("reader.catalog"), AppLanguage::localized("reader.bookmarks"),
                AppLanguage::localized("reader.pageSettings"), AppLanguage::localized("menu.night"),
                AppLanguage::localized("reader.startAutoPage"), AppLanguage::localized("reader.readAloud")}));
  // The type is checked first because a menu draws a check for an action with boolean state; an
  // action without that state would be a plain item.
  const auto isOn = [this](const char* name) {
    EXPECT_EQ(group->lookup_action(name)->get_state_variant().get_type_string(), "b") << name;
    bool on = false;
    group->get_action_state(name, on);
    return on;
  };
  EXPECT_TRUE(isOn("desktop-book-night-mode"));
  EXPECT_FALSE(isOn("desktop-book-auto-paging"));
  for (const char* name :
       {"desktop-book-contents", "desktop-book-bookmarks", "desktop-book-page-settings", "desktop-book-read-aloud"})
    group->activate_action(name);
  // The two switches are driven by a state request, not by activation. Their closures run after
  // the four plain commands, which gives the order expected below.
  group->change_action_state("desktop-book-night-mode", Glib::Variant<bool>::create(false));
  group->change_action_state("desktop-book-auto-paging", Glib::Variant<bool>::create(true));
  EXPECT_EQ(ran, (std::vector<std::string>{"book.show-contents", "book.show-bookmarks", "book.show-page-settings",
                                           "book.read-aloud", "win.toggle-night-mode", "book.toggle-auto-paging"}));

  // The checks follow the switches, whoever turned them, with no new context.
  testsupport::setStandInToggled(withReader.commands, night, false);
  // The switches are flipped from outside and the context is not published again, so the menu
  // actions have to be listening to the groups themselves.
  testsupport::setStandInToggled(book, bookCommands.name(BookCommand::toggleAutoPaging), true);
  EXPECT_FALSE(isOn("desktop-book-night-mode"));
  EXPECT_TRUE(isOn("desktop-book-auto-paging"));

  // An action the book turns off leaves its item off.
  testsupport::setStandInEnabled(book, bookCommands.name(BookCommand::showPageSettings), false);
  publish(withReader);
  EXPECT_FALSE(enabled("desktop-book-page-settings"));
  EXPECT_TRUE(enabled("desktop-book-contents"));
  EXPECT_TRUE(enabled("desktop-book-night-mode"));

  // A panel over the book turns its commands off, night mode included.
  withReader.readerContext->isEnabled = false;
  publish(withReader);
  EXPECT_FALSE(enabled("desktop-book-contents"));
  EXPECT_FALSE(enabled("desktop-book-night-mode"));
  group->activate_action("desktop-book-contents");
  group->change_action_state("desktop-book-night-mode", Glib::Variant<bool>::create(true));
  // Six commands ran earlier in this test: four plain ones and two switches. The count proves that
  // neither the activation nor the state request got through.
  EXPECT_EQ(ran.size(), 6u);
  EXPECT_TRUE(calls.empty());
}

TEST_F(MenuBarTest, RefreshingTheMenuBarReplacesOnlyTheMenusThatChanged) {
  // NON_UNIQUE keeps this instance from handing over to another process with the same id. GTK
  // takes a menu bar for registered applications, so registration comes before the first refresh.
  auto app = Gtk::Application::create("org.talvobrowser.MenuRefreshTest", Gio::Application::Flags::NON_UNIQUE);
  ASSERT_TRUE(app->register_application());
  const auto topLabels = [](const Glib::RefPtr<Gio::MenuModel>& menu) {
    std::vector<std::string> titles;
    for (int i = 0; i < menu->get_n_items(); ++i) titles.push_back(label(menu, i));
    return titles;
  };
  publish(context());
  DesktopMenuBar::refreshMenuBar(*app);
  // The cast gives the installed, mutable menu. The test keeps this one object throughout, so
  // later checks fail if a refresh installs a new bar instead of editing this one.
  const auto bar = std::dynamic_pointer_cast<Gio::Menu>(app->get_menubar());
  ASSERT_TRUE(bar);
  int replaced = 0;
  // Removed and added items both count, so replacing one menu adds 2 and an untouched bar adds 0.
  bar->signal_items_changed().connect([&](guint, guint removed, guint added) { replaced += int(removed + added); });
  // Holding the old submenu keeps its address from being reused, so the equality check further
  // down really compares identity and not just content.
  const auto games = submenuTitled(bar, "desktop.games");

  DesktopMenuBar::refreshMenuBar(*app);
  EXPECT_EQ(replaced, 0) << "nothing changed, every window's menu bar stays as built";

  auto withBook = context();
  withBook.readerContext = DesktopReaderCommandContext{true, [] {}, std::nullopt};
  withBook.readerContext->book = testsupport::bookCommandStandIn({});
  publish(withBook);
  DesktopMenuBar::refreshMenuBar(*app);
  EXPECT_GT(replaced, 0);
  // After the edit in place, the titles and their order must match a bar built from scratch for
  // the same context.
  EXPECT_EQ(topLabels(bar), topLabels(DesktopMenuBar("").menuModel()));
  EXPECT_EQ(labels(submenuTitled(bar, "desktop.menu.book")),
            labels(submenuTitled(DesktopMenuBar("").menuModel(), "desktop.menu.book")));
  EXPECT_EQ(submenuTitled(bar, "desktop.games"), games) << "an unchanged menu keeps its widgets";

  // The way back is checked too: the Book menu must be removed from the installed bar, with the
  // remaining titles in the order of a new build.
  publish(context());
  DesktopMenuBar::refreshMenuBar(*app);
  EXPECT_EQ(topLabels(bar), topLabels(DesktopMenuBar("").menuModel()));
  EXPECT_FALSE(submenuTitled(bar, "desktop.menu.book"));
}

} // namespace
