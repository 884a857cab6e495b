#include <gtest/gtest.h>

#include "palvik/Tooltip.h"

#include <fmt/format.h>

#include <cmath>

#include "ContrastProbe.h"
#include "SchemeSwitch.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "chrome/toolbar/DesktopToolbarStyle.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/WindowCommandStandIn.h"

namespace {

using palvik::ColorScheme;
using testsupport::namedButton;

// The window takes over the managed toolbar through set_child(), so the pointer is good for as
// long as the window lives.
struct ShownToolbar {
  Gtk::Window window;
  DesktopBrowserToolbar* toolbar = Gtk::make_managed<DesktopBrowserToolbar>();

  ShownToolbar() {
    using C = BrowserWindowCommand;
    // The window's commands the buttons show enabled.
    const auto commands = testsupport::windowCommandStandIn({{C::showTabs, [] {}},
                                                             {C::newTab, [] {}},
                                                             {C::showSettings, [] {}},
                                                             {C::showDownloads, [] {}},
                                                             {C::showBookshelf, [] {}}});
    // GTK looks for a widget's actions in its ancestors, so a group on the window reaches the
    // toolbar's buttons. The wrapper takes a reference of its own, which keeps the group alive
    // after the local handle goes.
    window.insert_action_group(std::string(browserWindowCommands.group), Glib::wrap(commands.get(), true));
    window.set_default_size(1000, 80);
    window.set_child(*toolbar);
    window.present();
    // Until the first layout the toolbar has no width and there is nothing to read.
    testsupport::spinUntil([&] { return toolbar->get_width() > 0; });
  }
  void show(DesktopBrowserToolbarValues values) {
    toolbar->update(nullptr, values);
    testsupport::spinFor(std::chrono::milliseconds(80));
  }
};

// Fills in a tab count, a speed and an error besides the address, so that the contrast tests meet
// these texts too. Fields not set here keep their defaults.
DesktopBrowserToolbarValues values(std::string address, bool isPrivate, bool night) {
  DesktopBrowserToolbarValues v;
  v.addressText = std::move(address);
  v.tabCount = 3;
  v.accelerationPercent = 150;
  v.inputError = "Could not open that address";
  v.isPrivate = isPrivate;
  v.isNightModeEnabled = night;
  return v;
}

} // namespace

TEST(ToolbarLook, LookFollowsPrivacyNightModeAndScheme) {
  struct Case {
    bool isPrivate, night;
    ColorScheme scheme;
    PaletteLook look;
  };
  // Privacy wins over the other two: private with night mode on a dark scheme is still the private
  // look. Without it, either night mode or a dark scheme is enough for night, and day needs both
  // to be off.
  const Case cases[] = {
      {false, false, ColorScheme::light, PaletteLook::day},
      {false, false, ColorScheme::dark, PaletteLook::night},
      {false, true, ColorScheme::light, PaletteLook::night},
      {true, false, ColorScheme::light, PaletteLook::privateBrowsing},
      {true, true, ColorScheme::dark, PaletteLook::privateBrowsing},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopToolbarLook(c.isPrivate, c.night, c.scheme), c.look);
}

// The toolbar in every look on both GTK theme variants: every text reads on
// what is drawn behind it, editing or not, and no icon is GTK's missing image.
TEST(ToolbarLook, EveryTextReadsInEveryLookOnBothThemes) {
  // One toolbar goes through all 16 combinations, so each look is also reached by a change from
  // another one and not only from a fresh start.
  ShownToolbar shown;
  for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    looktest::useScheme(scheme);
    for (const bool isPrivate : {false, true}) {
      for (const bool night : {false, true}) {
        for (const std::string address : {"", "http://127.0.0.1:8080/a/long/path"}) {
          SCOPED_TRACE(fmt::format("{} theme, private {}, night {}, address \"{}\"", looktest::schemeName(scheme),
                                   isPrivate, night, address));
          shown.show(values(address, isPrivate, night));
          const auto look = desktopToolbarLook(isPrivate, night, scheme);
          // Ties the look worked out by the function to the one the widget has really taken on.
          EXPECT_TRUE(shown.toolbar->has_css_class(desktopToolbarLookClass(look)));
          const auto low = looktest::lowContrastTexts(shown.window);
          EXPECT_TRUE(low.empty()) << looktest::describe(low);
          auto editing = values(address, isPrivate, night);
          editing.isEditingAddress = true;
          shown.show(editing);
          const auto lowEditing = looktest::lowContrastTexts(shown.window);
          EXPECT_TRUE(lowEditing.empty()) << "editing\n" << looktest::describe(lowEditing);
        }
      }
    }
  }
  EXPECT_EQ(looktest::missingImages(*shown.toolbar), std::vector<std::string>{});
  looktest::useScheme(ColorScheme::light);
}

