// The download question and the completion bubble.
#include <gtest/gtest.h>

#include "app/Shortcuts.h"
#include <gtkmm.h>

#include "downloads/views/DownloadViewMetrics.h"
#include "downloads/views/ShrinkingLabel.h"
#include "downloads/views/TalvoDownloadCompletionShape.h"
#include "downloads/views/TalvoDownloadCompletionView.h"
#include "downloads/views/TalvoDownloadConfirmationView.h"
#include "downloads/views/TalvoNoticeToasts.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"

namespace {

// Searches depth first, starting with the root itself, and returns the first match or nullptr.
// Hidden widgets are found too, so callers check visibility separately.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
  if (root.get_name().raw() == name) return &root;
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* found = findNamed(*child, name)) return found;
  }
  return nullptr;
}

// Labels that are shown (they and every parent visible), in tree order.
void shownTexts(Gtk::Widget& root, std::vector<std::string>& texts) {
  // A hidden widget ends the walk for its whole subtree, so labels inside it are skipped even if
  // their own flag says visible.
  if (!root.get_visible()) return;
  if (auto* label = dynamic_cast<Gtk::Label*>(&root)) texts.push_back(label->get_text());
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) shownTexts(*child, texts);
}

// Declare it after the widget it shows. It is then destroyed first and takes the child out of the
// window while that widget still exists.
struct ShownWidget {
  Gtk::Window window;
  explicit ShownWidget(Gtk::Widget& widget) {
    window.set_default_size(700, 600);
    window.set_child(widget);
    window.present();
    // A widget has no width until GTK has laid it out, and focus, size and outline checks mean
    // nothing before that.
    testsupport::spinUntil([&] { return widget.get_width() > 0; });
  }
  ~ShownWidget() { window.unset_child(); }
};

// Counts the view's answers.
struct Answers : TalvoDownloadConfirmationOwner {
  // The order matters: the tests unpack this struct as [cancels, confirms], by position.
  int cancels = 0, confirms = 0;
  void answerConfirmation(bool confirmed) override { ++(confirmed ? confirms : cancels); }
};

} // namespace

// Return answers yes (start, or download again), Escape no, in both forms.
TEST(DownloadConfirmationView, ReturnConfirmsAndEscapeDeclines) {
  for (const bool isRedownload : {false, true}) {
    SCOPED_TRACE(isRedownload);
    Answers answers;
    // The names are bound by reference, so they follow the counters as the view answers.
    auto& [cancels, confirms] = answers;
    TalvoDownloadConfirmationView view({foundation::UUID(), "annual report.pdf", isRedownload}, answers);
    ShownWidget shown(view);
    // Focus arrives through the main loop after the window is presented, so it has to be waited
    // for.
    EXPECT_TRUE(testsupport::spinUntil([&] { return view.has_focus(); })) << "the card takes the keys";
    ASSERT_TRUE(activateShortcut(view, "Return"));
    ASSERT_TRUE(activateShortcut(view, "KP_Enter"));
    // Return and the keypad's Enter each count as one yes. The view itself does not hold back a
    // second answer.
    EXPECT_EQ(confirms, 2);
    ASSERT_TRUE(activateShortcut(view, "Escape"));
    EXPECT_EQ(cancels, 1);
  }
}

TEST(DownloadConfirmationView, EachButtonAnswersOnceAndOnlyTheButtonsOfItsFormAreShown) {
  struct Case {
    bool isRedownload;
    std::string button;
    int cancels, confirms;
  };
  // Close declines in both forms, so it appears twice. Start belongs to the first question only,
  // redownload and cancel to the repeated one.
  const std::vector<Case> cases = {
      {false, "download.confirm.start", 0, 1},     {false, "download.confirm.close", 1, 0},
      {true, "download.confirm.redownload", 0, 1}, {true, "download.confirm.cancel", 1, 0},
      {true, "download.confirm.close", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Each case gets new counters and a new view, so an answer from the case before cannot be
    // counted here.
    Answers answers;
    auto& [cancels, confirms] = answers;
    TalvoDownloadConfirmationView view({foundation::UUID(), "annual report.pdf", c.isRedownload}, answers);
    ShownWidget shown(view);

    std::vector<std::string> texts;
    shownTexts(view, texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "annual report.pdf"), texts.end());
    const auto title =
        AppLanguage::localized(c.isRedownload ? "download.alreadyDownloadedTitle" : "download.confirmTitle");
    EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end());
    // get_visible() reads only the widget's own flag, while is_visible() also needs every parent
    // to be visible.
    EXPECT_EQ(findNamed(view, "download.confirm.start")->get_visible(), !c.isRedownload);
    EXPECT_EQ(findNamed(view, "download.confirm.redownload")->is_visible(), c.isRedownload);
    EXPECT_EQ(findNamed(view, "download.confirm.cancel")->is_visible(), c.isRedownload);

    // The cast gives nullptr both for a missing name and for a widget that is not a button. The
    // assertion below catches either.
    auto* button = dynamic_cast<Gtk::Button*>(findNamed(view, c.button));
    ASSERT_NE(button, nullptr);
    // GTK shows the button pressed for a moment before it emits the click, so the answer comes
    // later and is waited for.
    button->activate();
    EXPECT_TRUE(testsupport::spinUntil([&] { return cancels + confirms > 0; }));
    EXPECT_EQ(cancels, c.cancels);
    EXPECT_EQ(confirms, c.confirms);
  }
}

