// The reader screen's pages as a person meets them: a book in memory opens
// in a real TextReaderView in a shown window, the guide covers it until a
// click, two pages stand side by side when the window is wide, clicks on the
// zones and the keys turn them in every mode, the text in view stays through
// a resize and a font change, a vertical drag turns or snaps back, and every
// page cell as the page area frames it holds exactly its page.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "ShownReader.h"
#include "language/AppLanguage.h"
#include "reader/textreader/pages/ReaderOperationGuide.h"
#include "support/FindWidget.h"
#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"

namespace {

using namespace reader;
using namespace readertest;
using Keys = TextReaderSettingKeys;

TEST(PagesScreen, TheGuideCoversTheFirstReaderUntilAClick) {
  ShownReader shown(1000, 760, false);
  shown.waitForPages();
  TALVO_WAIT_UNTIL(shown.view->operationGuide() != nullptr);
  EXPECT_EQ(shown.model().overlays().panel(), TalvoReaderPanel::guide);
  // A click on the page zones does nothing while the guide is up.
  const auto before = shown.position();
  shown.model().pageTurning().pageTapped(0, 2, {400, 10}, shown.model().pagination().screenGeometry().viewport, 32);
  EXPECT_EQ(shown.position(), before);

  pressAt(*shown.view->operationGuide(), 500, 700);
  TALVO_WAIT_UNTIL(shown.view->operationGuide() == nullptr);
  EXPECT_FALSE(shown.model().overlays().panel().has_value());
  EXPECT_TRUE(shown.defaults.boolValue(Keys::operationGuideSeen));
}

TEST(PagesScreen, TheGuideOfARightToLeftBookNamesTheLeftThirdNextPage) {
  ReaderDocument document = book();
  document.pageProgression = ReaderPageProgression::rightToLeft;
  ShownReader shown(1000, 760, false, document);
  shown.waitForPages();
  TALVO_WAIT_UNTIL(shown.view->operationGuide() != nullptr);
  auto& guide = *shown.view->operationGuide();
  EXPECT_EQ(guide.title(0).get_text().raw(), AppLanguage::localized("reader.guide.next"));
  EXPECT_EQ(guide.title(1).get_text().raw(), AppLanguage::localized("reader.guide.menu"));
  EXPECT_EQ(guide.title(2).get_text().raw(), AppLanguage::localized("reader.guide.previous"));
}

TEST(PagesScreen, AReaderAtRestDrawsNoFrames) {
  // Something animating out of sight (a spinner in a hidden layer) keeps the window drawing every frame.
  ShownReader shown;
  shown.waitForPages();
  auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(shown.window.gobj()));
  ASSERT_NE(clock, nullptr);
  const auto restsForAWhile = [clock] {
    const auto before = gdk_frame_clock_get_frame_counter(clock);
    testsupport::spinFor(std::chrono::milliseconds(300));
    return gdk_frame_clock_get_frame_counter(clock) == before;
  };
  TALVO_WAIT_UNTIL(restsForAWhile());
}

