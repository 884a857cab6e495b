// The moving surfaces on the real text reader screen (a TextReaderView in a
// shown window, frames and the paging clock stepped by the test): curl mode
// curls pages by key, click and swipe and clears its command, each curl page
// with its own status line whose back button takes clicks and whose clock
// follows the time, on the page and in its picture for a turn, and with the
// find highlights the paged mode draws for the same page; automatic
// paging turns spreads after the interval, scrolls the strip in scroll mode,
// resumes after a layout change and ends with the reader.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <map>
#include <set>

#include "ManualFrames.h"
#include "language/AppLanguage.h"
#include "reader/chrome/ReaderStatusClock.h"
#include "reader/chrome/ReaderStatusText.h"
#include "reader/textreader/TextReaderView.h"
#include "reader/textreader/pages/ReaderPageCell.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/ManualGestureClock.h"
#include "support/TempTalvoHome.h"

using namespace reader;
using Keys = TextReaderSettingKeys;

namespace {

ReaderDocument screenBook(int chunks = 3) {
  ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = "Surfaces";
  for (int c = 0; c < chunks; ++c) {
    std::string text;
    for (int p = 0; p < 24; ++p)
      text += "Part " + std::to_string(c) + " paragraph " + std::to_string(p) +
              " runs on for a while so that every page of the book is full of words.\n";
    document.chunks.push_back(text);
  }
  document.inlineImagesByChunk.resize(static_cast<std::size_t>(chunks));
  return document;
}

// Emits a signal on the first controller of a type the widget has.
template <typename... Args>
void emitOnController(Gtk::Widget& widget, GType type, const char* signal, Args... args) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    const bool match = G_TYPE_CHECK_INSTANCE_TYPE(object, type);
    if (match) g_signal_emit_by_name(object, signal, args...);
    g_object_unref(object);
    if (match) break;
  }
  g_object_unref(controllers);
}

using Position = std::pair<std::int64_t, std::int64_t>;

template <typename T>
T* ancestorOfType(Gtk::Widget* widget) {
  for (; widget; widget = widget->get_parent())
    if (auto* found = dynamic_cast<T*>(widget)) return found;
  return nullptr;
}

Gtk::Widget* ancestorNamed(Gtk::Widget* widget, const std::string& name) {
  for (; widget; widget = widget->get_parent())
    if (widget->get_name().raw() == name) return widget;
  return nullptr;
}

// The text of a page's chapter counter ("3/12  1.25%").
std::string pageCounter(Gtk::Widget& page) {
  return testsupport::namedWidget<Gtk::Label>(page, "reader.chapterPageProgress").get_text();
}

// The first label inside a widget.
Gtk::Label* firstLabel(Gtk::Widget& widget) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (auto* label = firstLabel(*child)) return label;
  return nullptr;
}

// The find highlights drawn on each page cell under a widget, by page: each
// run of a highlight tag as "tag from-to" (characters).
std::map<std::string, std::set<std::string>> findHighlightsByPage(Gtk::Widget& root) {
  std::map<std::string, std::set<std::string>> pages;
  if (auto* cell = dynamic_cast<ReaderPageCell*>(&root)) {
    auto& runs = pages[cell->pageID()];
    auto buffer = cell->textView().get_buffer();
    for (const char* name : {"talvo-find-match", "talvo-active-match"}) {
      auto tag = buffer->get_tag_table()->lookup(name);
      if (!tag) continue;
      for (auto it = buffer->begin(); !it.is_end();) {
        if (!it.has_tag(tag) && !it.forward_to_tag_toggle(tag)) break;
        const int from = it.get_offset();
        it.forward_to_tag_toggle(tag);
        runs.insert(std::string(name) + " " + std::to_string(from) + "-" + std::to_string(it.get_offset()));
      }
    }
    return pages;
  }
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
    pages.merge(findHighlightsByPage(*child));
  return pages;
}

// A status clock the test moves on; every move is a tick.
class HandStatusClock : public ReaderStatusClock {
public:
  // On a minute: a move within the minute leaves the clock's text as it is.
  double seconds = 1'800'000'000;
  double now() const override { return seconds; }
  void moveOn(double by) {
    seconds += by;
    tick.emit();
  }
};

struct ReaderScreen : ::testing::Test {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder files;
  runtime::UserDefaults defaults{files.path() / "defaults.json"};
  testsupport::ManualGestureClock clock;
  HandStatusClock statusClock;
  std::shared_ptr<ManualFrames> frames = std::make_shared<ManualFrames>();
  Gtk::Window window;
  std::unique_ptr<TextReaderView> view;
  int bookshelfOpenings = 0;

