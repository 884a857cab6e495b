/*
 * Drives the language panel through its rows, shortcuts and buttons, and checks what comes back
 * through its two callbacks. A click hands the row's tag to the selection callback; in the live
 * test that callback writes the defaults, and the check mark then follows the stored tag.
 */
#include <gtest/gtest.h>

#include "Shortcuts.h"
#include "app/panels/TalvoLanguageView.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"

using testsupport::namedButton;

namespace {

// The callbacks capture this, so a fixture must stay where it was built. The view is declared
// last, so the members its callbacks write to are initialised before it and outlive it.
struct PickerFixture {
  std::vector<std::string> selected;
  int dismissed = 0;
  TalvoLanguageView view{15, 15, "pt-BR", [this](const std::string& tag) { selected.push_back(tag); },
                         [this] { ++dismissed; }};
};

// Returns a list rather than one tag, so a missing mark or a second one makes the comparison fail.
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
  // No choice stored: the language shown, as the system gives it, is marked from the first opening.
  picker.view.setSelectedTag("");
  // The expected tag is computed rather than written out, because it depends on the machine's
  // preferred languages.
  EXPECT_EQ(checkedRows(picker.view),
            std::vector<std::string>{AppLanguage::resolvedTag("", AppLanguage::systemPreferredLanguages())});
  EXPECT_EQ(checkedRows(picker.view).size(), 1u);
}

TEST(LanguagePicker, ChoosingReportsTheTagAndKeepsThePanelOpen) {
  PickerFixture picker;
  for (const auto& row : picker.view.rows()) {
    if (row.tag == "ja") click(*row.button);
  }
  EXPECT_EQ(picker.selected, std::vector<std::string>{"ja"});
  EXPECT_EQ(picker.dismissed, 0);
}

// Choosing a row stores the language as the window does; the check mark
// moves to it with the panel's texts, in the new language at once.
TEST(LanguagePicker, TheCheckMarkMovesWithALiveLanguageChange) {
  auto& defaults = runtime::UserDefaults::standard();
  defaults.setString(AppLanguage::storedTagKey, "en");
  TalvoLanguageView view{15, 15, AppLanguage::storedTag(),
                         [&](const std::string& tag) { defaults.setString(AppLanguage::storedTagKey, tag); }, [] {}};
  EXPECT_EQ(checkedRows(view), std::vector<std::string>{"en"});
  for (const auto& row : view.rows()) {
    if (row.tag == "zh-Hans") click(*row.button);
  }
  EXPECT_EQ(checkedRows(view), std::vector<std::string>{"zh-Hans"});
  // The defaults are shared with other tests, so the stored tag must not stay behind.
  defaults.remove(AppLanguage::storedTagKey);
}

TEST(LanguagePicker, EscapeReturnAndBothButtonsDismiss) {
  PickerFixture picker;
  Gtk::Window window;
  window.set_child(picker.view);
  window.present();
  EXPECT_TRUE(activateShortcut(picker.view, "Escape"));
  EXPECT_TRUE(activateShortcut(picker.view, "Return"));
  EXPECT_EQ(picker.dismissed, 2);
  click(namedButton(picker.view, "language.close"));
  click(namedButton(picker.view, "language.done"));
  EXPECT_EQ(picker.dismissed, 4);
  EXPECT_TRUE(picker.selected.empty());
  // The view belongs to the fixture, so it is detached before the window closes.
  window.unset_child();
  window.close();
}

} // namespace