TEST(PagesScreen, TwoPagesTurnByClickZonesAndKeysInEveryMode) {
  ShownReader shown;
  shown.waitForPages();
  const auto& geometry = shown.model().pagination().screenGeometry();
  ASSERT_EQ(geometry.spreadCount, 2);
  ASSERT_EQ(shown.view->pageArea().currentCells().size(), 2u);
  ASSERT_NE(shown.view->pageArea().gutterForTesting(), nullptr);
  const double width = geometry.viewport.width;
  const double height = geometry.viewport.height;

  struct ModeCase {
    std::int64_t raw;
    bool animates;
  };
  // 7 is no mode: direct. Curl without its surface completes at once (the
  // surface's own turns are in the surfaces' suite).
  shown.model().pageTurning().setCurlSurfaceAttached(false);
  for (const auto mode :
       {ModeCase{0, false}, ModeCase{1, true}, ModeCase{3, true}, ModeCase{2, false}, ModeCase{7, false}}) {
    SCOPED_TRACE(mode.raw);
    shown.defaults.setInteger(Keys::pageTurnMode, mode.raw);
    TALVO_WAIT_UNTIL(shown.model().settings().pageTurnModeRawValue == mode.raw);
    const auto start = shown.position();
    const auto token = shown.model().pagination().turnToken();

    // The right third of the second page turns forward by a whole spread.
    shown.click(1, width - 20, 20);
    EXPECT_EQ(shown.model().pagination().turnToken(), token + 1);
    EXPECT_TRUE(shown.model().pageTurning().pageTurnForward());
    EXPECT_FALSE(shown.model().pageTurning().nativeCurlCommand().has_value());
    const auto forward = shown.position();
    EXPECT_TRUE(forward.first > start.first || forward.second == start.second + 2);
    if (mode.animates) {
      TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());
    } else {
      EXPECT_FALSE(shown.view->pageArea().isTurning());
    }
    // The left third of the first page turns back to where it was.
    shown.click(0, 20, 20);
    EXPECT_EQ(shown.position(), start);
    EXPECT_FALSE(shown.model().pageTurning().pageTurnForward());
    // Keys: Right and Page Down forward, Left and Page Up back.
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Right));
    EXPECT_EQ(shown.position(), forward);
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Up));
    EXPECT_EQ(shown.position(), start);
    // A turn during a running transition ends it and starts the next.
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
    EXPECT_EQ(shown.view->pageArea().isTurning(), mode.animates);
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Left));
    EXPECT_EQ(shown.position(), start);
    TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());
    // Down turns forward and Up back, as on any page; the keypad's arrows as the others.
    for (const auto& [ahead, back] : {std::pair{GDK_KEY_Down, GDK_KEY_Up}, std::pair{GDK_KEY_KP_Down, GDK_KEY_KP_Up},
                                      std::pair{GDK_KEY_KP_Right, GDK_KEY_KP_Left}}) {
      ASSERT_TRUE(shown.pressKey(ahead));
      EXPECT_EQ(shown.position(), forward) << ahead;
      TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());
      ASSERT_TRUE(shown.pressKey(back));
      EXPECT_EQ(shown.position(), start) << back;
      TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());
    }
  }

  // The middle third above 80% of the height opens the controls; below, it turns.
  const auto start = shown.position();
  shown.click(0, width - 10, 0.8 * height);
  EXPECT_EQ(shown.model().overlays().panel(), TalvoReaderPanel::controls);
  EXPECT_EQ(shown.position(), start);
  shown.click(1, width - 20, 20);
  EXPECT_EQ(shown.position(), start) << "taps wait while a panel is open";
  // Over a panel the arrows are the panel's: the page stays.
  EXPECT_FALSE(shown.pressKey(GDK_KEY_Down));
  EXPECT_EQ(shown.position(), start);
  ASSERT_TRUE(shown.pressKey(GDK_KEY_Escape));
  EXPECT_FALSE(shown.model().overlays().panel().has_value());
  shown.click(1, 10, 0.8 * height + 2);
  EXPECT_NE(shown.position(), start);

  // The gutter opens the controls too.
  pressAt(*shown.view->pageArea().gutterForTesting(), 4, 50);
  auto* gutter = shown.view->pageArea().gutterForTesting();
  GListModel* controllers = gtk_widget_observe_controllers(gutter->gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_GESTURE_CLICK(object)) g_signal_emit_by_name(object, "released", 1, 4.0, 50.0);
    g_object_unref(object);
  }
  g_object_unref(controllers);
  EXPECT_EQ(shown.model().overlays().panel(), TalvoReaderPanel::controls);
}