  void open(int width, int height, std::int64_t turnMode = toRaw(ReaderPageTurnMode::direct)) {
    defaults.setBool(Keys::operationGuideSeen, true);
    defaults.setInteger(Keys::pageTurnMode, turnMode);
    TextReaderInputs inputs;
    inputs.source = TextReaderSource::inMemory(screenBook());
    inputs.openBookshelf = [this] { ++bookshelfOpenings; };
    view = std::make_unique<TextReaderView>(inputs, defaults);
    view->surfaces().setFrameSource(frames);
    view->surfaces().setStatusClock(statusClock);
    model().autoPageSession().setClock(clock.clock());
    window.set_decorated(false);
    window.set_default_size(width, height);
    window.set_child(*view);
    window.present();
    TALVO_WAIT_UNTIL(model().pagination().paginationReady() && !model().pagination().currentSpreadPages().empty() &&
                     view->pageArea().get_width() > 0);
  }
  void TearDown() override {
    window.unset_child();
    view.reset();
    window.destroy();
  }
  TextReaderModel& model() { return view->model(); }
  TextReaderAutoPaging& paging() { return model().autoPageSession(); }
  Position position() { return {model().pagination().currentChunkIndex(), model().pagination().currentPageIndex()}; }
  bool pressKey(guint key) {
    gboolean done = FALSE;
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view->gobj()));
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
      auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
      if (GTK_IS_EVENT_CONTROLLER_KEY(object))
        g_signal_emit_by_name(object, "key-pressed", key, 0u, GdkModifierType(0), &done);
      g_object_unref(object);
    }
    g_object_unref(controllers);
    return done;
  }
  // Frames until the curl is done (a curl takes well under a second).
  void finishCurl() {
    auto& curl = view->surfaces().pageCurl();
    for (int i = 0; i < 20 && curl.isTurning(); ++i) frames->frameAfter(0.05);
    testsupport::runQueuedWork();
  }
  // The centre of the curl pages' back button, in the window (every page lays its line out alike).
  graphene_point_t backButtonCentre() {
    auto& button = testsupport::namedButton(view->surfaces().pageCurl(), "reader.passiveBookshelf");
    graphene_rect_t bounds;
    EXPECT_TRUE(gtk_widget_compute_bounds(button.Gtk::Widget::gobj(), GTK_WIDGET(window.gobj()), &bounds));
    return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
  }
  // The back button a click there reaches, as the window picks it.
  Gtk::Button* backButtonUnderPointer() {
    const auto centre = backButtonCentre();
    auto* button = ancestorOfType<Gtk::Button>(window.pick(centre.x, centre.y));
    return button && button->get_name() == "reader.passiveBookshelf" ? button : nullptr;
  }
  // The curl page that button lies on.
  Gtk::Widget* pageUnderPointer() { return ancestorNamed(backButtonUnderPointer(), "reader.nativePageCurl.page"); }
  // The counters of every curl page the surface holds, the shown one and those kept for a turn.
  std::set<std::string> keptPageCounters() {
    std::set<std::string> counters;
    for (auto* page = view->surfaces().pageCurl().get_first_child(); page; page = page->get_next_sibling())
      counters.insert(pageCounter(*page));
    return counters;
  }
  // Automatic paging as a scroll at the fastest speed, once its strip is on screen.
  void startScrollPaging() {
    open(600, 700);
    defaults.setInteger(Keys::autoPageMode, toRaw(ReaderAutoPageMode::scroll));
    defaults.setDouble(Keys::autoPageSpeed, 16);
    testsupport::runQueuedWork();
    model().overlays().setAutoPaging(true);
    auto& strip = view->surfaces().autoScroll();
    TALVO_WAIT_UNTIL(strip.get_mapped() && strip.get_height() > 0);
  }
  // Frames of the strip until it shows `row` at the top.
  void scrollTo(std::int64_t row) {
    auto& strip = view->surfaces().autoScroll();
    for (int i = 0; i < 4000 && strip.visibleRow() < row; ++i) frames->frameAfter(0.05);
    testsupport::runQueuedWork();
  }
};

} // namespace

