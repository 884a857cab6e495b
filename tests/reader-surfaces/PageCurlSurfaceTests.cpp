// The page-curl surface in a real window with frames the test steps: commands
// turn once per id and wait for a running curl, taps queue one turn each,
// an interrupted curl reports nothing, only the neighbouring pages are kept
// and prepared for a turn only while no curl runs,
// a missing picture leaves the plain colour, and a mid-curl frame shows the
// flat page, the mirrored faint back and the page underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ManualFrames.h"
#include "support/MainLoopWait.h"
#include "SurfaceWindow.h"
#include "reader/layout/ReaderPagination.h"
#include "reader/surfaces/ReaderCurlBackdropCache.h"
#include "reader/surfaces/ReaderNativePageCurl.h"

using namespace reader;

namespace {

constexpr int pageWidth = 400;
constexpr int pageHeight = 600;

// A screen of `count` pages: page i is red, page i+1 blue, and so on; it moves
// its position when a turn completes, as the reader screen does.
struct CurlScreen {
  std::shared_ptr<ManualFrames> frames = std::make_shared<ManualFrames>();
  ReaderNativePageCurl curl{frames};
  int count = 6;
  int index = 0;
  std::vector<bool> completed;
  int controlsRequests = 0;
  std::optional<ReaderNativeCurlCommand> command;
  bool gesturesEnabled = true;
  std::optional<std::string> imageName;

  static ReaderColor colourOf(int i) {
    static const ReaderColor colours[] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0.6, 0, 1}};
    return colours[i % 3];
  }
  ReaderNativeCurlPage page(int i) {
    const auto colour = colourOf(i);
    return {"page-" + std::to_string(i), {"bg-" + std::to_string(i % 3), colour, imageName}, [i] {
              return std::make_unique<ColourPage>(Gdk::RGBA(0, 0, 0, 0), i % 3 == 0 ? 350 : -1, 40);
            }};
  }
  void refresh() {
    ReaderNativePageCurlValues values;
    values.currentPage = page(index);
    if (index > 0) values.previousPage = page(index - 1);
    if (index + 1 < count) values.nextPage = page(index + 1);
    values.command = command;
    values.gesturesEnabled = gesturesEnabled;
    values.tapAction = [](ReaderPoint location, ReaderSize size) {
      if (location.x < size.width / 3) return ReaderNativeCurlTapAction::previous;
      if (location.x < 2 * size.width / 3) return ReaderNativeCurlTapAction::showControls;
      return ReaderNativeCurlTapAction::next;
    };
    values.controlsRequested = [this] { ++controlsRequests; };
    values.turnCompleted = [this](bool forward) {
      completed.push_back(forward);
      index += forward ? 1 : -1;
      command.reset();
      refresh();
    };
    curl.update(std::move(values));
  }
  void finishCurl() {
    frames->frameAfter(0.001);
    frames->frameAfter(ReaderNativePageCurl::turnDuration() + 0.01);
  }
};

struct PageCurlSurface : ::testing::Test {
  CurlScreen screen;
  std::unique_ptr<SurfaceWindow> shown;
  void SetUp() override {
    screen.refresh();
    shown = std::make_unique<SurfaceWindow>(screen.curl, pageWidth, pageHeight);
  }
  void TearDown() override { shown.reset(); }
  void tapNext() { screen.curl.handleTap({pageWidth - 20.0, 300}); }
  void tapPrevious() { screen.curl.handleTap({20, 300}); }
};

} // namespace

TEST_F(PageCurlSurface, ACommandTurnsOncePerIdAndOnceMoreAfterARunningCurl) {
  const ReaderNativeCurlCommand command{foundation::UUID::random(), true};
  screen.command = command;
  screen.refresh();
  EXPECT_TRUE(screen.curl.isTurning());
  screen.refresh(); // the same command handed in again
  screen.finishCurl();
  EXPECT_EQ(screen.completed, std::vector<bool>{true});
  screen.command = command;
  screen.refresh();
  EXPECT_FALSE(screen.curl.isTurning()) << "an id already acted upon";

  tapNext();
  ASSERT_TRUE(screen.curl.isTurning());
  screen.command = ReaderNativeCurlCommand{foundation::UUID::random(), true};
  screen.refresh();
  EXPECT_EQ(screen.index, 1) << "a command during a curl waits";
  screen.finishCurl();
  EXPECT_TRUE(screen.curl.isTurning()) << "then runs once";
  screen.finishCurl();
  EXPECT_EQ(screen.index, 3);
  EXPECT_FALSE(screen.curl.isTurning());
}