// A right-to-left book, stated by the book or read from its text, in an app
// laid out left to right: the spread's first page is the right one, and Left,
// the left third, a rightward swipe and the left page button turn forward.
TEST(PagesScreen, ARightToLeftBookRunsFromTheRightPage) {
  ReaderDocument arabic;
  arabic.id = foundation::UUID::random();
  arabic.title = "\u0643\u062A\u0627\u0628";
  for (int c = 0; c < 4; ++c) {
    std::string text = "\u0627\u0644\u0641\u0635\u0644 " + std::to_string(c + 1) + "\n";
    for (int p = 0; p < 40; ++p)
      text += std::to_string(p) +
              " \u0643\u0627\u0646 \u064A\u0627 \u0645\u0627 \u0643\u0627\u0646 \u0641\u064A "
              "\u0642\u062F\u064A\u0645 \u0627\u0644\u0632\u0645\u0627\u0646 \u0648\u0633\u0627\u0644\u0641 "
              "\u0627\u0644\u0639\u0635\u0631 \u0648\u0627\u0644\u0623\u0648\u0627\u0646.\n";
    arabic.chunks.push_back(text);
    arabic.chapters.push_back({std::to_string(c + 1), c});
  }
  ReaderDocument stated = book();
  stated.pageProgression = ReaderPageProgression::rightToLeft;
  for (auto* document : {&arabic, &stated}) {
    SCOPED_TRACE(document == &arabic ? "Arabic text" : "stated by the book");
    ShownReader shown(1000, 760, true, *document);
    shown.defaults.setInteger(Keys::pageTurnMode, 0);
    shown.waitForPages();
    ASSERT_TRUE(shown.model().loading().readsRightToLeft());
    const auto cells = shown.view->pageArea().currentCells();
    ASSERT_EQ(cells.size(), 2u);
    graphene_rect_t first;
    graphene_rect_t second;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(cells[0]->gobj()), GTK_WIDGET(shown.view->gobj()), &first));
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(cells[1]->gobj()), GTK_WIDGET(shown.view->gobj()), &second));
    EXPECT_GT(first.origin.x, second.origin.x + second.size.width - 1);

    const auto start = shown.position();
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Left));
    const auto forward = shown.position();
    EXPECT_NE(forward, start);
    EXPECT_TRUE(shown.model().pageTurning().pageTurnForward());
    TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Right));
    EXPECT_EQ(shown.position(), start);
    TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());

    const double width = shown.model().pagination().screenGeometry().viewport.width;
    shown.click(1, 20, 20); // the left page's left third
    EXPECT_EQ(shown.position(), forward);
    TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());
    shown.click(0, width - 20, 20); // the right page's right third
    EXPECT_EQ(shown.position(), start);
    TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());
    shown.model().pageTurning().pageDragEnded({120, 0}, {120, 0}, {500, 300});
    EXPECT_EQ(shown.position(), forward);
    TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning());

    // The page buttons lie the same way: the next page's arrow is the left one.
    auto& next = testsupport::namedButton(*shown.view, "reader.desktop.nextPage");
    auto& previous = testsupport::namedButton(*shown.view, "reader.desktop.previousPage");
    TALVO_WAIT_UNTIL(next.get_mapped() && next.get_width() > 0);
    graphene_rect_t nextBounds;
    graphene_rect_t previousBounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(next.gobj()), GTK_WIDGET(shown.view->gobj()), &nextBounds));
    ASSERT_TRUE(
        gtk_widget_compute_bounds(GTK_WIDGET(previous.gobj()), GTK_WIDGET(shown.view->gobj()), &previousBounds));
    EXPECT_LT(nextBounds.origin.x + nextBounds.size.width, previousBounds.origin.x + 1);
    TALVO_WAIT_UNTIL(previous.get_sensitive());
    g_signal_emit_by_name(previous.gobj(), "clicked");
    EXPECT_EQ(shown.position(), start);
    TALVO_WAIT_UNTIL(!shown.view->pageArea().isTurning() && next.get_sensitive());
    g_signal_emit_by_name(next.gobj(), "clicked");
    EXPECT_EQ(shown.position(), forward);
  }
}