TEST_F(ReaderScreen, CurlModeCurlsByKeyClickAndSwipeAndClearsTheCommand) {
  open(600, 700, toRaw(ReaderPageTurnMode::curl));
  auto& curl = view->surfaces().pageCurl();
  TALVO_WAIT_UNTIL(curl.get_mapped() && curl.get_width() > 0);
  EXPECT_FALSE(view->pageArea().spreadClipForTesting().get_visible()) << "the curl surface stands in for the pages";
  ASSERT_TRUE(model().pageTurning().curlSurfaceAttached());
  // The neighbours' page counts come at idle time, and with them the pages' counters.
  testsupport::runQueuedWork();
  const auto start = position();
  const auto firstID = curl.shownPageID();
  const auto kept = curl.keptPageIDs();
  ASSERT_EQ(kept.size(), 2u) << "the first page and the next";
  const auto nextID = kept[0] == firstID ? kept[1] : kept[0];

  // A key issues a command; the page moves only once the curl is done.
  ASSERT_TRUE(pressKey(GDK_KEY_Right));
  ASSERT_TRUE(model().pageTurning().nativeCurlCommand().has_value());
  EXPECT_TRUE(curl.isTurning());
  EXPECT_EQ(position(), start);
  pressKey(GDK_KEY_Right); // during the curl: ignored
  frames->frameAfter(0);
  frames->frameAfter(0.2);
  EXPECT_GT(curl.turnProgress(), 0);
  EXPECT_LT(curl.turnProgress(), 1);
  finishCurl();
  EXPECT_FALSE(curl.isTurning());
  EXPECT_FALSE(model().pageTurning().nativeCurlCommand().has_value());
  EXPECT_EQ(position(), Position(start.first, start.second + 1));
  EXPECT_EQ(curl.shownPageID(), nextID) << "the page curled to is the page now shown, not drawn again";

  // A click on the right third curls forward, the left third back.
  const double w = curl.get_width();
  const double h = curl.get_height();
  emitOnController(curl, GTK_TYPE_GESTURE_CLICK, "released", 1, w - 20, h / 2);
  EXPECT_TRUE(curl.isTurning());
  finishCurl();
  EXPECT_EQ(position(), Position(start.first, start.second + 2));
  emitOnController(curl, GTK_TYPE_GESTURE_CLICK, "released", 1, 20.0, h / 2);
  finishCurl();
  EXPECT_EQ(position(), Position(start.first, start.second + 1));

  // A swipe to the left curls forward through a command.
  emitOnController(curl, GTK_TYPE_GESTURE_DRAG, "drag-end", -240.0, 4.0);
  EXPECT_TRUE(model().pageTurning().nativeCurlCommand().has_value());
  finishCurl();
  EXPECT_FALSE(model().pageTurning().nativeCurlCommand().has_value());
  EXPECT_EQ(position(), Position(start.first, start.second + 2));

  // The middle opens the controls; taps then turn nothing.
  emitOnController(curl, GTK_TYPE_GESTURE_CLICK, "released", 1, w / 2, h / 3);
  EXPECT_EQ(model().overlays().panel(), TalvoReaderPanel::controls);
  emitOnController(curl, GTK_TYPE_GESTURE_CLICK, "released", 1, w - 20, h / 2);
  EXPECT_FALSE(curl.isTurning());

  // New pages for a new page size (the find bar takes the foot): the curl
  // page shows them, not the old page's text in the new size.
  model().overlays().setPanel(std::nullopt);
  const double fullHeight = model().pagination().screenGeometry().viewport.height;
  model().find().openFind();
  TALVO_WAIT_UNTIL(model().pagination().paginationReady() &&
                   model().pagination().screenGeometry().viewport.height < fullHeight);
  testsupport::runQueuedWork();
  ASSERT_FALSE(model().pagination().currentSpreadPages().empty());
  EXPECT_NE(curl.shownPageID().find(model().pagination().currentSpreadPages().front().id()), std::string::npos);
}

