// The chrome's colour rule, its CSS colours under another process locale, and
// the sheets' dismiss button through clicks and Escape.
#include <gtest/gtest.h>

#include <clocale>

#include "aitasks/ControllerSignals.h"
#include "reader/chrome/ReaderPanelDismissButton.h"
#include "support/MainLoopWait.h"

using namespace reader;

TEST(ReaderChromeColours, NightIsFixedOtherThemesUseTheirTextColour) {
  const auto night = chromeDividerColor(ReaderTheme::night);
  EXPECT_EQ(night.red, 51 / 255.0);
  EXPECT_DOUBLE_EQ(night.alpha, 72 / 255.0);
  for (auto theme : {ReaderTheme::paper, ReaderTheme::mist, ReaderTheme::sage}) {
    // The theme's text colour with only its opacity replaced.
    auto expected = textColor(theme);
    expected.alpha = 0.14;
    EXPECT_EQ(chromeDividerColor(theme), expected);
  }
  EXPECT_EQ(ReaderPanelDismissButton::glyphColor(ReaderTheme::night), ReaderColor::rgb255(167, 173, 184));
  EXPECT_DOUBLE_EQ(ReaderPanelDismissButton::backgroundColor(ReaderTheme::paper).alpha, 0.07);
}

TEST(ReaderChromeColours, CssColoursIgnoreTheProcessLocale) {
  // With a null locale this only asks for the current one. The result is copied because a later
  // setlocale call may overwrite it.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  // German writes decimals with a comma, which would spoil the 0.5 in the CSS text. Without that
  // locale the checks still run, and the test reports itself skipped at the end, once the old
  // locale is back.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(cssColor({52 / 255.0, 135 / 255.0, 1, 0.5}), "rgba(52,135,255,0.5)");
  // Channels are limited to the range 0 to 1 before scaling: 2 gives 255, -1 gives 0, and 0.5
  // gives 127.5, rounded to 128.
  EXPECT_EQ(cssColor({2, -1, 0.5, 7}), "rgba(255,0,128,1)");
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!german) GTEST_SKIP() << "no German locale here";
}

TEST(ReaderPanelDismissButton, ClickAndEscapeCloseOnceAndNotWhenDisabled) {
  int closed = 0;
  Gtk::Window window;
  auto* button = Gtk::make_managed<ReaderPanelDismissButton>(ReaderSurfaceStyle{.theme = ReaderTheme::night},
                                                              [&] { ++closed; });
  window.set_child(*button);
  window.present();
  ASSERT_TRUE(testsupport::spinUntil([&] { return button->get_mapped() && button->get_width() > 0; }));
  EXPECT_EQ(button->get_width(), ReaderPanelDismissButton::side);

  // Activation presses the button visibly before it reports the click.
  button->activate();
  EXPECT_TRUE(testsupport::spinUntil([&] { return closed == 1; }));
  // Unlike a click, the shortcut acts at once, so the count is checked without waiting.
  aitasktest::triggerShortcut(*button, GDK_KEY_Escape);
  EXPECT_EQ(closed, 2);

  // GTK refuses clicks on an insensitive button; the key is ours to refuse.
  button->set_sensitive(false);
  aitasktest::triggerShortcut(*button, GDK_KEY_Escape);
  // Gives a delayed close the chance to run, so that it would show up in the count.
  testsupport::runQueuedWork();
  EXPECT_EQ(closed, 2);
  window.unset_child();
}