// A private tab looks private: its toolbar's background is the palette's
// private chrome colour, not the day or night one.
TEST(ToolbarLook, APrivateTabPaintsThePrivateChrome) {
  ShownToolbar shown;
  looktest::useScheme(ColorScheme::light);
  // Turns the drawn colour into bytes that can be compared exactly with the palette. Rounding
  // matters: a channel of 128 may come back as 127.99 and would be cut to 127. ASSERT cannot be
  // used in a lambda that returns a value, so a missing colour is recorded and replaced by a
  // default one.
  auto drawn = [&] {
    const auto color = looktest::backgroundOf(shown.window, *shown.toolbar);
    EXPECT_TRUE(color.has_value());
    const Gdk::RGBA c = color.value_or(Gdk::RGBA());
    return palvik::Rgba{static_cast<std::uint8_t>(std::lround(c.get_red() * 255)),
                        static_cast<std::uint8_t>(std::lround(c.get_green() * 255)),
                        static_cast<std::uint8_t>(std::lround(c.get_blue() * 255))};
  };
  shown.show(values("http://a.example/", true, false));
  EXPECT_EQ(drawn(), TalvoPalette::chrome.resolved(PaletteLook::privateBrowsing));
  // The scheme stays light, so only the two flags decide the look. This step also shows that the
  // private colour goes away again.
  shown.show(values("http://a.example/", false, false));
  EXPECT_EQ(drawn(), TalvoPalette::chrome.day);
  shown.show(values("http://a.example/", false, true));
  EXPECT_EQ(drawn(), TalvoPalette::chrome.night);
}

// The tab-count button shows the theme's tab symbol (an icon name, never a
// path that GTK cannot read).
TEST(ToolbarLook, TabCountButtonShowsARealSymbol) {
  ShownToolbar shown;
  shown.show(values("", false, false));
  auto& button = namedButton(*shown.toolbar, "desktop.tabs");
  Gtk::Image* image = nullptr;
  // Looks at the direct children of the button's content and keeps the last image among them.
  for (auto* child = button.get_child()->get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = dynamic_cast<Gtk::Image*>(child)) image = found;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->get_storage_type(), Gtk::Image::Type::ICON_NAME);
  EXPECT_EQ(image->get_icon_name().raw(), std::string(themeIconName(SystemSymbol::tabs)));
  // A name alone proves little, as GTK draws its missing image for a name the theme does not have.
  EXPECT_TRUE(Gtk::IconTheme::get_for_display(button.get_display())->has_icon(image->get_icon_name()));
}

// Every named symbol of the program exists in the desktop's icon theme.
TEST(ToolbarLook, EverySystemSymbolIsInTheIconTheme) {
  auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
  for (const auto symbol : allSystemSymbols()) {
    // EXPECT lets the loop go on, so one run names all the missing symbols.
    EXPECT_TRUE(theme->has_icon(std::string(themeIconName(symbol)))) << themeIconName(symbol);
  }
}

// A live language change re-renders the toolbar: tooltips, the settings
// title and the address hint switch without rebuilding it.
TEST(ToolbarLook, ALanguageChangeReachesTooltipsAndTexts) {
  auto& defaults = runtime::UserDefaults::standard();
  defaults.setString(AppLanguage::storedTagKey, "en");
  ShownToolbar shown;
  shown.show(values("", false, false));
  auto* settingsButton = dynamic_cast<Gtk::Button*>(looktest::findNamed(*shown.toolbar, "desktop.settings"));
  ASSERT_NE(settingsButton, nullptr);
  // Kept across the language change: the same widget has to show the new text, which a rebuilt
  // toolbar would not give.
  auto& settings = *settingsButton;
  const auto english = [](std::string_view key) { return AppLanguage::localizedIn("en", key); };
  const auto chinese = [](std::string_view key) { return AppLanguage::localizedIn("zh-Hans", key); };
  // If both languages gave the same text, the tooltip checks below would pass without any change
  // having happened.
  ASSERT_NE(english("toolbar.tabs"), chinese("toolbar.tabs"));
  EXPECT_EQ(palvik::tooltipText(namedButton(*shown.toolbar, "desktop.tabs")).raw(), english("toolbar.tabs"));

  defaults.setString(AppLanguage::storedTagKey, "zh-Hans");
  // show() is not called again, so the new texts can come only from the toolbar's own reaction to
  // the stored language.
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(palvik::tooltipText(namedButton(*shown.toolbar, "desktop.tabs")).raw(), chinese("toolbar.tabs"));
  EXPECT_EQ(palvik::tooltipText(namedButton(*shown.toolbar, "desktop.reload")).raw(),
            chinese("toolbar.action.refresh"));
  EXPECT_EQ(settings.get_label().raw(), chinese("desktop.settings"));
  EXPECT_EQ(palvik::tooltipText(settings).raw(), chinese("desktop.settings"));
  EXPECT_EQ(shown.toolbar->addressField().get_placeholder_text().raw(), chinese("toolbar.searchHint"));
  // With an empty address the button holds the hint as a label; any other child makes the cast
  // null and stops the test.
  auto* hint = dynamic_cast<Gtk::Label*>(shown.toolbar->addressButtonForTesting().get_child());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->get_text().raw(), chinese("toolbar.searchHint"));
  defaults.remove(AppLanguage::storedTagKey);
}