TEST_F(ReaderScreen, CoverPagingTurnsSpreadsAfterTheIntervalOnThePagesAndWaitsForThePaint) {
  open(1000, 760, toRaw(ReaderPageTurnMode::curl));
  ASSERT_EQ(model().pagination().screenGeometry().spreadCount, 2);
  defaults.setDouble(Keys::autoPageSpeed, 5);
  model().overlays().setAutoPaging(true);
  testsupport::runQueuedWork();
  EXPECT_EQ(paging().effectiveMode(), ReaderAutoPageMode::cover);
  EXPECT_TRUE(view->pageArea().spreadClipForTesting().get_visible()) << "the pages, not the curl, while paging";
  EXPECT_FALSE(view->surfaces().pageCurl().get_visible());

  const auto start = position();
  clock.advance(10.9);
  EXPECT_EQ(position(), start);
  clock.advance(0.2);
  EXPECT_EQ(position(), Position(start.first, start.second + 2)) << "one spread after 11 s";
  testsupport::runQueuedWork();
  std::vector<std::string> shownIDs;
  for (const auto& page : model().pagination().currentSpreadPages()) shownIDs.push_back(page.id());
  EXPECT_EQ(view->pageArea().shownPageIDs(), shownIDs);
  EXPECT_FALSE(view->pageArea().isTurning()) << "no transition";

  // The next interval starts only once the turned spread was painted.
  clock.advance(30);
  EXPECT_EQ(position(), Position(start.first, start.second + 2));
  frames->paint();
  testsupport::runQueuedWork();
  clock.advance(11.1);
  EXPECT_EQ(position(), Position(start.first, start.second + 4));

  // The reader going away ends the task.
  frames->paint();
  testsupport::runQueuedWork();
  view->handleDisappear();
  clock.advance(30);
  EXPECT_EQ(position(), Position(start.first, start.second + 4));
}

TEST_F(ReaderScreen, ScrollPagingShowsTheGlidingStripAndLeavesAtItsRow) {
  ASSERT_NO_FATAL_FAILURE(startScrollPaging());
  auto& strip = view->surfaces().autoScroll();
  EXPECT_FALSE(view->pageArea().spreadClipForTesting().get_visible());
  EXPECT_EQ(strip.get_height(), static_cast<int>(std::lround(model().pagination().screenGeometry().viewport.height)));
  EXPECT_FALSE(strip.builtBlocks().empty());
  EXPECT_TRUE(strip.isTicking());

  frames->frameAfter(0);
  frames->frameAfter(0.3);
  EXPECT_EQ(strip.offset(), 0) << "the strip waits a moment before it moves";
  for (int i = 0; i < 10; ++i) frames->frameAfter(0.05);
  EXPECT_GT(strip.offset(), 0);

  scrollTo(3);
  ASSERT_GE(strip.visibleRow(), 3);
  const auto row = paging().scrollItems().at(3).target;
  model().overlays().setAutoPaging(false);
  testsupport::runQueuedWork();
  EXPECT_EQ(position(), Position(row.chunkIndex, row.pageIndex)) << "reading goes on from the row on screen";
  EXPECT_TRUE(view->pageArea().spreadClipForTesting().get_visible());
  EXPECT_FALSE(strip.get_visible());
}

TEST_F(ReaderScreen, ALayoutChangeWhileScrollingStartsAgainFromTheRowOnScreen) {
  ASSERT_NO_FATAL_FAILURE(startScrollPaging());
  auto& strip = view->surfaces().autoScroll();
  frames->frameAfter(0);
  scrollTo(2);
  ASSERT_GE(strip.visibleRow(), 2);
  const auto session = paging().scrollSessionID();
  const auto row = paging().scrollItems().at(2).target;
  const auto rowText = row.pages.at(static_cast<std::size_t>(row.pageIndex)).range.location;

  defaults.setDouble(Keys::fontSize.key, model().settings().fontSize + 6);
  TALVO_WAIT_UNTIL(paging().scrollSessionID() != session && !paging().scrollItems().empty());
  EXPECT_TRUE(model().overlays().isAutoPaging());
  const auto& first = paging().scrollItems().front();
  EXPECT_EQ(first.target.chunkIndex, row.chunkIndex);
  const auto& page = first.target.pages.at(static_cast<std::size_t>(first.target.pageIndex));
  EXPECT_TRUE(page.range.contains(rowText) || page.range.location >= rowText)
      << "the text on screen goes on: " << rowText << " in " << page.range.location << "+" << page.range.length
      << " chunk " << row.chunkIndex << " page " << row.pageIndex << " now " << first.target.pageIndex << " at "
      << model().pagination().currentPageIndex();
  testsupport::runQueuedWork();
  EXPECT_EQ(strip.visibleRow(), 0) << "the strip starts the new session at its top";
  EXPECT_TRUE(strip.get_mapped());
}