TEST(DownloadConfirmationView, ANewerQuestionReplacesTheShownOneInPlace) {
  Answers answers;
  TalvoDownloadConfirmationView view({foundation::UUID(), "first.zip", false}, answers);
  ShownWidget shown(view);
  // The new question changes both the name and the form, so the check covers the texts and the
  // buttons without building a second view.
  view.setConfirmation({foundation::UUID(), "second.zip", true});
  std::vector<std::string> texts;
  shownTexts(view, texts);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "first.zip"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "second.zip"), texts.end());
  EXPECT_TRUE(findNamed(view, "download.confirm.redownload")->is_visible());
  EXPECT_FALSE(findNamed(view, "download.confirm.start")->get_visible());
}

TEST(DownloadConfirmationView, TheCardIsAtMost326WideWith32FreeOnEachSide) {
  // The width is the area less 64, held between 0 and 326. 1200 leaves 1136 and is capped, 390
  // leaves exactly 326, 300 leaves 236, and 40 would give -24 and becomes 0.
  const std::vector<std::pair<int, int>> widths = {{1200, 326}, {390, 326}, {300, 236}, {40, 0}};
  for (const auto& [area, card] : widths) EXPECT_EQ(downloadviews::confirmationCardWidth(area), card) << area;
}

TEST(DownloadCompletionView, PressingTheBubbleOpensTheDownloadsAndANewNoticeReplacesTheName) {
  int opened = 0;
  // 120 is where the arrow's centre should sit, and the press near the bottom edge below uses the
  // same x.
  TalvoDownloadCompletionView view({foundation::UUID(), "photo.jpg"}, 120, [&] { ++opened; });
  ShownWidget shown(view);
  view.activate();
  EXPECT_TRUE(testsupport::spinUntil([&] { return opened > 0; }));
  EXPECT_EQ(opened, 1);

  view.setCompletion({foundation::UUID(), "movie.mp4"});
  std::vector<std::string> texts;
  shownTexts(view, texts);
  // The whole list is compared, so a leftover photo.jpg or any extra visible label would fail.
  EXPECT_EQ(texts, (std::vector<std::string>{"movie.mp4", AppLanguage::localized("download.completed")}));
  EXPECT_GE(view.get_height(), 106);
  // Only the outline takes presses: beside the arrow, under the body, is outside.
  const double w = view.get_width(), h = view.get_height();
  // The three points are in the body, near the arrow's tip at x 120, and in the bottom right
  // corner, which lies inside the widget's rectangle but outside its outline.
  EXPECT_TRUE(view.contains(w / 2, 20));
  EXPECT_TRUE(view.contains(120, h - 3));
  EXPECT_FALSE(view.contains(w - 5, h - 5));
}

TEST(DownloadCompletionShape, TheArrowTipIsHeldInsideTheCorners) {
  struct Case {
    double width, height, arrowCenterX;
    TalvoDownloadCompletionShape::Geometry expected;
  };
  // The expected values are the corner radius, the body's bottom and the arrow's x. The arrow
  // stays radius + 17 from each side: at width 300 that is 45 to 255, so 0 becomes 45 and 290
  // becomes 255. At width 40 the radius drops to 20, the limits are 37 and 3, and 3 wins. The body
  // is the height less 22, but at least 56, so 66 gives 56 and not 44.
  const std::vector<Case> cases = {
      {300, 106, 150, {28, 84, 150}}, {300, 106, 0, {28, 84, 45}},
      {300, 106, -40, {28, 84, 45}},  {300, 106, 290, {28, 84, 255}},
      {90, 106, 10, {28, 84, 45}},    {40, 106, 20, {20, 84, 3}}, // the bounds cross: the upper one wins
      {300, 66, 150, {28, 56, 150}},                              // between 2r and 2r + 22 the body keeps 2r
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TalvoDownloadCompletionShape{c.arrowCenterX}.geometry(c.width, c.height), c.expected)
        << c.width << "x" << c.height << " at " << c.arrowCenterX;
  }
}

// Hung under the toolbar, the bubble's arrow rises from its top edge: the
// tip is at the top, the body below it, and presses follow the outline.
TEST(DownloadCompletionShape, AnArrowOnTopRisesFromTheTopEdge) {
  TalvoDownloadCompletionShape shape{150, true};
  // Same size as in the table above, but the 22 for the arrow are taken from the top, so the body
  // runs from 22 to 106.
  const auto geometry = shape.geometry(300, 106);
  EXPECT_EQ(geometry.bodyTop, 22);
  EXPECT_EQ(geometry.bodyBottom, 106);
  EXPECT_EQ(geometry.arrowX, 150);
  EXPECT_TRUE(shape.contains(300, 106, 150, 2));  // the tip
  EXPECT_FALSE(shape.contains(300, 106, 60, 10)); // beside the arrow, above the body
  EXPECT_TRUE(shape.contains(300, 106, 60, 60));  // the body
  EXPECT_TRUE(shape.contains(300, 106, 60, 100)); // the body reaches the bottom edge
  // The point (60, 100) was inside with the arrow on top. With the arrow below, the body ends at
  // 84 and the same point is outside.
  TalvoDownloadCompletionShape down{150, false};
  EXPECT_TRUE(down.contains(300, 106, 150, 104));
  EXPECT_FALSE(down.contains(300, 106, 60, 100)); // beside the arrow, below the body
}

