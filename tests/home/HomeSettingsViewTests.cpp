// The home settings sheet: which choice it opens with, what it hands to save
// (the default address, or the own address as HomePageSettings normalised
// it, case kept), when saving is possible, and that a refused save keeps it open.
#include "home/HomePageSettings.h"
#include "home/TalvoHomeSettingsView.h"
#include "support/FindWidget.h"

#include <gtest/gtest.h>

namespace {

using testsupport::namedButton;
using testsupport::namedWidget;

// Holds a view together with a record of what it calls back with. The callbacks capture `this`, so
// a Sheet must stay where it was built. `view` is declared last because members are initialised in
// that order, and the callbacks use the ones before it.
struct Sheet {
  std::vector<std::string> saved;
  bool answer = true;
  int dismissed = 0;
  TalvoHomeSettingsView view;

  explicit Sheet(const std::string& current)
      : view(
            current,
            [this](const std::string& address) {
              saved.push_back(address);
              // Read at each save, so a test can change the answer after the sheet is built.
              return answer;
            },
            [this] { ++dismissed; }) {}

  void press(const char* name) {
    auto* control = testsupport::findWidget(view, name);
    ASSERT_NE(control, nullptr) << name;
    // Emitting the signal directly reaches the handlers even when the button is insensitive, so
    // tests check sensitivity separately.
    g_signal_emit_by_name(control->gobj(), "clicked");
  }
};

TEST(HomeSettingsView, OpensOnTheChoiceOfTheCurrentAddress) {
  const std::string withoutSlash = HomePageSettings::comparisonKey(HomePageSettings::defaultURLString);
  // The default address must be recognised by its comparison key as well as in its exact spelling.
  // The entry then stays empty.
  for (const std::string& current : {std::string(HomePageSettings::defaultURLString), withoutSlash}) {
    Sheet sheet(current);
    EXPECT_EQ(sheet.view.choice(), TalvoHomeSettingsView::Choice::defaultHome) << current;
    EXPECT_EQ(namedWidget<Gtk::Entry>(sheet.view, "homeSettings.customURL").get_text().raw(), "");
  }
  Sheet own("https://own.test/start");
  EXPECT_EQ(own.view.choice(), TalvoHomeSettingsView::Choice::custom);
  EXPECT_EQ(namedWidget<Gtk::Entry>(own.view, "homeSettings.customURL").get_text().raw(), "https://own.test/start");
  EXPECT_TRUE(testsupport::namedWidget<Gtk::ToggleButton>(own.view, "homeSettings.custom").get_active());
}

struct EntryCase {
  const char* typed;
  bool invalid;
  bool canSave;
  std::optional<std::string> handedOn;
};

TEST(HomeSettingsView, OwnAddressIsCheckedAndHandedOnAsNormalised) {
  // `invalid` and `canSave` are not opposites: an untouched entry shows no warning, yet there is
  // nothing to save. Blanks alone do count as invalid.
  const EntryCase cases[] = {
      {"exa mple.com", true, false, std::nullopt},
      {"ftp://x", true, false, std::nullopt},
      {"   ", true, false, std::nullopt},
      {"", false, false, std::nullopt},
      {"example.com", false, true, "https://example.com"},
      {"HTTPS://Example.com/", false, true, "HTTPS://Example.com/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Sheet sheet(HomePageSettings::defaultURLString);
    sheet.press("homeSettings.custom");
    EXPECT_EQ(sheet.view.choice(), TalvoHomeSettingsView::Choice::custom);
    namedWidget<Gtk::Entry>(sheet.view, "homeSettings.customURL").set_text(c.typed);
    EXPECT_EQ(namedWidget<Gtk::Label>(sheet.view, "homeSettings.invalidURL").get_visible(), c.invalid);
    EXPECT_EQ(namedButton(sheet.view, "homeSettings.save").get_sensitive(), c.canSave);
    // Called directly, past the button, so the view itself has to refuse a bad address: nothing is
    // handed on and the sheet is not dismissed.
    sheet.view.saveChoice();
    if (c.handedOn) {
      EXPECT_EQ(sheet.saved, (std::vector<std::string>{*c.handedOn}));
      EXPECT_EQ(sheet.dismissed, 1);
    } else {
      EXPECT_TRUE(sheet.saved.empty());
      EXPECT_EQ(sheet.dismissed, 0);
    }
  }
}

TEST(HomeSettingsView, DefaultSavesTheDefaultAndARefusalKeepsTheSheet) {
  Sheet sheet("https://own.test/");
  // The bad text stays in the entry, but once the default is chosen it must no longer block
  // saving.
  namedWidget<Gtk::Entry>(sheet.view, "homeSettings.customURL").set_text("exa mple.com");
  sheet.press("homeSettings.default");
  EXPECT_TRUE(namedButton(sheet.view, "homeSettings.save").get_sensitive());
  // The refused save still reaches the callback once, but does not dismiss the sheet.
  sheet.answer = false;
  sheet.press("homeSettings.save");
  EXPECT_EQ(sheet.saved, (std::vector<std::string>{HomePageSettings::defaultURLString}));
  EXPECT_EQ(sheet.dismissed, 0);
  sheet.press("homeSettings.close");
  sheet.press("homeSettings.cancel");
  // Close and cancel dismiss once each, and neither adds to the one saved address.
  EXPECT_EQ(sheet.dismissed, 2);
  EXPECT_EQ(sheet.saved.size(), 1u);
}

} // namespace
