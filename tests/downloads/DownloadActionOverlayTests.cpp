// The download action overlay through its widgets: each trigger calls exactly
// one closure once, the share row is inert without a file, and presses inside
// a card's hit area reach nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downloads/views/TalvoDownloadOverlay.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

namespace {

using Log = std::vector<std::string>;
using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;
using testsupport::namedButton;
using testsupport::namedWidget;

// A completed record that feeds both cards. Whether Share is live does not come from it here: the
// file address is handed to the overlay separately, so tests pair the same record with a file or
// with none.
BrowserDownloadRecord finished() {
  return BrowserDownloadRecord(
      foundation::UUID::random(), "holiday.zip", *foundation::URL::parse("https://files.example.org/holiday.zip"),
      std::nullopt, 1, 10, 10, BrowserDownloadStatus::completed, foundation::Date::now(), std::nullopt, std::nullopt);
}

// Emits the signal straight on the GObject, so the handlers run before this returns and the button
// needs no window, size or pointer. That lets the first test click rows without calling show().
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Plays the end of a single press on the click gestures attached to this widget itself. GTK picks
// no child here, so x and y must be in the widget's own coordinates and what runs is the widget's
// own decision about that point.
void releaseAt(Gtk::Widget& widget, double x, double y) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    // The list model hands out a reference with each item, and the observed list is the caller's
    // too; both are dropped again below.
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) g_signal_emit_by_name(object, "released", 1, x, y);
    g_object_unref(object);
  }
  g_object_unref(controllers);
}

// Records what the overlay asked its owner.
struct Shown : TalvoDownloadOverlayOwner {
  Log log;
  Gtk::Window window;
  // Declared last: the log exists before the overlay is given its owner, and the overlay is
  // destroyed before the log and the window.
  TalvoDownloadOverlay overlay;

  explicit Shown(std::optional<foundation::URL> file)
      : overlay(DownloadOverlay::actions(finished()), std::move(file), *this) {}

  void dismissOverlay() override { log.push_back("dismiss"); }
  void openDownload() override { log.push_back("open"); }
  void shareDownload() override { log.push_back("share"); }
  void requestDownloadDeletion() override { log.push_back("requestDelete"); }
  void confirmDownloadDeletion() override { log.push_back("confirmDelete"); }
  // Needed before a test uses coordinates: until GTK has laid the window out, the hit area is
  // empty. The width of 500 is what the later margin checks count on.
  bool show() {
    window.set_default_size(500, 700);
    window.set_child(overlay);
    window.present();
    return testsupport::spinUntil([&] { return overlay.get_width() == 500 && overlay.hitArea().get_width() > 0; });
  }
};

const auto file = foundation::URL::fileURL("/tmp/downloads/holiday (1).zip");

TEST(DownloadActionOverlay, EachRowCallsItsOwnClosureOnceAndNothingElse) {
  const std::pair<const char*, const char*> rows[] = {{"downloads.action.tq_ic_next_down", "open"},
                                                      {"downloads.action.tq_ic_delete", "requestDelete"}};
  for (const auto& [row, closure] : rows) {
    // A new overlay for each row, so the log holds what this one click caused and a second or
    // foreign call would show up.
    Shown shown(file);
    click(namedButton(shown.overlay, row));
    EXPECT_EQ(shown.log, Log{closure});
  }
  Shown shown(file);
  auto* share = dynamic_cast<Gtk::Button*>(testsupport::findWidget(shown.overlay, "downloads.action.tq_ic_share"));
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->get_name(), "downloads.action.tq_ic_share");
  click(*share);
  EXPECT_EQ(shown.log, Log{"share"});
  EXPECT_NE(dynamic_cast<Gtk::Button*>(testsupport::findWidget(shown.overlay, "downloads.action.tq_ic_next_down")),
            nullptr);
  EXPECT_NE(dynamic_cast<Gtk::Button*>(testsupport::findWidget(shown.overlay, "downloads.action.tq_ic_delete")),
            nullptr);
}

