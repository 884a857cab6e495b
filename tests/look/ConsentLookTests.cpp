// The first-start consent page in both colour schemes: it takes the desktop's
// dark style (a light page there would glare before anything else shows), and
// every text reads on what is drawn behind it, in English and in Chinese, the
// language the page is shown for.
#include <gtest/gtest.h>

#include "ContrastProbe.h"
#include "SchemeSwitch.h"
#include "app/consent/TalvoPrivacyConsentView.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"

namespace {

using palvik::ColorScheme;

double luminance(const Gdk::RGBA& color) {
  return 0.2126 * color.get_red() + 0.7152 * color.get_green() + 0.0722 * color.get_blue();
}

struct ConsentLook : ::testing::Test {
  void TearDown() override {
    looktest::useScheme(ColorScheme::light);
    runtime::UserDefaults::standard().remove(std::string(AppLanguage::storedTagKey));
  }
};

TEST_F(ConsentLook, FollowsTheSchemeAndEveryTextReads) {
  Gtk::Window window;
  window.set_default_size(720, 760);
  TalvoPrivacyConsentView consent([] {});
  window.set_child(consent);
  window.present();
  TALVO_WAIT_UNTIL(consent.get_mapped());
  for (const char* language : {"en", "zh-Hans"}) {
    runtime::UserDefaults::standard().setString(std::string(AppLanguage::storedTagKey), language);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
      SCOPED_TRACE(std::string(language) + " " + looktest::schemeName(scheme));
      looktest::useScheme(scheme);
      testsupport::waitForPaintedFrame(window);
      const auto background = looktest::backgroundOf(window, consent);
      ASSERT_TRUE(background);
      if (scheme == ColorScheme::dark)
        EXPECT_LT(luminance(*background), 0.2) << background->to_string();
      else
        EXPECT_GT(luminance(*background), 0.8) << background->to_string();
      EXPECT_EQ(looktest::describe(looktest::lowContrastTexts(window)), "");
    }
  }
}

} // namespace