TEST(PagesScreen, TurnsBeyondEitherEndAreIgnored) {
  ShownReader shown(600, 700);
  shown.waitForPages();
  EXPECT_EQ(shown.model().pagination().screenGeometry().spreadCount, 1);
  const auto token = shown.model().pagination().turnToken();
  EXPECT_FALSE(shown.model().pageTurning().turnPage(false, true));
  EXPECT_EQ(shown.model().pagination().turnToken(), token);
  EXPECT_TRUE(shown.model().pageTurning().pageTurnForward()) << "a refused turn keeps the last direction";
  EXPECT_FALSE(shown.model().pageTurning().canTurnBackward());
  const auto chunks = static_cast<std::int64_t>(shown.model().loading().document()->chunks.size());
  for (int turns = 0; turns < 1000 && shown.model().pageTurning().canTurnForward(); ++turns)
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
  EXPECT_EQ(shown.model().pagination().currentChunkIndex(), chunks - 1);
  const auto last = shown.position();
  EXPECT_FALSE(shown.model().pageTurning().turnPage(true, true));
  EXPECT_EQ(shown.position(), last);
  EXPECT_TRUE(shown.view->pageArea().nextSpreadIsEmpty());
}

TEST(PagesScreen, TheTextInViewStaysThroughResizeAndFontChange) {
  ShownReader shown(1000, 760);
  shown.waitForPages();
  for (int turns = 0; turns < 3; ++turns) ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
  const auto spread = shown.model().pagination().currentSpreadPages();
  ASSERT_EQ(spread.size(), 2u);
  ASSERT_EQ(spread[0].chunkIndex, spread[1].chunkIndex);
  const auto middle = (spread[0].range.location + spread[1].range.end()) / 2;

  // Narrower: one page, holding the middle of the old spread.
  shown.window.set_default_size(560, 760);
  TALVO_WAIT_UNTIL(shown.model().pagination().screenGeometry().spreadCount == 1 &&
                   shown.model().pagination().paginationReady() &&
                   shown.model().pagination().paginationSpreadCount() == 1);
  EXPECT_TRUE(shown.showsOffset(middle));
  // The probe behind the pages follows their size; a desktop has no region to keep clear.
  TALVO_WAIT_UNTIL(shown.model().pagination().spreadLayout().reservedRegions().boundsSize.width ==
                   shown.view->get_width());
  EXPECT_FALSE(shown.model().pagination().spreadLayout().hasReservedRegions());
  // A larger font keeps it in view too.
  const auto layout =
      shown.model().pagination().paginationLayoutID(shown.model().pagination().screenGeometry().viewport, 1);
  shown.defaults.setDouble(Keys::fontSize.key, 34);
  TALVO_WAIT_UNTIL(
      shown.model().pagination().paginationLayoutID(shown.model().pagination().screenGeometry().viewport, 1) !=
          layout &&
      shown.model().pagination().paginationReady() &&
      shown.view->pageArea().shownPageIDs().front() == shown.model().pagination().currentSpreadPages().front().id());
  EXPECT_TRUE(shown.showsOffset(middle));
  // The page cells show the new pages.
  EXPECT_EQ(shown.shownText().substr(0, 20),
            shown.model().pagination().currentSpreadPages().front().text.substr(0, 20));

  // The layout ID rounds the viewport: 412.3 and 412.4 are one layout, 412.6 another.
  const auto& model = shown.model();
  EXPECT_EQ(model.pagination().paginationLayoutID({412.3, 700}, 1),
            model.pagination().paginationLayoutID({412.4, 700}, 1));
  EXPECT_NE(model.pagination().paginationLayoutID({412.4, 700}, 1),
            model.pagination().paginationLayoutID({412.6, 700}, 1));
}

