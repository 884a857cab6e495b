// The page counter from a page's scroll report: whatever numbers the page
// sends, the text is a whole "current/total" or nothing.
#include "nembra/WebPageValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using nembra::webPageInfoText;
using nembra::webPageScrollMessage;
using nembra::WebPageScrollSample;

// A sample is offset, viewport height and content height. 8000 / 800 gives 10 pages, and offset
// 7200 is 9 full pages down, so page 10. Rounding 8000.004 / 800 straight up would give 11. A
// negative offset and content shorter than the view both stay at page 1.
TEST(WebPageScrollInfo, CountsWholePages) {
  EXPECT_EQ(webPageInfoText({0, 800, 8000}), "1/10");
  EXPECT_EQ(webPageInfoText({7200, 800, 8000}), "10/10");
  EXPECT_EQ(webPageInfoText({0, 800, 8000.004}), "1/10") << "a sliver past a page is rounding";
  EXPECT_EQ(webPageInfoText({-500, 800, 100}), "1/1");
}

TEST(WebPageScrollInfo, PageSuppliedGeometryIsBoundedBeforeConversion) {
  const double huge = std::numeric_limits<double>::max();
  // Both numbers are capped at 1000000000 and never fall below 1. A viewport height of zero, or
  // one sent as a string, leaves nothing to divide by: the message is still read, but the text is
  // empty.
  const struct {
    const char* message;
    std::string text;
  } cases[] = {
      {R"({"viewportHeight":1,"contentHeight":1e300})", "1/1000000000"},
      {R"({"viewportHeight":1e-300,"contentHeight":1,"offsetY":1e300})", "1000000000/1000000000"},
      {R"({"viewportHeight":1,"contentHeight":-1e300})", "1/1"},
      {R"({"viewportHeight":0,"contentHeight":10})", ""},
      {R"({"viewportHeight":"800","contentHeight":10})", ""},
  };
  for (const auto& c : cases) {
    const auto message = webPageScrollMessage(c.message);
    ASSERT_TRUE(message) << c.message;
    EXPECT_EQ(webPageInfoText(message->sample), c.text) << c.message;
  }
  EXPECT_EQ(webPageInfoText({huge, 1, huge}), "1000000000/1000000000");
}

TEST(WebPageScrollInfo, ReadsTheScrollReport) {
  const auto start =
      webPageScrollMessage(R"({"offsetY":10,"viewportHeight":800,"contentHeight":900,"scrolled":false})");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->sample, (WebPageScrollSample{10, 800, 900}));
  EXPECT_FALSE(start->scrolled);
  // A report without the scrolled field counts as scrolled; only an explicit false turns it off.
  EXPECT_TRUE(webPageScrollMessage(R"({"offsetY":10})")->scrolled);
  // Text that is not an object and text that breaks off both give no message at all.
  EXPECT_FALSE(webPageScrollMessage("[1,2]"));
  EXPECT_FALSE(webPageScrollMessage("{\"offsetY\":"));
}

} // namespace