TEST(DownloadActionOverlay, WithoutAFileTheShareRowIsDimmedAndInert) {
  Shown shown(std::nullopt);
  ASSERT_TRUE(shown.show());
  Gtk::Widget& share = namedWidget<Gtk::Widget>(shown.overlay, "downloads.overlay.inertShare");
  EXPECT_EQ(dynamic_cast<Gtk::Button*>(&share), nullptr);
  EXPECT_TRUE(share.get_visible());
  // A widget that cannot be targeted lets the pointer through to what lies behind it. A press on
  // the row therefore ends at the overlay's own gesture, which is why the presses below are
  // released on the overlay.
  EXPECT_FALSE(share.get_can_target());
  EXPECT_NE(share.get_name(), "downloads.action.tq_ic_share");
  // A press on it lies inside the card: nothing, as on the card's insets and divider.
  const auto card = shown.overlay.hitArea();
  double x = 0, y = 0;
  // Turns a point inside the row into overlay coordinates, the ones releaseAt needs.
  ASSERT_TRUE(share.translate_coordinates(shown.overlay, 100, 30, x, y));
  releaseAt(shown.overlay, x, y);
  releaseAt(shown.overlay, card.get_x() + 150, card.get_y() + 5);
  ASSERT_TRUE(namedWidget<Gtk::Widget>(shown.overlay, "downloads.overlay.divider")
                  .translate_coordinates(shown.overlay, 10, 0, x, y));
  releaseAt(shown.overlay, x, y);
  EXPECT_TRUE(shown.log.empty());
  EXPECT_EQ(card.get_width(), TalvoDownloadOverlay::actionCardWidth);
  // Open and Delete still answer.
  click(namedButton(shown.overlay, "downloads.action.tq_ic_next_down"));
  click(namedButton(shown.overlay, "downloads.action.tq_ic_delete"));
  EXPECT_EQ(shown.log, (Log{"open", "requestDelete"}));
}

TEST(DownloadActionOverlay, TheConfirmationCardInPlaceWithItsMarginsAndButtons) {
  Shown shown(file);
  ASSERT_TRUE(shown.show());
  releaseAt(shown.overlay, 10, 10); // the backdrop beside the action card
  EXPECT_EQ(shown.log, Log{"dismiss"});
  shown.log.clear();

  // The same overlay switches cards; the action card stays in the tree but hidden, so both can
  // still be looked up by name.
  shown.overlay.update(DownloadOverlay::deletion(finished()), file);
  EXPECT_FALSE(namedWidget<Gtk::Widget>(shown.overlay, "downloads.overlay.actions").get_visible());
  EXPECT_TRUE(namedWidget<Gtk::Widget>(shown.overlay, "downloads.overlay.confirmation").get_visible());
  EXPECT_EQ(namedWidget<Gtk::Label>(shown.overlay, "downloads.overlay.fileName").get_text(), "holiday.zip");
  // The new card gets its size in a later layout pass, so this waits. 500 less 32 px on both sides
  // gives 436.
  TALVO_WAIT_UNTIL(
      namedWidget<Gtk::Widget>(shown.overlay, "downloads.overlay.confirmation").get_allocation().get_width() ==
      500 - 64);
  const auto area = shown.overlay.hitArea();
  // The hit area is wider than the card: it runs from 0 to 500 while the card covers 32 to 468. So
  // x = 10 and x = 490 count as inside and do nothing.
  EXPECT_EQ(area.get_x(), 0);
  EXPECT_EQ(area.get_width(), 500);
  // In the 32 px margin beside the card: nothing. Above and below it: dismiss.
  releaseAt(shown.overlay, 10, area.get_y() + area.get_height() / 2.0);
  releaseAt(shown.overlay, 490, area.get_y() + 5);
  EXPECT_TRUE(shown.log.empty());
  releaseAt(shown.overlay, 250, area.get_y() - 5);
  releaseAt(shown.overlay, 250, area.get_y() + area.get_height() + 5);
  EXPECT_EQ(shown.log, (Log{"dismiss", "dismiss"}));

  shown.log.clear();
  // Cancel reports the same dismissal as a press on the backdrop; the owner cannot tell them
  // apart.
  click(namedButton(shown.overlay, "downloads.overlay.cancel"));
  click(namedButton(shown.overlay, "downloads.overlay.confirm"));
  EXPECT_EQ(shown.log, (Log{"dismiss", "confirmDelete"}));
}

} // namespace