TEST(PagesScreen, VerticalDragsTurnWhenFarEnoughAndSnapBackOtherwise) {
  ShownReader shown(600, 700);
  shown.waitForPages();
  auto& model = shown.model();
  const auto start = shown.position();

  // Pulling down on the very first page: damped, and always back.
  model.pageTurning().pageDragChanged({0, 10}, {});
  EXPECT_FALSE(model.pageTurning().verticalDragIsActive());
  model.pageTurning().pageDragChanged({0, 50}, {});
  EXPECT_TRUE(model.pageTurning().verticalDragIsActive());
  EXPECT_DOUBLE_EQ(model.pageTurning().verticalDragOffset(), 50 * 0.28);
  EXPECT_DOUBLE_EQ(shown.view->pageArea().shownVerticalOffset(), 50 * 0.28);
  model.pageTurning().pageDragEnded({0, 200}, {0, 400}, {});
  TALVO_WAIT_UNTIL(!model.pageTurning().verticalDragIsActive());
  EXPECT_EQ(shown.position(), start);
  EXPECT_DOUBLE_EQ(model.pageTurning().verticalDragOffset(), 0);

  // A slow upward drag of 40 points snaps back; a flick predicted to 80 turns.
  model.pageTurning().pageDragChanged({0, -40}, {});
  EXPECT_DOUBLE_EQ(model.pageTurning().verticalDragOffset(), -40);
  model.pageTurning().pageDragEnded({0, -40}, {0, -40}, {});
  TALVO_WAIT_UNTIL(!model.pageTurning().verticalDragIsActive());
  EXPECT_EQ(shown.position(), start);
  model.pageTurning().pageDragChanged({0, -40}, {});
  model.pageTurning().pageDragEnded({0, -40}, {0, -80}, {});
  EXPECT_EQ(shown.position(), start) << "the page turns when the settle ends";
  TALVO_WAIT_UNTIL(!model.pageTurning().verticalDragIsActive());
  EXPECT_EQ(shown.position(), (std::pair<std::int64_t, std::int64_t>{start.first, start.second + 1}));
  TALVO_WAIT_UNTIL(shown.view->pageArea().shownVerticalOffset() == 0);

  // Horizontal swipes: leftward forward, rightward back; not while a panel is open.
  model.pageTurning().pageDragEnded({-30, 24}, {-30, 24}, {});
  EXPECT_EQ(shown.position().second, start.second + 2);
  model.pageTurning().pageDragEnded({-30, 25}, {-30, 25}, {});
  EXPECT_EQ(shown.position().second, start.second + 2);
  model.overlays().setPanel(TalvoReaderPanel::catalog);
  model.pageTurning().pageDragEnded({60, 0}, {60, 0}, {});
  EXPECT_EQ(shown.position().second, start.second + 2);
  model.overlays().setPanel(std::nullopt);
  // A touchpad's two-finger swipe to the right goes back.
  auto& touchpad = shown.view->touchpadSwipe();
  touchpad.began();
  touchpad.scrolled(-20, 1);
  touchpad.scrolled(-20, 0);
  touchpad.finished();
  EXPECT_EQ(shown.position().second, start.second + 1);
}

