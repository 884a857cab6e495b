/*
 * Shows the real menu view in a window and checks its rows, placement, presses and titles, and
 * then the buttons of the share sheet. ShownMenu owns the window and the view and notes each
 * callback as a string, an action by its raw name and a dismissal as dismiss, so a test can
 * compare what happened in order. Layout needs turns of the main loop, so a test checks settled
 * before it reads sizes or positions, and spins again where an effect may come later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"
#include "web/contextmenu/TalvoWebContextMenuView.h"
#include "web/contextmenu/WebContextShareSheet.h"

namespace {

using Action = WebContextMenuAction;
using Kind = nembra::WebPageContextElement::Kind;
using testsupport::namedWidget;

WebContextMenuPresentation presentation(Kind kind) {
  return {foundation::UUID::random(),
          {kind, foundation::URL::parse("https://a.example/p").value(), std::nullopt, "A link"},
          std::nullopt,
          std::nullopt};
}

// A menu shown alone in a window, with every call it makes recorded.
struct ShownMenu {
  std::vector<std::string> calls;
  Gtk::Window window;
  std::unique_ptr<TalvoWebContextMenuView> view;
  // A constructor can't use ASSERT_TRUE, so the outcome of the wait is kept for the test to check.
  bool settled = false;

  explicit ShownMenu(WebContextMenuPresentation shown, int width = 800, int height = 600) {
    view = std::make_unique<TalvoWebContextMenuView>(
        std::move(shown), [this](Action action) { calls.push_back(std::string(toRaw(action))); },
        [this] { calls.push_back("dismiss"); });
    window.set_default_size(width, height);
    window.set_child(*view);
    window.present();
    settled = testsupport::spinUntil([&] {
      return view->get_width() == width && view->get_height() == height && view->cardFrame().get_height() > 0;
    });
  }
  ~ShownMenu() {
    // The view belongs to the unique_ptr, so it leaves the window before either of them is
    // destroyed.
    window.unset_child();
    window.destroy();
  }

  std::vector<Gtk::Button*> rowsInOrder() {
    std::vector<Gtk::Button*> rows;
    // Walks the card's direct children, so the rows come in the card's own order; children that
    // are no buttons are passed over.
    for (auto* child = namedWidget<Gtk::Widget>(*view, "webContextMenu.card").get_first_child(); child;
         child = child->get_next_sibling()) {
      if (auto* button = dynamic_cast<Gtk::Button*>(child)) rows.push_back(button);
    }
    return rows;
  }
  Gtk::Label& title(Gtk::Button& row) { return *dynamic_cast<Gtk::Label*>(row.get_child()); }
};

TEST(TalvoWebContextMenuView, ShowsTheRowsOfTheKindAsNamedTitledRowsInABottomCard) {
  struct Case {
    Kind kind;
    std::vector<std::string> names;
  };
  for (const auto& c : {Case{Kind::link, {"openInTab", "copyLinkText", "copyLink", "share"}},
                        Case{Kind::image, {"viewImage", "saveImage", "searchImage"}}}) {
    ShownMenu shown(presentation(c.kind));
    ASSERT_TRUE(shown.settled);
    const auto rows = shown.rowsInOrder();
    ASSERT_EQ(rows.size(), c.names.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
      EXPECT_EQ(rows[index]->get_name().raw(), "webContextMenu." + c.names[index]);
      auto& label = shown.title(*rows[index]);
      EXPECT_EQ(label.get_text().raw(), AppLanguage::localized("contextMenu." + c.names[index]));
      EXPECT_EQ(label.get_lines(), 2);
      EXPECT_EQ(label.get_ellipsize(), Pango::EllipsizeMode::END);
      EXPECT_GE(rows[index]->get_height(), 52);
    }
    // A title too long for two lines is cut at two.
    auto& first = shown.title(*rows.front());
    // The height of a short title serves as the measure: the long text must grow past it but stay
    // within two such lines, with 2 pixels of slack.
    const int oneLine = first.get_height();
    first.set_text("Wwwwwwwwww Wwwwwwwwww Wwwwwwwwww Wwwwwwwwww Wwwwwwwwww Wwwwwwwwww Wwwwwwwwww Wwwwwwwwww");
    ASSERT_TRUE(testsupport::spinUntil([&] { return first.get_height() > oneLine; }));
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_LE(first.get_height(), 2 * oneLine + 2);
    const auto frame = shown.view->cardFrame();
    EXPECT_EQ(frame.get_width(), 230);
    // Centred across the 800 pixel window: (800 - 230) / 2 puts the left edge at 285. The next
    // check holds the bottom edge to the window's, at 600.
    EXPECT_EQ(frame.get_x(), (800 - 230) / 2);
    EXPECT_EQ(frame.get_y() + frame.get_height(), 600);
  }
}

TEST(TalvoWebContextMenuView, ARowPerformsItsActionAndThePressesBesideTheCardDismiss) {
  ShownMenu shown(presentation(Kind::link));
  ASSERT_TRUE(shown.settled);
  // Focus given to the view has to pass on to the first row.
  EXPECT_TRUE(shown.view->grab_focus());
  // The window's focus widget; whether the window itself is active is up to the display.
  EXPECT_TRUE(shown.view->rowButton(Action::openInTab)->is_focus());
  click(*shown.view->rowButton(Action::copyLink));
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"copyLink"}));
  EXPECT_EQ(shown.view->rowButton(Action::viewImage), nullptr);

  // The card's padding, above its first row, takes the press and does nothing.
  const auto frame = shown.view->cardFrame();
  // 4 pixels below the top edge and, in the next press, 3 pixels in from the left edge: both
  // inside the card but beside its rows.
  pressAt(*shown.view, frame.get_x() + frame.get_width() / 2.0, frame.get_y() + 4);
  pressAt(*shown.view, frame.get_x() + 3, frame.get_y() + frame.get_height() / 2.0);
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"copyLink"}));

  shown.calls.clear();
  pressAt(*shown.view, 20, 20);
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"dismiss"}));
  shown.calls.clear();
  // With the card's left edge at 285 this is x 284, in the last pixel row of the window: level
  // with the card, but outside it.
  pressAt(*shown.view, frame.get_x() - 1, 599); // just left of the card
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"dismiss"}));
  shown.calls.clear();
  ASSERT_TRUE(activateShortcut(*shown.view, "Escape"));
  // The dismissal runs on a later turn of the main loop.
  TALVO_WAIT_UNTIL(!shown.calls.empty());
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"dismiss"}));
}

TEST(TalvoWebContextMenuView, TheWindowMayRemoveTheViewInsidePerform) {
  std::vector<std::string> calls;
  Gtk::Window window;
  std::unique_ptr<TalvoWebContextMenuView> view;
  // The callback destroys the view while the click on its own button is still being handled, so
  // the view may touch none of its members once it has called out.
  view = std::make_unique<TalvoWebContextMenuView>(
      presentation(Kind::image),
      [&](Action action) {
        calls.push_back(std::string(toRaw(action)));
        window.unset_child();
        view.reset(); // the window removes the menu before acting
      },
      [&] { calls.push_back("dismiss"); });
  window.set_child(*view);
  window.present();
  ASSERT_TRUE(testsupport::spinUntil([&] { return view->cardFrame().get_height() > 0; }));
  click(*view->rowButton(Action::saveImage));
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, (std::vector<std::string>{"saveImage"}));
  window.destroy();
}

TEST(TalvoWebContextMenuView, TitlesFollowTheAppLanguage) {
  ShownMenu shown(presentation(Kind::link));
  ASSERT_TRUE(shown.settled);
  auto& defaults = runtime::UserDefaults::standard();
  defaults.setString(AppLanguage::storedTagKey, "zh-Hans");
  auto* row = shown.view->rowButton(Action::openInTab);
  // Read with no turn of the main loop in between, so the label must have its new text by the time
  // setString returns.
  EXPECT_EQ(shown.title(*row).get_text().raw(), AppLanguage::localizedIn("zh-Hans", "contextMenu.openInTab"));
  EXPECT_NE(shown.title(*row).get_text().raw(), AppLanguage::localizedIn("en", "contextMenu.openInTab"));
  defaults.setString(AppLanguage::storedTagKey, "en");
  EXPECT_EQ(shown.title(*row).get_text().raw(), AppLanguage::localizedIn("en", "contextMenu.openInTab"));
  defaults.setString(AppLanguage::storedTagKey, "");
}

// The share sheets open as windows of their own; finds the newest one's actions
// (its buttons but Cancel, by widget name).
std::vector<std::string> shareSheetButtons(Gtk::Window& parent) {
  std::vector<std::string> labels;
  for (Gtk::Window* each : Gtk::Window::list_toplevels()) {
    // Keeps to the visible windows that are transient for this parent, which leaves out the parent
    // itself and sheets already closed.
    if (each->get_transient_for() != &parent || !each->get_visible()) continue;
    std::vector<Gtk::Widget*> pending{each->get_child()};
    while (!pending.empty()) {
      Gtk::Widget* widget = pending.back();
      pending.pop_back();
      if (!widget) continue;
      if (auto* button = dynamic_cast<Gtk::Button*>(widget); button && button->get_name() != "share.cancel")
        labels.push_back(button->get_name());
      // Children are pushed in order and popped from the back, so siblings come out reversed; a
      // caller that expects more than one name sorts first.
      for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling()) pending.push_back(child);
    }
    // Closes each sheet after reading it, or the next call would count its buttons again.
    each->close();
  }
  testsupport::spinFor(std::chrono::milliseconds(50));
  return labels;
}

TEST(WebContextShareSheet, LinkTextIsOnlyCopiedWhileAnAddressCanAlsoBeOpened) {
  Gtk::Window parent;
  parent.present();
  // The first line is the link's text, so the whole is no address and the sheet offers no way to
  // open it.
  WebContextShareSheet::present(parent, "A link\nhttps://a.example/p");
  EXPECT_EQ(shareSheetButtons(parent), (std::vector<std::string>{"share.copy"}));
  WebContextShareSheet::present(parent, "https://a.example/p");
  auto labels = shareSheetButtons(parent);
  std::sort(labels.begin(), labels.end());
  std::vector<std::string> expected{"share.copy", "share.openWith"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(labels, expected);
  parent.destroy();
}

} // namespace
