// A 240×160 frame fitted into 1920×1080, drawn and rendered once per frame
// with the window's renderer: the player's way (a new cairo surface from the
// frame's bytes and a cairo node with the NEAREST filter) against the same
// frame as a texture scaled with smoothing, in the same run. Goal: the
// player's way under 2 ms per frame (median). Run under a display.
#include "benchsupport/BenchTiming.h"
#include "gameplayer/EmulatorPictureView.h"

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Measures two ways of turning the same pixels into a rendered 1920x1080 picture. All the work
// happens inside the activate handler, because a renderer exists only once a window is realized.
// Each pass builds a render node from the frame, hands it to render() and records two times from
// one start: when the node is ready, and when the result has been read back and the pass's own
// objects are released. The medians and 95th percentiles are printed at the end, and the window is
// then closed so that the application can finish.
constexpr int kFrames = 300;
constexpr int kFrameWidth = 240;
constexpr int kFrameHeight = 160;
constexpr int kAreaWidth = 1920;
constexpr int kAreaHeight = 1080;
constexpr double kAspect = double(kFrameWidth) / kFrameHeight;
constexpr double kGoalMilliseconds = 2;

using Clock = std::chrono::steady_clock;

using benchsupport::percentile;

// A different frame each time, as a game makes them.
emulator::EmulatorPicture frame(int index) {
  emulator::EmulatorBytes made(std::size_t(kFrameWidth) * kFrameHeight * 4);
  auto* bytes = &made;
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      auto* pixel = bytes->data() + (std::size_t(y) * kFrameWidth + x) * 4;
      // The cast keeps the low eight bits, so colours wrap: x = 239 at index 299 gives 538, stored
      // as 26. Adding the index changes every colour byte from one frame to the next.
      pixel[0] = std::uint8_t(x + index);
      pixel[1] = std::uint8_t(y * 2 + index);
      pixel[2] = std::uint8_t((x ^ y) + index);
      pixel[3] = 0xFF;
    }
  // The pixels move into a shared constant buffer, so both passes read the same bytes.
  return {std::make_shared<const emulator::EmulatorPixels>(std::move(made)), kFrameWidth, kFrameHeight};
}

// Renders the node; a GPU renderer may work behind the call, so the result
// is read back (the same cost on both sides).
void render(GskRenderer* renderer, GskRenderNode* node, std::vector<guchar>& readBack) {
  const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, kAreaWidth, kAreaHeight);
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
  // The stride is 1920 * 4 = 7680 bytes, so readBack must hold 7680 * 1080 = 8,294,400 bytes.
  gdk_texture_download(texture, readBack.data(), std::size_t(kAreaWidth) * 4);
  g_object_unref(texture);
  // Drops the reference the caller got from gtk_snapshot_free_to_node; the caller must not use the
  // node after this call.
  gsk_render_node_unref(node);
}

} // namespace

int main(int argc, char** argv) {
  auto app = Gtk::Application::create("org.talvobrowser.GamePictureBench", Gio::Application::Flags::NON_UNIQUE);
  app->signal_activate().connect([&] {
    auto* window = new Gtk::Window();
    window->set_default_size(320, 200);
    app->add_window(*window);
    // Presenting realizes the window, which has to come before asking it for its renderer.
    window->present();
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window->gobj()));
    std::printf("renderer: %s\n", G_OBJECT_TYPE_NAME(renderer));
    const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, kAreaWidth, kAreaHeight);
    // Allocated once and reused, so no pass pays for this buffer.
    std::vector<guchar> readBack(std::size_t(kAreaWidth) * kAreaHeight * 4);

    std::vector<double> nearest, smoothed, nearestNode, smoothedNode;
    for (int i = 0; i < kFrames; ++i) {
      // Made before either clock starts, so generating the pixels is not counted.
      const auto picture = frame(i);
      {
        const auto start = Clock::now();
        cairo_surface_t* surface = gameplayer::EmulatorPictureView::makeSurface(picture);
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gameplayer::EmulatorPictureView::appendPicture(snapshot, surface, kAspect, kAreaWidth, kAreaHeight);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        // Taken from the same start as the full time below, so the node's share is contained in
        // that figure.
        nearestNode.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        render(renderer, node, readBack);
        cairo_surface_destroy(surface);
        nearest.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      {
        const auto start = Clock::now();
        // g_bytes_new copies the 240 * 160 * 4 = 153,600 bytes, and that copy is part of the
        // measured cost.
        GBytes* bytes = g_bytes_new(picture.pixels->data(), picture.pixels->size());
        GdkTexture* texture =
            gdk_memory_texture_new(kFrameWidth, kFrameHeight, GDK_MEMORY_R8G8B8A8, bytes, std::size_t(kFrameWidth) * 4);
        GtkSnapshot* snapshot = gtk_snapshot_new();
        const GdkRGBA black{0, 0, 0, 1};
        gtk_snapshot_append_color(snapshot, &black, &area);
        const double height = kAreaHeight;
        // 1080 * 1.5 = 1620 wide, which leaves (1920 - 1620) / 2 = 150 black pixels on each side.
        const double width = height * kAspect;
        const graphene_rect_t bounds =
            GRAPHENE_RECT_INIT(float((kAreaWidth - width) / 2), 0, float(width), float(height));
        gtk_snapshot_append_texture(snapshot, texture, &bounds);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        smoothedNode.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        render(renderer, node, readBack);
        // Released before the last clock reading, as the surface is in the other pass, so both
        // totals include cleanup.
        g_object_unref(texture);
        g_bytes_unref(bytes);
        smoothed.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }
    const double nearestMedian = percentile(nearest, 0.5);
    const double smoothedMedian = percentile(smoothed, 0.5);
    std::printf("frames: %d, %dx%d into %dx%d\n", kFrames, kFrameWidth, kFrameHeight, kAreaWidth, kAreaHeight);
    std::printf("nearest cairo node: median %.3f ms, p95 %.3f ms\n", nearestMedian, percentile(nearest, 0.95));
    std::printf("smoothed texture:   median %.3f ms, p95 %.3f ms\n", smoothedMedian, percentile(smoothed, 0.95));
    std::printf("  of which the frame's node (surface or texture, snapshot): nearest %.3f ms, smoothed %.3f ms\n",
                percentile(nearestNode, 0.5), percentile(smoothedNode, 0.5));
    std::printf("ratio nearest/smoothed (median): %.2f\n", nearestMedian / smoothedMedian);
    std::printf("(each frame includes reading the 1920x1080 result back)\n");
    std::printf("goal: nearest median under %.1f ms: %s\n", kGoalMilliseconds,
                nearestMedian < kGoalMilliseconds ? "met" : "NOT met");
    // Closing the application's only window lets run() return once this handler is done.
    window->close();
    delete window;
  });
  return app->run(argc, argv);
}