TEST(PagesScreen, PagesFlowOverTheChaptersChunksAndItsTotalNeverChangesWhileReading) {
  ShownReader shown(600, 700, true, book(4, 2));
  shown.waitForPages();
  auto& model = shown.model();
  // The chapter is counted at idle time: no total is shown before it is known.
  TALVO_WAIT_UNTIL(model.pagination().chapterPageInfo().totalPages > 0);
  const auto total = model.pagination().chapterPageInfo().totalPages;
  EXPECT_EQ(model.pagination().chapterPageInfo(), (ReaderChapterPageInfo{0, 1, total}));
  const auto first = model.pagination().pages(0);
  const auto second = model.pagination().pages(1);
  EXPECT_EQ(static_cast<std::int64_t>(first.size() + second.size()), total);
  // The first chunk's last page is filled with the start of the second, which goes on from there.
  ASSERT_GT(first.back().tailLength, 0);
  EXPECT_EQ(second.front().range.location, first.back().tailLength);
  // Any page's own counter (a curl page's) agrees.
  EXPECT_EQ(model.pagination().chapterPageInfo(1, 1, static_cast<std::int64_t>(second.size())),
            (ReaderChapterPageInfo{0, static_cast<std::int64_t>(first.size()) + 2, total}));

  // Page by page through the chapter: one more each turn, the total never moves.
  for (std::int64_t page = 2; page <= total; ++page) {
    ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
    EXPECT_EQ(model.pagination().chapterPageInfo(), (ReaderChapterPageInfo{0, page, total}));
    if (model.pagination().currentChunkIndex() == 0 &&
        model.pagination().currentPageIndex() == static_cast<std::int64_t>(first.size()) - 1) {
      // The page at the seam shows the second chunk's first line under the first chunk's last one.
      TALVO_WAIT_UNTIL(shown.shownText().find("Chapter 2") != std::string::npos);
    }
  }
  // Into the second chapter: its own count starts again.
  ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
  EXPECT_EQ(model.pagination().currentChunkIndex(), 2);
  TALVO_WAIT_UNTIL(model.pagination().chapterPageInfo().totalPages > 0);
  EXPECT_EQ(model.pagination().chapterPageInfo().navigationIndex, 1);
  EXPECT_EQ(model.pagination().chapterPageInfo().currentPage, 1);
}

// The bottom of the last line a text view holds.
int textBottom(Gtk::TextView& view) {
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(gtk_text_view_get_buffer(view.gobj()), &end);
  int y = 0;
  int height = 0;
  gtk_text_view_get_line_yrange(view.gobj(), &end, &y, &height);
  return y + height;
}

TEST(PagesScreen, EveryCellAsThePageAreaFramesItHoldsItsWholePage) {
  for (const double margin : {8.0, 16.0, 36.0}) {
    SCOPED_TRACE(margin);
    ShownReader shown(1280, 800);
    shown.defaults.setDouble(Keys::pageMargin.key, margin);
    TALVO_WAIT_UNTIL(shown.model().settings().pageMargin == margin);
    shown.waitForPages();
    const auto viewport = shown.model().pagination().screenGeometry().viewport;
    ASSERT_EQ(shown.model().pagination().screenGeometry().spreadCount, 2);
    // Only the current spread shows: the neighbours lie outside the clip.
    const auto& g = shown.model().pagination().screenGeometry();
    TALVO_WAIT_UNTIL(shown.view->pageArea().spreadClipForTesting().get_height() ==
                     static_cast<int>(std::lround(viewport.height)));
    EXPECT_EQ(shown.view->pageArea().spreadClipForTesting().get_width(),
              static_cast<int>(std::lround(2 * viewport.width + g.gap)));
    for (int spread = 0; spread < 6; ++spread) {
      const auto pages = shown.model().pagination().currentSpreadPages();
      auto cells = shown.view->pageArea().currentCells();
      ASSERT_EQ(cells.size(), pages.size());
      for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(pages[i].id());
        auto& text = cells[i]->textView();
        // Laid out at the page width, every line of the page inside the page height.
        TALVO_WAIT_UNTIL(text.get_width() == static_cast<int>(std::lround(viewport.width)) &&
                         text.get_height() >= textBottom(text) && textBottom(text) > 0);
        EXPECT_LE(textBottom(text), viewport.height);
        EXPECT_EQ(cells[i]->get_width(), static_cast<int>(std::lround(viewport.width)));
        EXPECT_EQ(cells[i]->get_height(), static_cast<int>(std::lround(viewport.height)));
        EXPECT_EQ(cells[i]->pageID(), pages[i].id());
      }
      ASSERT_TRUE(shown.pressKey(GDK_KEY_Page_Down));
    }
  }
}

} // namespace
