// The import method sheet in both variants: rows, names, list heights, the
// card's width, and that each way out calls dismiss once and the card does not.
#include <gtest/gtest.h>

#include "reader/library/views/ReaderHomeImportMethodSheet.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

namespace {

struct Calls {
  int newDownload = 0, local = 0, wifi = 0, dismiss = 0;
};

ReaderHomeImportMethodActions actionsFor(Calls& calls, bool downloads) {
  ReaderHomeImportMethodActions actions;
  if (downloads) actions.newDownload = [&calls] { ++calls.newDownload; };
  actions.localImport = [&calls] { ++calls.local; };
  actions.wifiTransfer = [&calls] { ++calls.wifi; };
  actions.dismiss = [&calls] { ++calls.dismiss; };
  return actions;
}

void click(Gtk::Widget& root, const std::string& name) {
  auto* button = testsupport::findWidget(root, name);
  ASSERT_NE(button, nullptr) << name;
  g_signal_emit_by_name(button->gobj(), "clicked");
}

} // namespace

TEST(ReaderImportSheet, CardWidthFollowsTheWindow) {
  EXPECT_EQ(importSheetCardWidth(300), 252);
  EXPECT_EQ(importSheetCardWidth(500), 380);
  EXPECT_EQ(importSheetCardWidth(40), 0);
}

TEST(ReaderImportSheet, BothVariantsOfferTheirRowsUnderTheirNames) {
  for (const bool downloads : {false, true}) {
    SCOPED_TRACE(downloads ? "downloads" : "bookshelf");
    Calls calls;
    Gtk::Window window;
    window.set_default_size(600, 500);
    auto* sheet = Gtk::make_managed<ReaderHomeImportMethodSheet>(actionsFor(calls, downloads));
    window.set_child(*sheet);
    window.present();
    const std::string prefix = downloads ? "downloads.add." : "reader.homeImport.";
    EXPECT_EQ(sheet->rows().size(), downloads ? 3u : 2u);
    EXPECT_EQ(sheet->listMaximumHeight(), downloads ? 224 : 150);
    ASSERT_NE(testsupport::findWidget(*sheet, downloads ? "downloads.add.sheet" : "reader.homeImport.sheet"), nullptr);
    if (downloads) click(*sheet, "downloads.add.newTask");
    click(*sheet, prefix + "local");
    click(*sheet, prefix + "wifi");
    click(*sheet, prefix + "cancel");
    EXPECT_EQ(calls.newDownload, downloads ? 1 : 0);
    EXPECT_EQ(calls.local, 1);
    EXPECT_EQ(calls.wifi, 1);
    EXPECT_EQ(calls.dismiss, 1) << "a row does not dismiss by itself";

    TALVO_WAIT_UNTIL(sheet->layer().panelSize().width > 0);
    EXPECT_EQ(sheet->layer().panelSize().width, 380);
    window.unset_child();
  }
}

TEST(ReaderImportSheet, TheBackdropDismissesAndTheCardDoesNot) {
  Calls calls;
  Gtk::Window window;
  window.set_default_size(600, 500);
  auto* sheet = Gtk::make_managed<ReaderHomeImportMethodSheet>(actionsFor(calls, false));
  window.set_child(*sheet);
  window.present();
  TALVO_WAIT_UNTIL(sheet->layer().panelSize().width > 0 && sheet->layer().get_width() > 0);
  auto& layer = sheet->layer();
  const double centreX = layer.get_width() / 2.0, centreY = layer.get_height() / 2.0;
  ASSERT_TRUE(layer.isOnPanel(centreX, centreY));
  ASSERT_FALSE(layer.isOnPanel(4, 4));
  g_signal_emit_by_name(sheet->backdropGesture().gobj(), "released", 1, centreX, centreY);
  EXPECT_EQ(calls.dismiss, 0);
  g_signal_emit_by_name(sheet->backdropGesture().gobj(), "released", 1, 4.0, 4.0);
  EXPECT_EQ(calls.dismiss, 1);
  window.unset_child();
}
