// A page's video player asks for the whole screen in a real window, by a
// real click on its button: the window's chrome goes, the moving picture
// shows alone (drawn as this machine's renderer draws it), and Escape or the
// page brings the window back as it was. The video is a WebM made here with
// GStreamer. The clicks and keys go through the X server: the suite takes a
// display of its own.
#include <gtest/gtest.h>

#include "app/launch/RendererChoice.h"
#include "chrome/toolbar/DesktopBrowserToolbar.h"
#include "nembra/WebEngineDefaults.h"
#include "runtime/UserDefaults.h"
#include "support/DrawnPixels.h"
#include "support/FindWidget.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/ShownRootView.h"
#include "support/TempTalvoHome.h"
#include "support/XdotoolClick.h"
#include "web/WebPageView.h"
#include "window/BrowserPageArea.h"
#include "window/SceneSnapshotKeeper.h"

#include <gst/gst.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using testsupport::LoopbackResponse;

// Thirty seconds of a moving test picture as WebM (VP8).
std::string makeWebM(const std::filesystem::path& file) {
  gst_init(nullptr, nullptr);
  const std::string description = "videotestsrc num-buffers=300 pattern=ball background-color=0xff2060c0 ! "
                                  "video/x-raw,width=320,height=240,framerate=10/1 ! vp8enc deadline=1 ! "
                                  "webmmux ! filesink location=\"" +
                                  file.string() + "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    ADD_FAILURE() << (error ? error->message : "no pipeline");
    if (error) g_error_free(error);
    return {};
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message =
      gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  EXPECT_TRUE(finished) << "the video was not made";
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The media player reads the video in ranges.
LoopbackResponse byteRange(const std::string& bytes, const testsupport::LoopbackRequest& request) {
  LoopbackResponse response = LoopbackResponse::text(bytes);
  response.contentType = "video/webm";
  response.headers.emplace_back("Accept-Ranges", "bytes");
  const auto range = request.header("Range");
  if (!range || !range->starts_with("bytes=")) return response;
  const auto dash = range->find('-');
  const std::size_t first = std::stoull(range->substr(6, dash - 6));
  std::size_t last = bytes.size() - 1;
  if (dash + 1 < range->size()) last = std::min(last, static_cast<std::size_t>(std::stoull(range->substr(dash + 1))));
  if (first > last) return LoopbackResponse::withStatus(416);
  response.status = 206;
  response.body = bytes.substr(first, last - first + 1);
  response.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                     std::to_string(bytes.size()));
  return response;
}

// The share of pixels in the middle of the drawing that are neither black nor near it.
double litShare(const testsupport::DrawnPixels& pixels) {
  int lit = 0, counted = 0;
  for (int y = pixels.height / 4; y < pixels.height * 3 / 4; y += 4)
    for (int x = pixels.width / 4; x < pixels.width * 3 / 4; x += 4, ++counted)
      if (pixels.luminance(x, y) > 40) ++lit;
  return counted ? static_cast<double>(lit) / counted : 0;
}

struct PageFullscreenTest : ::testing::Test {
  testsupport::LoopbackServer server;
  std::unique_ptr<testsupport::ShownRootView> shown;

  static void SetUpTestSuite() {
    // Pages composited as the program composites them on this machine.
    const auto decision = app::chooseRenderer(app::readRendererFacts());
    nembra::setPagesCompositedWithGL(!decision.softwareGL);
    if (decision.softwareGL) nembra::sharePagesInMemory();
  }

  void SetUp() override {
    runtime::UserDefaults::standard().remove(SceneSnapshotKeeper::regularSessionKey);
    shown = std::make_unique<testsupport::ShownRootView>("page-fullscreen");
    TALVO_WAIT_UNTIL(shown->root->sceneSnapshots().hasRestoredScene());
  }
  void TearDown() override { shown.reset(); }

  BrowserRootView& root() { return *shown->root; }
  nembra::WebPageModel* page() { return shown->workspace().tabs().selectedPage(); }
  std::optional<nlohmann::json> evaluate(const std::string& body) {
    auto answer = std::make_shared<std::optional<std::optional<nlohmann::json>>>();
    page()->scripts().evaluateScript(body, nlohmann::json::object(),
                                     [answer](std::optional<nlohmann::json> value) { *answer = std::move(value); });
    testsupport::spinUntil([&] { return answer->has_value(); });
    return answer->value_or(std::nullopt);
  }
  bool pageSays(const std::string& body) { return evaluate(body) == nlohmann::json(true); }
};

} // namespace

TEST_F(PageFullscreenTest, AVideoInFullScreenShowsAloneWithItsMovingPictureAndTheWindowComesBack) {
  const testsupport::TempFolder folder;
  const std::string clip = makeWebM(folder.path() / "clip.webm");
  ASSERT_FALSE(clip.empty());
  server.handle("/clip.webm",
                [&clip](const testsupport::LoopbackRequest& request) { return byteRange(clip, request); });
  // A player's own full-screen button: the whole page is the button here, so a click anywhere presses it.
  server.handle("/video", LoopbackResponse::html(
                              "<!doctype html><title>Video</title><style>body { margin: 0 }"
                              "#player:fullscreen video { width: 100%; height: 100% }"
                              "#full { position: fixed; inset: 0; width: 100%; height: 100%; opacity: 0.01 }</style>"
                              "<p>Above the video</p><div id=player><video id=v src=/clip.webm autoplay muted "
                              "playsinline width=320 height=240></video></div>"
                              "<button id=full onclick=\"document.getElementById('player').requestFullscreen()\">"
                              "Full screen</button>"));
  root().address().setAddressText(server.url("/video"));
  root().address().submitAddress();
  TALVO_WAIT_UNTIL(page() && page()->title() == "Video" && !page()->isLoading());
  TALVO_WAIT_UNTIL(pageSays("return document.getElementById('v').currentTime > 0.3;"));
  auto& toolbar = root().desktopToolbar();
  ASSERT_TRUE(toolbar.get_mapped());

  auto* view = root().pageArea().shownPageView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(testsupport::clickOn(*view));
  TALVO_WAIT_UNTIL(page()->showsElementFullscreen() && root().presentation().isFullscreen);
  TALVO_WAIT_UNTIL(!toolbar.get_mapped());
  EXPECT_EQ(testsupport::findWidget(root(), "browser.fullscreenControls"), nullptr)
      << "the element shows alone, without the window's own full-screen controls";
  // The picture moves: drawn, it is not black.
  TALVO_WAIT_UNTIL(([&] {
    const auto pixels = testsupport::drawn(*view);
    return pixels && litShare(*pixels) > 0.3;
  }()));
  EXPECT_TRUE(pageSays("return !document.getElementById('v').paused;"));

  // Escape leaves full screen: the window is as it was.
  ASSERT_TRUE(testsupport::xdotool({"key", "Escape"}));
  TALVO_WAIT_UNTIL(!page()->showsElementFullscreen() && !root().presentation().isFullscreen);
  TALVO_WAIT_UNTIL(toolbar.get_mapped());

  // Again, and the page leaves it by itself.
  ASSERT_TRUE(testsupport::clickOn(*view));
  TALVO_WAIT_UNTIL(page()->showsElementFullscreen() && !toolbar.get_mapped());
  ASSERT_TRUE(pageSays("document.exitFullscreen(); return true;"));
  TALVO_WAIT_UNTIL(!page()->showsElementFullscreen() && !root().presentation().isFullscreen);
  TALVO_WAIT_UNTIL(toolbar.get_mapped());
}
