#include "MenuBarFixture.h"

namespace pagetest {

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
  if (title.size() >= 4 && title.ends_with(")") && title[title.size() - 4] == '(' && title[title.size() - 3] == '_')
    title.resize(title.size() - 4);
  std::string plain;
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] == '_' && i + 1 < title.size()) ++i;
    plain += title[i];
  }
  return plain;
}

Glib::RefPtr<Gio::MenuModel> submenuTitled(const Glib::RefPtr<Gio::Menu>& bar, const std::string& titleKey) {
  for (int i = 0; i < bar->get_n_items(); ++i) {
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
  group->activate_action("desktop-new-tab");
  group->activate_action("desktop-new-window");
  EXPECT_EQ(windowsOpened, 1);
  EXPECT_TRUE(calls.empty());

  const auto bar = DesktopBrowserCommands("").menuModel();
  EXPECT_EQ(labels(submenuTitled(bar, "desktop.menu.view")),
            (std::vector<std::string>{AppLanguage::localized("toolbar.action.findPage"),
                                      AppLanguage::localized("toolbar.configuration"),
                                      AppLanguage::localized("toolbar.action.fullscreen"),
                                      AppLanguage::localized("desktop.menu.onScreenController")}));
  EXPECT_TRUE(labels(submenuTitled(bar, "desktop.pageTools")).empty());
}

TEST_F(MenuBarTest, ActionsFollowThePublishedContext) {
  publish(context());
  EXPECT_TRUE(enabled("desktop-new-tab"));
  EXPECT_TRUE(enabled("desktop-close"));
  EXPECT_FALSE(enabled("desktop-reload")) << "no page";
  group->activate_action("desktop-new-tab");
  group->activate_action("desktop-close");
  group->activate_action("desktop-new-window"); // window ready but no newWindow closure: nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"newTab", "closeTab"}));
  EXPECT_EQ(windowsOpened, 0) << "with a context New Window goes to the window";

  // A panel is up: the window publishes isEnabled false.
  auto blocked = context();
  blocked.isEnabled = false;
  publish(blocked);
  EXPECT_FALSE(enabled("desktop-new-tab"));
  EXPECT_FALSE(enabled("desktop-new-window"));
  group->activate_action("desktop-new-tab");
  EXPECT_EQ(calls.size(), 2u);

  // An action that republishes while it runs.
  publish(context());
  group->activate_action("desktop-settings");
  EXPECT_EQ(calls.back(), "showSettings");
  EXPECT_FALSE(enabled("desktop-settings")) << "the new context has no actions";
}

TEST_F(MenuBarTest, ReaderRetitlesCloseAndFind) {
  auto withReader = context();
  bool readerClosed = false;
  withReader.readerContext = DesktopReaderCommandContext{true, [&] { readerClosed = true; }, std::nullopt};
  const int before = structureChanges;
  publish(withReader);
  EXPECT_GT(structureChanges, before) << "the titles changed";
  const auto bar = DesktopBrowserCommands("").menuModel();
  const auto file = labels(submenuTitled(bar, "menu.file"));
  EXPECT_NE(std::find(file.begin(), file.end(), AppLanguage::localized("common.close")), file.end());
  EXPECT_FALSE(enabled("desktop-find"));
  group->activate_action("desktop-close");
  EXPECT_TRUE(readerClosed);
  EXPECT_TRUE(calls.empty());
}

} // namespace
