// The task menu, the custom task input and the progress card in a shown
// window, driven through their buttons, backdrop, keys and editor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/tasks/TalvoBrowserTaskProgressView.h"
#include "ai/tasks/TalvoCustomTaskInputView.h"
#include "ai/tasks/TalvoTaskMenuView.h"
#include "aitasks/ControllerSignals.h"
#include "language/AppLanguage.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

using aitasktest::settle;
using Status = TalvoBrowserTaskProgress::Status;
using testsupport::namedButton;
using testsupport::namedWidget;

namespace {

// Shows one task card at a time in a real window and checks its size, its text and which closure
// each way of pressing or closing it calls. ShownCard takes over the view and presses the backdrop
// or the card through the view's first child, where the click gestures sit. The closures count
// their calls in locals of the test. Waiting for an exact count shows that an input arrived and
// also that none before it was counted twice.
template <typename View>
struct ShownCard {
  std::unique_ptr<View> view;
  Gtk::Window window;

  explicit ShownCard(std::unique_ptr<View> made, int width = 900, int height = 700) : view(std::move(made)) {
    window.set_default_size(width, height);
    window.set_child(*view);
    window.present();
    // The card's size is worked out from the view's allocation, so both must be there before a
    // test compares sizes or presses at a position.
    EXPECT_TRUE(testsupport::spinUntil([&] { return view->get_width() == width && view->cardSize().width > 0; }));
  }
  // Takes the view out of the window and destroys it first, so the window goes last and holds no
  // child.
  ~ShownCard() {
    window.unset_child();
    view.reset();
  }
  // The layer with the backdrop: presses beside the card and on it.
  Gtk::Widget& layer() { return *view->get_first_child(); }
  // Cards keep at least 16 points from each edge, so (4, 4) lies on the backdrop at any window
  // size.
  void pressBackdrop() { aitasktest::clickAt(layer(), 4, 4); }
  void pressCard() { aitasktest::clickAt(layer(), view->get_width() / 2.0, view->get_height() / 2.0); }
};

} // namespace

TEST(TaskMenuView, RowsBackdropCloseAndEscapeEachCallTheirClosureOnce) {
  int custom = 0, dismissed = 0;
  ShownCard shown(std::make_unique<TalvoTaskMenuView>(TalvoTaskMenuInputs{
      .bottomPadding = 12,
      .runNewsAnchor = {},
      .showCustomTask = [&] { ++custom; },
      .dismiss = [&] { ++dismissed; },
  }));
  EXPECT_EQ(shown.view->get_name().raw(), "task.menu");
  // 900 by 700 less 16 points on each side leaves 868 by 668, more than the menu's largest size,
  // so the card stops at 520 by 240.
  EXPECT_EQ(shown.view->cardSize(), (PanelSize{520, 240}));
  // The news anchor's run belongs to the read-aloud sheets: its row waits disabled.
  EXPECT_FALSE(namedButton(*shown.view, "task.newsAnchor").get_sensitive());

  // The press on the card comes first, while the count is still 0, and clickAt runs the main loop
  // before it returns, so a dismissal by mistake would show here.
  shown.pressCard();
  EXPECT_EQ(dismissed, 0);
  shown.pressBackdrop();
  TALVO_WAIT_UNTIL(dismissed == 1);
  aitasktest::click(shown.view->closeButton());
  TALVO_WAIT_UNTIL(dismissed == 2);
  aitasktest::triggerShortcut(*shown.view, GDK_KEY_Escape);
  TALVO_WAIT_UNTIL(dismissed == 3);
  aitasktest::click(namedButton(*shown.view, "task.custom"));
  TALVO_WAIT_UNTIL(custom == 1);
  // Choosing the custom task does not dismiss the menu as well; that is left to the closure's
  // owner.
  EXPECT_EQ(dismissed, 3);
}

TEST(TaskMenuView, AGivenNewsAnchorRunMakesItsRowLive) {
  int runs = 0;
  ShownCard shown(
      std::make_unique<TalvoTaskMenuView>(TalvoTaskMenuInputs{
          .bottomPadding = 12, .runNewsAnchor = [&] { ++runs; }, .showCustomTask = [] {}, .dismiss = [] {}}),
      300, 200);
  // Here the window is the limit: 300 - 32 = 268 and 200 - 32 = 168.
  EXPECT_EQ(shown.view->cardSize(), (PanelSize{268, 168}));
  ASSERT_TRUE(namedButton(*shown.view, "task.newsAnchor").get_sensitive());
  aitasktest::click(namedButton(*shown.view, "task.newsAnchor"));
  TALVO_WAIT_UNTIL(runs == 1);
}