TEST_F(ReaderScreen, ACurlCutShortByPagingOrLeavingStillTurnsAndLetsLaterTurnsThrough) {
  open(600, 700, toRaw(ReaderPageTurnMode::curl));
  auto& curl = view->surfaces().pageCurl();
  TALVO_WAIT_UNTIL(curl.get_mapped() && curl.get_width() > 0);
  const auto start = position();

  ASSERT_TRUE(pressKey(GDK_KEY_Right));
  ASSERT_TRUE(curl.isTurning());
  model().overlays().setAutoPaging(true);
  testsupport::runQueuedWork();
  EXPECT_FALSE(model().pageTurning().nativeCurlCommand().has_value());
  EXPECT_EQ(position(), Position(start.first, start.second + 1));
  model().overlays().setAutoPaging(false);
  testsupport::runQueuedWork();

  ASSERT_TRUE(pressKey(GDK_KEY_Right));
  ASSERT_TRUE(model().pageTurning().nativeCurlCommand().has_value());
  window.unset_child(); // the reader leaves the window
  EXPECT_FALSE(model().pageTurning().nativeCurlCommand().has_value());
  EXPECT_EQ(position(), Position(start.first, start.second + 2));
  EXPECT_TRUE(model().pageTurning().turnPage(true, true)) << "turns are not blocked by the cut curl";
}

TEST_F(ReaderScreen, EachCurlPageDrawsItsOwnStatusLineWithItsPageAndItsBackButtonTakesTheClick) {
  open(600, 700, toRaw(ReaderPageTurnMode::curl));
  auto& curl = view->surfaces().pageCurl();
  TALVO_WAIT_UNTIL(curl.get_mapped() && curl.get_width() > 0);
  testsupport::runQueuedWork();
  // The chapter is counted at idle time; then every page names the same exact total.
  TALVO_WAIT_UNTIL(model().pagination().chapterPageInfo().totalPages > 0);
  std::int64_t chapterPages = 0;
  for (std::int64_t chunk = 0; chunk < model().loading().chunkCount(); ++chunk)
    chapterPages += static_cast<std::int64_t>(model().pagination().pages(chunk).size());
  EXPECT_EQ(model().pagination().chapterPageInfo().totalPages, chapterPages);
  const auto counter = [&](int page) { return std::to_string(page) + "/" + std::to_string(chapterPages) + "  "; };

  TALVO_WAIT_UNTIL(pageUnderPointer() && pageCounter(*pageUnderPointer()).starts_with(counter(1)));
  auto* shown = pageUnderPointer();
  ASSERT_NE(shown, nullptr) << "the shown page's back button is what a click there reaches";
  auto* title = firstLabel(testsupport::namedButton(*shown, "reader.passiveBookshelf"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->get_text(), "Surfaces") << "a book without chapters: its title";
  const auto kept = keptPageCounters();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept.rbegin()->starts_with(counter(2))) << "the next page is drawn with its own page";

  // During a curl the pages are pictures: nothing on them takes a click.
  ASSERT_TRUE(pressKey(GDK_KEY_Right));
  ASSERT_TRUE(curl.isTurning());
  EXPECT_EQ(backButtonUnderPointer(), nullptr);
  finishCurl();
  testsupport::runQueuedWork();
  auto* turnedTo = pageUnderPointer();
  ASSERT_NE(turnedTo, nullptr);
  EXPECT_NE(turnedTo, shown);
  EXPECT_TRUE(pageCounter(*turnedTo).starts_with(counter(2))) << pageCounter(*turnedTo);
  EXPECT_EQ(keptPageCounters().size(), 3u) << "the page before, this one and the next, each with its own";

  // The back button leaves the reader for the bookshelf and turns nothing.
  const auto here = position();
  auto* back = backButtonUnderPointer();
  ASSERT_NE(back, nullptr);
  const auto centre = backButtonCentre();
  graphene_point_t local;
  const graphene_point_t inWindow{centre.x, centre.y};
  ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(window.gobj()), back->Gtk::Widget::gobj(), &inWindow, &local));
  emitOnController(*back, GTK_TYPE_GESTURE_CLICK, "pressed", 1, static_cast<double>(local.x),
                   static_cast<double>(local.y));
  emitOnController(*back, GTK_TYPE_GESTURE_CLICK, "released", 1, static_cast<double>(local.x),
                   static_cast<double>(local.y));
  testsupport::runQueuedWork();
  EXPECT_EQ(bookshelfOpenings, 1);
  EXPECT_EQ(position(), here);
  EXPECT_FALSE(curl.isTurning());
}

