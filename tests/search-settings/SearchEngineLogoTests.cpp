/*
 * Checks the engine logo: the plain functions for colour, font size and corner radius, then the
 * widget, which loads an icon and otherwise keeps the text mark. Icons come from a local server,
 * and loading finishes while the main loop runs, so each result is read only after isLoading()
 * turns false.
 */
#include <gtest/gtest.h>

#include "search/settings/TalvoSearchEngineLogo.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TestImages.h"

namespace {

using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

TEST(SearchEngineLogo, MarkColoursSizesAndCorners) {
  // Bits above the low 24 are ignored: 0xFF2F73FF gives 2F, 73, FF, and both results are opaque.
  EXPECT_EQ(searchEngineColor(0xFF2F73FF), (palvik::Rgba{0x2F, 0x73, 0xFF, 1.0}));
  EXPECT_EQ(searchEngineColor(0x111318), (palvik::Rgba{17, 19, 24, 1.0}));

  struct MarkCase {
    const char* mark;
    double size;
  };
  // Two characters still get 17, while three or four drop to 10.
  const MarkCase marks[] = {{"G", 17}, {"Wi", 17}, {"360", 10}, {"Aol.", 10}, {"\u25CC", 17},
                            // One flag is one character, however many code points it takes.
                            {"\U0001F1E8\U0001F1F3", 17},
                            {"e\u0301x", 17}};
  for (const auto& c : marks) EXPECT_EQ(searchEngineMarkFontSize(c.mark), c.size) << c.mark;

  EXPECT_EQ(searchEngineLogoCornerRadius(true, 28, 28), 14);
  // A round logo takes half its shorter side: 28 / 2 = 14.
  EXPECT_EQ(searchEngineLogoCornerRadius(true, 40, 28), 14);
  EXPECT_EQ(searchEngineLogoCornerRadius(false, 28, 28), 8);
}

TEST(SearchEngineLogo, ShowsTheSiteIconOnlyWhenOneLoads) {
  LoopbackServer server;
  server.handle("/icon.png", LoopbackResponse::png(testsupport::plainImage(32, 32)));
  server.handle("/huge.png", LoopbackResponse::png(testsupport::plainImage(4000, 2)));
  server.handle("/garbage.ico", LoopbackResponse::png("not an image at all"));
  auto loader = std::make_shared<SearchEngineIconLoader>();

  auto engine = *SearchEngineProfile::makeCustom("Loop", "http://127.0.0.1/?q=%s");
  engine.iconURL = foundation::URL::parse(server.url("/icon.png"));
  TalvoSearchEngineLogo logo(engine, loader);
  EXPECT_TRUE(logo.isLoading());
  EXPECT_FALSE(logo.isShowingIcon());
  TALVO_WAIT_UNTIL(!logo.isLoading());
  EXPECT_TRUE(logo.isShowingIcon());

  // Any failure leaves the mark in place.
  for (const char* path : {"/missing.ico", "/huge.png", "/garbage.ico"}) {
    // The first pass starts with an icon showing, so it also proves that setEngine drops the old
    // one.
    engine.iconURL = foundation::URL::parse(server.url(path));
    logo.setEngine(engine);
    TALVO_WAIT_UNTIL(!logo.isLoading());
    EXPECT_FALSE(logo.isShowingIcon()) << path;
  }

  engine.iconURL.reset();
  logo.setEngine(engine);
  EXPECT_FALSE(logo.isLoading());
  EXPECT_FALSE(logo.isShowingIcon());
}

} // namespace