// The failure toast takes no argument and has one fixed text. The confirmation toast is given a
// language key and must show its translation, not the key.
TEST(DownloadNoticeToasts, TheFailureToastAlwaysSaysTheLinkFailedAndTheConfirmationToastItsKey) {
  TalvoDownloadFailureToast failure;
  EXPECT_EQ(failure.text(), AppLanguage::localized("download.invalidLink"));
  EXPECT_EQ(failure.get_name(), "download.failureToast");
  TalvoConfirmationToast confirmation("download.completed");
  EXPECT_EQ(confirmation.text(), AppLanguage::localized("download.completed"));
  EXPECT_EQ(confirmation.get_name(), "browser.confirmationToast");
}

TEST(DownloadShrinkingLabel, TextShrinksToFitDownToItsMinimumThenIsCut) {
  // The scale is available / natural, held between 0.72 and 1. 80 of 100 gives 0.8, 50 of 100
  // would give 0.5 and stops at 0.72, and 200 of 100 stays at 1. An empty text gives 1 without
  // dividing by zero, and negative room gives the minimum.
  const std::vector<std::tuple<int, int, double>> cases = {{100, 200, 1.0}, {100, 100, 1.0}, {100, 80, 0.8},
                                                           {100, 50, 0.72}, {0, 10, 1.0},    {100, -5, 0.72}};
  for (const auto& [natural, available, scale] : cases) {
    EXPECT_DOUBLE_EQ(downloadviews::shrinkScale(natural, available, 0.72), scale) << natural << " in " << available;
  }

  BrowserDownloadConfirmation longName;
  // With 304 characters the name cannot fit the card even at the smallest scale, so the label has
  // to reach its minimum.
  longName.fileName.assign(300, 'w');
  longName.fileName.append(".zip");
  Answers answers;
  TalvoDownloadConfirmationView view(longName, answers);
  ShownWidget shown(view);
  // A std::function is used because the lambda calls itself. Matching the ending picks the file
  // name's label out of any others of the same type.
  std::function<downloadviews::ShrinkingLabel*(Gtk::Widget&)> fileLabel =
      [&](Gtk::Widget& root) -> downloadviews::ShrinkingLabel* {
    auto* label = dynamic_cast<downloadviews::ShrinkingLabel*>(&root);
    if (label && label->get_text().raw().ends_with(".zip")) return label;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
      if (auto* found = fileLabel(*child)) return found;
    }
    return nullptr;
  };
  auto* label = fileLabel(view);
  ASSERT_NE(label, nullptr);
  // The scale is set during layout, so the first value read could still be 1.
  EXPECT_TRUE(testsupport::spinUntil([&] { return label->appliedScale() < 1; }));
  EXPECT_DOUBLE_EQ(label->appliedScale(), 0.72);
  EXPECT_LE(label->get_width(), 326);
}

// The buttons' texts read whole in every language at the card's narrowest
// width: they wrap instead of being cut ("Download Ag…").
TEST(DownloadConfirmationView, ButtonTextsAreNeverCut) {
  for (const char* tag : {"en", "zh-Hans", "de", "ru"}) {
    SCOPED_TRACE(tag);
    // The language is a shared setting, so it is stored before the view is built and reads its
    // texts.
    runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, tag);
    for (const bool isRedownload : {false, true}) {
      Answers answers;
      TalvoDownloadConfirmationView view({foundation::UUID(), "annual report.pdf", isRedownload}, answers);
      ShownWidget shown(view);
      for (const char* name : {"download.confirm.start", "download.confirm.cancel", "download.confirm.redownload"}) {
        auto* button = dynamic_cast<Gtk::Button*>(findNamed(view, name));
        ASSERT_NE(button, nullptr);
        // Each form hides some of these buttons, and a hidden one gets no width to measure.
        if (!button->is_visible()) continue;
        auto* label = dynamic_cast<Gtk::Label*>(button->get_child());
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(testsupport::spinUntil([&] { return label->get_width() > 0; }));
        // Two checks are needed: Pango reports text cut with an ellipsis, and the width comparison
        // below catches text that runs past the label.
        EXPECT_FALSE(pango_layout_is_ellipsized(label->get_layout()->gobj())) << name;
        int textWidth = 0, textHeight = 0;
        label->get_layout()->get_pixel_size(textWidth, textHeight);
        EXPECT_LE(textWidth, label->get_width()) << name;
      }
    }
  }
  // Clears the shared setting so that later tests do not run in the last language of the loop.
  runtime::UserDefaults::standard().remove(AppLanguage::storedTagKey);
}
