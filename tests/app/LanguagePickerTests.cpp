#include <gtest/gtest.h>

#include "Shortcuts.h"
#include "app/panels/TalvoLanguageView.h"

namespace {

struct PickerFixture {
  std::vector<std::string> selected;
  int dismissed = 0;
  TalvoLanguageView view{15, 15, "pt-BR", [this](const std::string& tag) { selected.push_back(tag); },
                         [this] { ++dismissed; }};
};

std::vector<std::string> checkedRows(const TalvoLanguageView& view) {
  std::vector<std::string> tags;
  for (const auto& row : view.rows()) {
    if (row.checkmark->get_visible()) tags.push_back(row.tag);
  }
  return tags;
}

TEST(LanguagePicker, RowsFollowTheListAndOnlyTheSelectedOneIsChecked) {
  PickerFixture picker;
  ASSERT_EQ(picker.view.rows().size(), 17u);
  EXPECT_EQ(picker.view.rows().front().tag, "en");
  EXPECT_EQ(picker.view.rows().back().tag, "vi");
  EXPECT_EQ(checkedRows(picker.view), std::vector<std::string>{"pt-BR"});
  picker.view.setSelectedTag("");
  EXPECT_TRUE(checkedRows(picker.view).empty());
}

TEST(LanguagePicker, ChoosingReportsTheTagAndKeepsThePanelOpen) {
  PickerFixture picker;
  for (const auto& row : picker.view.rows()) {
    if (row.tag == "ja") click(*row.button);
  }
  EXPECT_EQ(picker.selected, std::vector<std::string>{"ja"});
  EXPECT_EQ(picker.dismissed, 0);
}

TEST(LanguagePicker, EscapeReturnAndBothButtonsDismiss) {
  PickerFixture picker;
  Gtk::Window window;
  window.set_child(picker.view);
  window.present();
  EXPECT_TRUE(activateShortcut(picker.view, "Escape"));
  EXPECT_TRUE(activateShortcut(picker.view, "Return"));
  EXPECT_EQ(picker.dismissed, 2);
  click(picker.view.closeButton());
  click(picker.view.footerButton());
  EXPECT_EQ(picker.dismissed, 4);
  EXPECT_TRUE(picker.selected.empty());
  window.unset_child();
  window.close();
}

} // namespace