TEST(CustomTaskInputView, RunWaitsForAnInstructionAndHandsItOverTrimmed) {
  std::vector<std::string> runs;
  int dismissed = 0;
  ShownCard shown(std::make_unique<TalvoCustomTaskInputView>(TalvoCustomTaskInputs{
      .run = [&](const std::string& text) { runs.push_back(text); },
      .dismiss = [&] { ++dismissed; },
  }));
  EXPECT_EQ(shown.view->cardSize(), (PanelSize{640, 440}));
  // Typing starts at once in the editor.
  TALVO_WAIT_UNTIL(gtk_root_get_focus(GTK_ROOT(shown.window.gobj())) == GTK_WIDGET(shown.view->editor().gobj()));
  EXPECT_FALSE(namedButton(*shown.view, "task.run").get_sensitive());

  auto buffer = shown.view->editor().get_buffer();
  // U+3000, the full-width space of Chinese and Japanese text, counts as white space too, so this
  // text is still no instruction.
  buffer->set_text(" \t\n \u3000");
  EXPECT_FALSE(namedButton(*shown.view, "task.run").get_sensitive());
  // The signal is emitted directly and so reaches even a disabled button: the run handler itself
  // has to refuse blank text.
  aitasktest::click(namedButton(*shown.view, "task.run"));
  EXPECT_TRUE(runs.empty());

  // Only the ends are trimmed; the line break between the two lines must reach the closure.
  buffer->set_text("\n  Find the prices\nand compare them  \n");
  ASSERT_TRUE(namedButton(*shown.view, "task.run").get_sensitive());
  aitasktest::click(namedButton(*shown.view, "task.run"));
  TALVO_WAIT_UNTIL(runs.size() == 1U);
  EXPECT_EQ(runs.front(), "Find the prices\nand compare them");
  // The window decides what closes: the text stays.
  EXPECT_EQ(shown.view->prompt(), "\n  Find the prices\nand compare them  \n");
  EXPECT_EQ(dismissed, 0);

  shown.pressBackdrop();
  TALVO_WAIT_UNTIL(dismissed == 1);
  aitasktest::triggerShortcut(*shown.view, GDK_KEY_Escape);
  TALVO_WAIT_UNTIL(dismissed == 2);
  aitasktest::click(namedButton(*shown.view, "task.customInput.cancel"));
  TALVO_WAIT_UNTIL(dismissed == 3);
  EXPECT_EQ(runs.size(), 1U);
}

TEST(TaskProgressView, ControlsCancelWhileRunningAndDismissOnceEnded) {
  int cancels = 0, dismisses = 0;
  ShownCard shown(std::make_unique<TalvoBrowserTaskProgressView>(
      TalvoBrowserTaskProgress{Status::running, "task.title", {"Same", "Same", "Other"}, "Note"},
      TalvoBrowserTaskProgressInputs{.cancel = [&] { ++cancels; }, .dismiss = [&] { ++dismisses; }}));
  auto& view = *shown.view;
  // This reference is used again after the update below, so the card has to relabel the same
  // button and not build a new one.
  auto& footer = namedButton(view, "task.progress.action");
  // The detail line while it is shown.
  auto shownDetail = [&]() -> Gtk::Label* {
    auto& detail = namedWidget<Gtk::Label>(view, "task.progress.detail");
    return detail.get_visible() ? &detail : nullptr;
  };
  EXPECT_EQ(view.cardSize(), (PanelSize{600, 500}));
  // A title that looks like a key is shown as it is; repeated steps all show.
  EXPECT_EQ(view.titleLabel().get_text().raw(), "task.title");
  EXPECT_EQ(view.shownSteps(), (std::vector<std::string>{"Same", "Same", "Other"}));
  ASSERT_NE(shownDetail(), nullptr);
  EXPECT_FALSE(shownDetail()->has_css_class("failed"));
  EXPECT_EQ(footer.get_label().raw(), AppLanguage::localized("common.cancel"));

  // The backdrop never closes the card.
  shown.pressBackdrop();
  aitasktest::click(view.closeButton());
  aitasktest::click(footer);
  aitasktest::triggerShortcut(view, GDK_KEY_Escape);
  // Four inputs, three cancels: the close button, the footer and Escape each count once, and a
  // backdrop that counted would make it 4.
  TALVO_WAIT_UNTIL(cancels == 3);
  EXPECT_EQ(dismisses, 0);

  // An update replaces the steps instead of adding to them, and the same note now carries the
  // failed style.
  view.update({Status::failed, "Task", {"Same"}, "Note"});
  EXPECT_EQ(view.shownSteps(), (std::vector<std::string>{"Same"}));
  ASSERT_NE(shownDetail(), nullptr);
  EXPECT_TRUE(shownDetail()->has_css_class("failed"));
  EXPECT_EQ(footer.get_label().raw(), AppLanguage::localized("common.done"));
  shown.pressBackdrop();
  aitasktest::click(view.closeButton());
  aitasktest::click(footer);
  aitasktest::triggerShortcut(view, GDK_KEY_Escape);
  // The same three controls now dismiss, and the cancel count stays at 3: the status at the time
  // of the press decides which closure runs.
  TALVO_WAIT_UNTIL(dismisses == 3);
  EXPECT_EQ(cancels, 3);

  // Without a detail the label is hidden, so no note from the failed state is left behind.
  view.update({Status::done, "Task", {}, std::nullopt});
  EXPECT_TRUE(view.shownSteps().empty());
  EXPECT_EQ(shownDetail(), nullptr);
}

TEST(TaskProgressView, ARunningCardsCancelComesAheadOfItsRedraws) {
  // The spinner asks for frame after frame; on a slow machine they run back to back,
  // and a press that waited behind them would never be answered.
  int cancels = 0;
  ShownCard shown(std::make_unique<TalvoBrowserTaskProgressView>(
      TalvoBrowserTaskProgress{Status::running, "Task", {"Reading"}, std::nullopt},
      TalvoBrowserTaskProgressInputs{.cancel = [&] { ++cancels; }, .dismiss = [] {}}));
  // Emitted without click(), which would spin the main loop and let the cancel run before the idle
  // below is queued.
  g_signal_emit_by_name(namedButton(*shown.view, "task.progress.action").gobj(), "clicked");
  // Empty until the idle has run, which tells "not reached yet" from "reached with 0 cancels".
  std::optional<int> cancelsAtRedraw;
  // This idle waits at the priority GTK redraws with. A cancel put off to the default idle
  // priority would come after it, and 0 would be recorded instead of 1.
  Glib::signal_idle().connect_once([&] { cancelsAtRedraw = cancels; }, GDK_PRIORITY_REDRAW);
  TALVO_WAIT_UNTIL(cancelsAtRedraw.has_value());
  EXPECT_EQ(*cancelsAtRedraw, 1);
}
