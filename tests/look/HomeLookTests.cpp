// The home page in a real window follows night mode as the pages do: it
// turns dark and every text still reads; night mode off makes it light again.
#include <gtest/gtest.h>

#include "ContrastProbe.h"
#include "SchemeSwitch.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/NightModeSetting.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"

namespace {

// What is drawn most behind the page's texts and tiles, as a grey from 0 to 1.
double drawnBrightness(Gtk::Window& window, Gtk::Widget& widget) {
  const auto color = looktest::backgroundOf(window, widget).value_or(Gdk::RGBA("grey"));
  return 0.2126 * color.get_red() + 0.7152 * color.get_green() + 0.0722 * color.get_blue();
}

bool isLight(double brightness) { return brightness > 0.8; }
bool isDark(double brightness) { return brightness < 0.25; }

} // namespace

TEST(HomeLook, NightModeDarkensTheHomePage) {
  testsupport::TempTalvoHome home;
  runtime::UserDefaults::resetStandard();
  looktest::useScheme(palvik::ColorScheme::light);
  testsupport::ShownRootView shown("home-look-scene", {1000, 760});
  TALVO_WAIT_UNTIL(shown.root->pageArea().shownHomeView() != nullptr &&
                   shown.root->pageArea().shownHomeView()->get_width() > 0);
  auto& page = *shown.root->pageArea().shownHomeView();
  TALVO_WAIT_UNTIL(isLight(drawnBrightness(*shown.window, page)));

  NightModeSetting::setEnabled(true);
  TALVO_WAIT_UNTIL(isDark(drawnBrightness(*shown.window, page)));
  const auto low = looktest::lowContrastTexts(*shown.window);
  EXPECT_TRUE(low.empty()) << looktest::describe(low);

  NightModeSetting::setEnabled(false);
  TALVO_WAIT_UNTIL(isLight(drawnBrightness(*shown.window, page)));
  runtime::UserDefaults::resetStandard();
}
