/*
 * Checks the palette's style sheets, the choice between light and dark, and the icon button's
 * colour class. Colours are compared as text: each one writes itself as CSS, the sheets must
 * contain that text, and GTK's own parser then reads the result. One test changes the process-wide
 * numeric locale and puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "palvik/AccessibleIconButtonStyle.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace {

using palvik::ColorScheme;

TEST(Palette, StyleSheetDefinesEveryNamedColourForItsScheme) {
  const std::string day = TalvoPalette::css(ColorScheme::light);
  const std::string night = TalvoPalette::css(ColorScheme::dark);
  for (const auto* color : TalvoPalette::all()) {
    // The closing semicolon makes the whole value match, so a longer one that merely starts the
    // same way fails.
    EXPECT_NE(day.find("@define-color " + color->cssName() + " " + color->day.css() + ";"), std::string::npos)
        << color->name;
    EXPECT_NE(night.find("@define-color " + color->cssName() + " " + color->night.css() + ";"), std::string::npos)
        << color->name;
    EXPECT_NE(day.find("." + color->foregroundClass() + " { color: @" + color->cssName()), std::string::npos);
  }
  // The style sheet parses as GTK CSS.
  auto provider = Gtk::CssProvider::create();
  bool parseError = false;
  // Parse errors arrive through this signal while the data loads, so the handler is connected
  // first.
  provider->signal_parsing_error().connect(
      [&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error&) { parseError = true; });
  provider->load_from_data(day + AccessibleIconButtonStyle::css());
  EXPECT_FALSE(parseError);
}

TEST(Palette, ColoursAreWrittenWithoutTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // 242 / 255 is 0.94902, written with three decimals. A decimal comma would turn it into two
  // arguments, 0 and 949. The outer parentheses stop the macro from splitting the braces at their
  // commas.
  EXPECT_EQ((palvik::Rgba{27, 29, 32, 242.0 / 255.0}.css()), "rgba(27,29,32,0.949)");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Palette, DarkSchemeFollowsTheGtkSettings) {
  EXPECT_EQ(palvik::ColorSchemeMonitor::schemeFor(true, "Adwaita"), ColorScheme::dark);
  EXPECT_EQ(palvik::ColorSchemeMonitor::schemeFor(false, "Adwaita:dark"), ColorScheme::dark);
  EXPECT_EQ(palvik::ColorSchemeMonitor::schemeFor(false, "Adwaita-dark"), ColorScheme::dark);
  EXPECT_EQ(palvik::ColorSchemeMonitor::schemeFor(false, "Adwaita"), ColorScheme::light);
  // GTK_THEME decides alone, as it does for GTK's own theme.
  EXPECT_EQ(palvik::ColorSchemeMonitor::schemeFor(false, "Adwaita", "Adwaita:dark"), ColorScheme::dark);
  EXPECT_EQ(palvik::ColorSchemeMonitor::schemeFor(true, "Adwaita", "Adwaita"), ColorScheme::light);
  EXPECT_EQ(palvik::ColorSchemeMonitor::schemeFor(true, "Adwaita", ""), ColorScheme::dark);
}

// The private look keeps every colour: the night values where no private
// value is given; its chrome is the maker's deep colour, not the night grey.
TEST(Palette, PrivateLookAndScopedClasses) {
  for (const auto* color : TalvoPalette::all()) {
    EXPECT_EQ(color->resolved(PaletteLook::privateBrowsing), color->privateBrowsing.value_or(color->night));
    EXPECT_EQ(color->resolved(PaletteLook::day), color->day);
  }
  // Without this, the loop above would also pass if chrome had no private value and fell back to
  // night.
  EXPECT_NE(TalvoPalette::chrome.resolved(PaletteLook::privateBrowsing), TalvoPalette::chrome.night);
  const std::string css = TalvoPalette::scopedCss(PaletteLook::privateBrowsing, "talvo-look-private");
  // The two selectors cover a widget inside the scoped one and the scoped widget itself; the
  // colour is a literal value, not an @ name.
  EXPECT_NE(css.find(".talvo-look-private .talvo-fg-text, .talvo-look-private.talvo-fg-text { color: " +
                     TalvoPalette::text.night.css()),
            std::string::npos);
  auto provider = Gtk::CssProvider::create();
  bool parseError = false;
  provider->signal_parsing_error().connect(
      [&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error&) { parseError = true; });
  provider->load_from_data(css);
  EXPECT_FALSE(parseError);
}

TEST(Palette, IconButtonStyleKeepsOneColourClass) {
  Gtk::Button button;
  AccessibleIconButtonStyle(TalvoPalette::text).apply(button);
  // The second apply must take away the text colour's class, or both would stay on the button.
  AccessibleIconButtonStyle(TalvoPalette::accent).apply(button);
  EXPECT_TRUE(button.has_css_class(AccessibleIconButtonStyle::styleClass));
  EXPECT_TRUE(button.has_css_class(TalvoPalette::accent.foregroundClass()));
  EXPECT_FALSE(button.has_css_class(TalvoPalette::text.foregroundClass()));
}

} // namespace
