/*
 * Shows the redirect prompt in a real GTK window and checks its form, texts, answers, pointer
 * targets and layout. ShownPrompt builds the window, turns each of the three callbacks into a word
 * in its answers list, and runs the main loop until the layout is done. Tests assert settled
 * before anything else, because sizes and pointer positions mean nothing earlier. The request's
 * attempt count alone picks the form here: a bar below 3, a card from 3 on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "web/redirect/TalvoExternalRedirectPrompt.h"

namespace {

using Form = TalvoExternalRedirectPrompt::Form;

// The site's name is also put into the target's query, so a text that shows either address would
// contain "shop" or "weixin".
ExternalRedirectRequest request(std::int64_t count, bool isPrivate = false) {
  return ExternalRedirectRequest{foundation::UUID::random(), "shop.example",
                                 foundation::URL::parse("weixin://dl/chat?shop.example").value(), count, isPrivate};
}

// A prompt shown alone in a window, with every answer recorded.
struct ShownPrompt {
  // One word for each callback in the order they came, so a test can check both the number and the
  // sequence of answers.
  std::vector<std::string> answers;
  Gtk::Window window;
  std::unique_ptr<TalvoExternalRedirectPrompt> prompt;

  ShownPrompt(ExternalRedirectRequest shown, int width = 1000, int height = 700, double bottomPadding = 12) {
    prompt = std::make_unique<TalvoExternalRedirectPrompt>(
        std::move(shown), bottomPadding, [this] { answers.push_back("allow"); },
        [this] { answers.push_back("alwaysBlock"); }, [this] { answers.push_back("dismiss"); });
    window.set_default_size(width, height);
    window.set_child(*prompt);
    window.present();
    // GTK lays widgets out only while the main loop runs. Waiting for the prompt's exact size and
    // a panel with some height makes later measurements reliable, and the result is kept for the
    // test to assert.
    settled = testsupport::spinUntil([&] {
      return prompt->get_width() == width && prompt->get_height() == height && prompt->panelFrame().get_height() > 0;
    });
  }
  // The prompt is owned by this struct and not by the window, so it is taken out before the window
  // is destroyed.
  ~ShownPrompt() {
    window.unset_child();
    window.destroy();
  }

  // The widget a pointer press at (x, y) of the prompt lands on.
  Gtk::Widget* pick(double x, double y) {
    // The coordinates are relative to the prompt, not to the window. The wrapper for the prompt's
    // own widget is the same object, so callers can compare pointers.
    return Glib::wrap(gtk_widget_pick(GTK_WIDGET(prompt->gobj()), x, y, GTK_PICK_DEFAULT));
  }

  // A control of the shown form, or nullptr when that form has none.
  Gtk::Widget* control(const char* name) { return testsupport::findWidget(*prompt, name); }
  // The two forms name their allow button differently, so the name has to follow the form shown.
  Gtk::Button& allowButton() {
    return testsupport::namedButton(*prompt,
                                    prompt->form() == Form::card ? "external.allowRedirect" : "external.allow");
  }

  std::vector<std::string> shownTexts() {
    std::vector<std::string> texts{prompt->titleLabelForTesting().get_text(), allowButton().get_label()};
    // A control the form lacks comes back as nullptr, which the cast passes on, so its text is
    // left out.
    if (auto* hint = dynamic_cast<Gtk::Label*>(control("external.hint"))) texts.push_back(hint->get_text());
    if (auto* block = dynamic_cast<Gtk::Button*>(control("external.alwaysBlock"))) texts.push_back(block->get_label());
    return texts;
  }

  bool settled = false;
};

TEST(ExternalRedirectPrompt, TheThirdAttemptTurnsTheBarIntoTheCardWithABlockButton) {
  struct Case {
    std::int64_t count;
    bool isPrivate;
    Form form;
  };
  // 2 and 3 sit on either side of the change. -1 shows that a count below the normal range still
  // gives the bar, and 40 that the card stays for higher counts.
  for (const auto& c : {Case{-1, false, Form::compactBar}, Case{1, false, Form::compactBar},
                        Case{2, false, Form::compactBar}, Case{3, false, Form::card}, Case{3, true, Form::card},
                        Case{40, false, Form::card}}) {
    ShownPrompt shown(request(c.count, c.isPrivate));
    ASSERT_TRUE(shown.settled);
    EXPECT_EQ(shown.prompt->form(), c.form) << c.count;
    const bool card = c.form == Form::card;
    // The forms exclude each other's extra control: the card has the block button and no close
    // button, the bar the reverse.
    EXPECT_EQ(shown.control("external.alwaysBlock") != nullptr, card) << c.count;
    EXPECT_EQ(shown.control("external.close") != nullptr, !card) << c.count;
    EXPECT_TRUE(shown.allowButton().is_ancestor(*shown.prompt));
    EXPECT_EQ(shown.prompt->titleLabelForTesting().get_text().raw(),
              AppLanguage::localized(card ? "external.repeatedPrompt" : "external.leavingBrowser"));
    // Neither the site nor the target is named.
    for (const auto& text : shown.shownTexts()) {
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find("shop"), std::string::npos) << text;
      EXPECT_EQ(text.find("weixin"), std::string::npos) << text;
    }
  }
}

// The prompt does not retire itself after an answer: one prompt takes three in a row and reports
// each. Removing it is left to whoever shows it. Escape counts as "dismiss" in both forms.
TEST(ExternalRedirectPrompt, EachControlCallsItsAnswerOnce) {
  ShownPrompt bar(request(2));
  ASSERT_TRUE(bar.settled);
  click(bar.allowButton());
  click(testsupport::namedButton(*bar.prompt, "external.close"));
  EXPECT_TRUE(activateShortcut(*bar.prompt, "Escape"));
  EXPECT_EQ(bar.answers, (std::vector<std::string>{"allow", "dismiss", "dismiss"}));

  ShownPrompt card(request(3));
  ASSERT_TRUE(card.settled);
  click(testsupport::namedButton(*card.prompt, "external.alwaysBlock"));
  click(card.allowButton());
  EXPECT_TRUE(activateShortcut(*card.prompt, "Escape"));
  EXPECT_EQ(card.answers, (std::vector<std::string>{"alwaysBlock", "allow", "dismiss"}));
}

TEST(ExternalRedirectPrompt, TheDimmedAreaDismissesOnlyTheCard) {
  ShownPrompt bar(request(1));
  ASSERT_TRUE(bar.settled);
  // Above the bar a press lands on the prompt itself, which swallows it.
  EXPECT_EQ(bar.pick(20, 20), bar.prompt.get());
  EXPECT_TRUE(bar.answers.empty());

  ShownPrompt card(request(3));
  ASSERT_TRUE(card.settled);
  auto* backdrop = dynamic_cast<Gtk::Button*>(card.control("external.backdrop"));
  ASSERT_NE(backdrop, nullptr);
  // The press may land on the button or on a child inside it; both count as the backdrop.
  EXPECT_TRUE(card.pick(20, 20)->is_ancestor(*backdrop) || card.pick(20, 20) == backdrop);
  const auto frame = card.prompt->panelFrame();
  // Halfway across the panel and 8 pixels below its top edge, so surely inside it.
  auto* onCard = card.pick(frame.get_x() + frame.get_width() / 2.0, frame.get_y() + 8);
  EXPECT_TRUE(onCard == &card.prompt->panel() || onCard->is_ancestor(card.prompt->panel()));
  click(*backdrop);
  EXPECT_EQ(card.answers, std::vector<std::string>{"dismiss"});
}

TEST(ExternalRedirectPrompt, BarAndCardKeepTheirWidthsAndDistanceFromTheBottom) {
  struct Case {
    std::int64_t count;
    int width;
    double bottomPadding;
    int panelWidth;
    int gapBelow;
  };
  // The bar is at most 680 wide and leaves 12 on each side: 500 - 24 = 476. The card is at most
  // 540 and leaves 16: 500 - 32 = 468. The bar's gap follows the bottom padding, 12 or 40, while
  // the card's stays 28 for both.
  for (const auto& c : {Case{1, 1200, 12, 680, 12}, Case{1, 500, 12, 476, 12}, Case{2, 900, 40, 680, 40},
                        Case{3, 1200, 12, 540, 28}, Case{3, 500, 40, 468, 28}}) {
    ShownPrompt shown(request(c.count), c.width, 700, c.bottomPadding);
    ASSERT_TRUE(shown.settled);
    const auto frame = shown.prompt->panelFrame();
    EXPECT_EQ(frame.get_width(), c.panelWidth) << c.count << " in " << c.width;
    // The panel is centred: 476 in 500 leaves 24, so it starts at 12.
    EXPECT_EQ(frame.get_x(), (c.width - c.panelWidth) / 2) << c.count << " in " << c.width;
    // 700 is the window height, so this is the space left under the panel.
    EXPECT_EQ(700 - (frame.get_y() + frame.get_height()), c.gapBelow) << c.count << " in " << c.width;
  }

  // A long title wraps; the buttons keep their size.
  ShownPrompt narrow(request(1), 320);
  ShownPrompt wide(request(1), 1200);
  ASSERT_TRUE(narrow.settled && wide.settled);
  EXPECT_EQ(narrow.allowButton().get_width(), wide.allowButton().get_width());
  EXPECT_EQ(narrow.control("external.close")->get_width(), 40);
  // Equal heights are accepted too, since the title may fit on one line even at 320.
  EXPECT_GE(narrow.prompt->titleLabelForTesting().get_height(), wide.prompt->titleLabelForTesting().get_height());
}

} // namespace