TEST_F(PageCurlSurface, ThePagesATurnNeedsAreRenderedWhileIdleAndOnlyWhileKept) {
  auto& curl = screen.curl;
  TALVO_WAIT_UNTIL(curl.isPictureReady("page-0") && curl.isPictureReady("page-1"));
  tapNext();
  screen.finishCurl();
  ASSERT_EQ(screen.index, 1);
  TALVO_WAIT_UNTIL(curl.isPictureReady("page-2"));
  EXPECT_TRUE(curl.isPictureReady("page-0") && curl.isPictureReady("page-1"));
  for (int turn = 0; turn < 2; ++turn) {
    tapNext();
    screen.finishCurl();
  }
  ASSERT_EQ(screen.index, 3);
  TALVO_WAIT_UNTIL(curl.isPictureReady("page-4"));
  EXPECT_FALSE(curl.isPictureReady("page-0")) << "a page no longer kept lets its picture go";
  // A new background: the kept picture no longer serves until it is rendered again.
  screen.imageName = "paper";
  screen.refresh();
  EXPECT_FALSE(curl.isPictureReady("page-3"));
  TALVO_WAIT_UNTIL(curl.isPictureReady("page-3") && curl.isPictureReady("page-4") && curl.isPictureReady("page-2"));
}

TEST_F(PageCurlSurface, NothingIsPreparedWhileACurlRunsAndThePagesAfterItAreOnceItEnds) {
  auto& curl = screen.curl;
  TALVO_WAIT_UNTIL(curl.isPictureReady("page-0") && curl.isPictureReady("page-1"));
  // A curl that finishes, then one that is broken off: each time a new
  // background comes mid-curl, so every kept picture is out of date.
  const std::vector<std::pair<const char*, std::function<void()>>> endings = {
      {"finished", [&] { screen.finishCurl(); }},
      {"interrupted", [&] { curl.interruptTurn(); }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    tapNext();
    screen.frames->frameAfter(0.001);
    screen.imageName = screen.imageName ? std::nullopt : std::optional<std::string>("paper");
    screen.refresh();
    ASSERT_TRUE(curl.isTurning());
    testsupport::spinFor(std::chrono::milliseconds(600));
    for (const auto& id : curl.keptPageIDs()) EXPECT_FALSE(curl.isPictureReady(id)) << id;
    end();
    ASSERT_FALSE(curl.isTurning());
    TALVO_WAIT_UNTIL(std::ranges::all_of(curl.keptPageIDs(), [&](const auto& id) { return curl.isPictureReady(id); }));
  }
  EXPECT_EQ(screen.index, 1);
}

TEST_F(PageCurlSurface, TapsDuringACurlQueueOneTurnEachWhilePagesExist) {
  screen.index = 2;
  screen.refresh();
  tapNext();
  tapNext();
  tapNext();
  tapNext();
  EXPECT_EQ(screen.curl.queuedTurnCount(), 3u);
  screen.curl.handleTap({200, 100}); // showControls during a curl
  EXPECT_EQ(screen.controlsRequests, 0);
  for (int i = 0; i < 6 && screen.curl.isTurning(); ++i) screen.finishCurl();
  EXPECT_EQ(screen.index, 5) << "the fourth tap had no page left";
  EXPECT_EQ(screen.completed.size(), 3u);
  EXPECT_EQ(screen.curl.shownPageID(), "page-5");
  screen.curl.handleTap({200, 100});
  EXPECT_EQ(screen.controlsRequests, 1);
}

TEST_F(PageCurlSurface, AnInterruptedCurlReportsNothingAndShowsTheCurrentPageAgain) {
  tapNext();
  screen.frames->frameAfter(0.01);
  screen.frames->frameAfter(0.1);
  EXPECT_GT(screen.curl.turnProgress(), 0);
  screen.curl.interruptTurn();
  EXPECT_FALSE(screen.curl.isTurning());
  EXPECT_TRUE(screen.completed.empty());
  EXPECT_EQ(screen.curl.shownPageID(), "page-0");
  EXPECT_FALSE(screen.frames->anyTicking()) << "no frames while nothing moves";
}

TEST_F(PageCurlSurface, EdgesOfTheBookAndDisabledGestures) {
  tapPrevious();
  EXPECT_FALSE(screen.curl.isTurning()) << "no page before the first";
  screen.command = ReaderNativeCurlCommand{foundation::UUID::random(), false};
  screen.refresh();
  EXPECT_FALSE(screen.curl.isTurning());
  EXPECT_TRUE(screen.completed.empty());

  screen.command.reset();
  screen.gesturesEnabled = false;
  screen.refresh();
  tapNext();
  EXPECT_FALSE(screen.curl.isTurning()) << "taps do nothing without gestures";
  screen.command = ReaderNativeCurlCommand{foundation::UUID::random(), true};
  screen.refresh();
  EXPECT_TRUE(screen.curl.isTurning()) << "commands still turn";
  screen.finishCurl();
  auto kept = screen.curl.keptPageIDs();
  std::ranges::sort(kept);
  EXPECT_EQ(kept, (std::vector<std::string>{"page-0", "page-1", "page-2"}));
  // A jump replaces the shown page without a curl.
  screen.index = 4;
  screen.refresh();
  EXPECT_FALSE(screen.curl.isTurning());
  EXPECT_EQ(screen.curl.shownPageID(), "page-4");
}

TEST_F(PageCurlSurface, AMidCurlFrameShowsTheFlatPageTheFaintMirroredBackAndThePageUnderneath) {
  auto before = shown->render(screen.curl);
  EXPECT_EQ(before.at(370, 300), (std::array<int, 3>{0, 0, 0})) << "the bar of page 0";
  EXPECT_EQ(before.at(130, 300), (std::array<int, 3>{255, 0, 0}));
  tapNext();
  screen.frames->frameAfter(0.001);
  screen.frames->frameAfter(ReaderNativePageCurl::turnDuration() / 2);
  ASSERT_NEAR(screen.curl.turnProgress(), 0.5, 1e-6);
  auto mid = shown->render(screen.curl);
  EXPECT_EQ(mid.at(50, 300), (std::array<int, 3>{255, 0, 0})) << "left of the axis the page lies flat";
  EXPECT_EQ(mid.at(360, 300), (std::array<int, 3>{0, 0, 255})) << "the next page is revealed";
  // The back of the sheet: the page colour under the page's own picture,
  // mirrored and faint, so the bar at 350...390 shows near 113...153.
  const auto back = mid.at(130, 300);
  EXPECT_NEAR(back[0], 255 * (1 - ReaderNativePageCurl::backOpacity), 12);
  EXPECT_LT(back[1], 12);
  EXPECT_LT(back[2], 12);
  const auto backPaper = mid.at(170, 300);
  EXPECT_GT(backPaper[0], 240) << "the back away from the bar shows the page colour";
  // The shadow on the revealed page right of the sheet.
  const auto frame = curlFrame(pageWidth, 0.5, curlRadius(pageWidth), ReaderNativePageCurl::stripWidth);
  const auto shadow = mid.at(static_cast<int>(frame.sheetRightEdge) + 3, 300);
  EXPECT_LT(shadow[2], 240);
  EXPECT_GT(shadow[2], 150);
}

TEST_F(PageCurlSurface, AMissingPictureLeavesThePlainColourAndBackdropsAreKeyedByPixelSize) {
  ReaderCurlBackdropCache::shared().clear();
  screen.curl.setPictureLoader([](std::string_view name) -> Glib::RefPtr<Gdk::Texture> {
    if (name != "stripes") return {};
    std::vector<guint8> pixels(16 * 16 * 4, 0xff); // white
    auto bytes = Glib::Bytes::create(pixels.data(), pixels.size());
    return Glib::wrap(gdk_memory_texture_new(16, 16, GDK_MEMORY_DEFAULT, bytes->gobj(), 16 * 4));
  });
  screen.imageName = "missing";
  screen.index = 1; // a page without the bar
  screen.refresh();
  auto pixels = shown->render(screen.curl);
  EXPECT_EQ(pixels.at(200, 300), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(ReaderCurlBackdropCache::shared().size(), 0u);
  screen.imageName = "stripes";
  screen.index = 4; // a new page id with a new background
  screen.refresh();
  pixels = shown->render(screen.curl);
  EXPECT_EQ(pixels.at(200, 300), (std::array<int, 3>{255, 255, 255}));
  const int scale = screen.curl.get_scale_factor();
  EXPECT_EQ(screen.curl.backdropKeyOf("page-4"),
            "bg-1:" + std::to_string(pageWidth * scale) + ":" + std::to_string(pageHeight * scale));
  EXPECT_EQ(ReaderCurlBackdropCache::shared().size(), 1u);
}

namespace {

// A real reader page: the text of a chunk laid out by the paginator, in the
// page's text view over the paper colour.
ReaderNativeCurlPage textPage(int index, const std::vector<ReaderPageSlice>& pages, const ReaderTextStyle& style,
                              ReaderColor paper) {
  const auto& slice = pages[static_cast<std::size_t>(index) % pages.size()];
  return {"text-" + std::to_string(index), {"paper", paper, std::nullopt}, [slice, style] {
            auto view = std::make_unique<Gtk::TextView>();
            view->set_can_focus(false);
            auto provider = Gtk::CssProvider::create();
            provider->load_from_data("textview, textview > text { background-color: transparent; }");
            view->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            ReaderPagination::pageLook(slice, style, {pageWidth, pageHeight}).showIn(view->gobj());
            return view;
          }};
}

} // namespace

TEST(PageCurlTextPages, ATextPageCurlsWithItsOwnTextFaintAndMirroredOnTheBack) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "The river ran past the mill, and the miller counted the sacks one by one. ";
  ReaderTextStyle style;
  style.font = {"Sans", 22};
  style.foreground = ReaderColor::rgb255(40, 30, 20);
  style.lineSpacing = 8;
  const auto pages = ReaderPagination::paginate(text, 0, style, {}, {pageWidth, pageHeight});
  ASSERT_GE(pages.size(), 2u);
  const auto paper = ReaderColor::rgb255(245, 238, 220);

  auto frames = std::make_shared<ManualFrames>();
  ReaderNativePageCurl curl(frames);
  ReaderNativePageCurlValues values;
  values.currentPage = textPage(0, pages, style, paper);
  values.nextPage = textPage(1, pages, style, paper);
  values.tapAction = [](ReaderPoint, ReaderSize) { return ReaderNativeCurlTapAction::next; };
  curl.update(values);
  SurfaceWindow window(curl, pageWidth, pageHeight);
  curl.handleTap({350, 300});
  frames->frameAfter(0.001);
  frames->frameAfter(ReaderNativePageCurl::turnDuration() * 0.45);
  auto pixels = window.render(curl);
  const auto frame = curlFrame(pageWidth, curl.turnProgress(), curlRadius(pageWidth), ReaderNativePageCurl::stripWidth);
  // Over the flat back (left of the axis, right of where the sheet's edge lies)
  // the text shows through: darker than the paper, far lighter than the ink.
  const int backFrom = static_cast<int>(frame.strips.back().destinationEnd()) + 4;
  const int backTo = static_cast<int>(frame.axis) - 4;
  ASSERT_LT(backFrom, backTo);
  int darkest = 255;
  for (int x = backFrom; x < backTo; ++x)
    for (int y = 20; y < pageHeight - 20; y += 2) darkest = std::min(darkest, pixels.at(x, y)[0]);
  EXPECT_LT(darkest, 200) << "the mirrored text shows through";
  EXPECT_GT(darkest, 110) << "but only faintly";
}
