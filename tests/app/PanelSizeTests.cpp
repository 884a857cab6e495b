/*
 * Checks for four panels how the size follows from the area around them: a fixed margin is taken
 * off, then the result is kept between a lower and an upper limit.
 */
#include <gtest/gtest.h>

#include "app/legal/TalvoLegalDocumentView.h"
#include "app/panels/TalvoFeedbackView.h"
#include "app/panels/TalvoLanguageView.h"
#include "app/panels/TalvoSchemeHelpView.h"

namespace {

struct SizeCase {
  int width, height;
  PanelSize expected;
};

void expectSizes(const char* panel, PanelLayer::SizeRule rule, const std::vector<SizeCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(rule(c.width, c.height), c.expected) << panel << " in " << c.width << "x" << c.height;
  }
}

TEST(PanelSizes, EachPanelFitsItsAreaWithinItsLimits) {
  // The margin is 32: 300x500 gives 268x468, 1200x900 meets the 440x620 cap, and a width of 20
  // gives 0, not -12.
  expectSizes("language", languagePanelSize,
              {{300, 500, {268, 468}}, {1200, 900, {440, 620}}, {20, 500, {0, 468}}, {32, 32, {0, 0}}});
  // This panel's lower limit is 1, not 0.
  expectSizes("legal", legalPanelSize, {{2000, 2000, {820, 760}}, {32, 20, {1, 1}}, {400, 300, {368, 268}}});
  // Wrapped in a lambda because a function pointer would not carry the default arguments.
  expectSizes("feedback", [](int w, int h) { return feedbackPanelSize(w, h); },
              {{1000, 800, {620, 560}}, {500, 400, {464, 364}}, {35, 400, {0, 364}}});
  EXPECT_EQ(feedbackPanelSize(1000, 800, 40, 30), (PanelSize{620, 560}));
  // 500 less the margin of 36 and the extra 40 and 30 leaves 394.
  EXPECT_EQ(feedbackPanelSize(1000, 500, 40, 30), (PanelSize{620, 394}));
  expectSizes("scheme help", schemeHelpPanelSize,
              {{1000, 800, {680, 520}}, {500, 400, {464, 364}}, {36, 36, {0, 0}}});
}

} // namespace