TEST_F(ReaderScreen, CurlPagesShowTheTimeAsItMovesOnAndTurnWithPicturesOfTheNewTime) {
  open(600, 700, toRaw(ReaderPageTurnMode::curl));
  auto& curl = view->surfaces().pageCurl();
  TALVO_WAIT_UNTIL(curl.get_mapped() && curl.get_width() > 0);
  testsupport::runQueuedWork();
  const auto allReady = [&] {
    return std::ranges::all_of(curl.keptPageIDs(), [&](const auto& id) { return curl.isPictureReady(id); });
  };
  // The clocks of every curl page the surface holds.
  const auto clocks = [&] {
    std::set<std::string> texts;
    for (auto* page = curl.get_first_child(); page; page = page->get_next_sibling())
      texts.insert(testsupport::namedWidget<Gtk::Label>(*page, "reader.clock").get_text());
    return texts;
  };
  const auto timeNow = [&] { return std::set{readerClockText(statusClock.seconds, AppLanguage::currentTag())}; };
  TALVO_WAIT_UNTIL(allReady());
  ASSERT_EQ(clocks(), timeNow());

  // Within the minute nothing on the pages changes, and no picture is made again.
  statusClock.moveOn(20);
  EXPECT_EQ(clocks(), timeNow());
  EXPECT_TRUE(allReady());

  // Ten minutes on the same page: the page shown says so, and the pictures a
  // turn would draw, taken at the old time, are made again.
  statusClock.moveOn(10 * 60);
  auto* shown = pageUnderPointer();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::set{testsupport::namedWidget<Gtk::Label>(*shown, "reader.clock").get_text().raw()}, timeNow());
  EXPECT_EQ(clocks(), timeNow()) << "the next page too";
  for (const auto& id : curl.keptPageIDs()) EXPECT_FALSE(curl.isPictureReady(id)) << id;
  TALVO_WAIT_UNTIL(allReady());

  // A minute passing during a curl: the turn ends as usual, the page turned to
  // shows the time, and the pictures are made again once the curl is done.
  ASSERT_TRUE(pressKey(GDK_KEY_Right));
  ASSERT_TRUE(curl.isTurning());
  frames->frameAfter(0.05);
  statusClock.moveOn(60);
  finishCurl();
  EXPECT_FALSE(curl.isTurning());
  auto* turnedTo = pageUnderPointer();
  ASSERT_NE(turnedTo, nullptr);
  EXPECT_EQ(std::set{testsupport::namedWidget<Gtk::Label>(*turnedTo, "reader.clock").get_text().raw()}, timeNow());
  TALVO_WAIT_UNTIL(allReady());
}

TEST_F(ReaderScreen, CurlPagesDrawTheFindHighlightsThePagedModeDrawsAsFindStepsOn) {
  open(600, 700, toRaw(ReaderPageTurnMode::curl));
  auto& curl = view->surfaces().pageCurl();
  TALVO_WAIT_UNTIL(curl.get_mapped() && curl.get_width() > 0);
  model().find().openFind();
  model().find().runFind("paragraph", false, false);
  TALVO_WAIT_UNTIL(model().find().readerFind().activeMatch.has_value());
  const auto start = position();
  // Every line has a match: stepping on crosses pages, which find shows without a curl.
  for (int step = 0; step < 24; ++step) {
    SCOPED_TRACE(step);
    testsupport::runQueuedWork();
    auto* shown = pageUnderPointer();
    ASSERT_NE(shown, nullptr);
    const auto onCurl = findHighlightsByPage(*shown);
    // The paged mode's cells for the same pages, kept by the page area under the curl.
    const auto paged = findHighlightsByPage(view->pageArea().spreadClipForTesting());
    ASSERT_FALSE(onCurl.empty());
    bool active = false;
    for (const auto& [page, runs] : onCurl) {
      ASSERT_TRUE(paged.contains(page)) << page;
      EXPECT_EQ(runs, paged.at(page)) << page;
      active |= std::ranges::any_of(runs, [](const auto& run) { return run.starts_with("talvo-active-match"); });
    }
    EXPECT_TRUE(active) << "the active match is on the page shown";
    const auto match = model().find().readerFind().activeMatch;
    model().find().stepFind(false);
    TALVO_WAIT_UNTIL(model().find().readerFind().activeMatch != match);
  }
  EXPECT_NE(position(), start) << "find went on to later pages";
}
