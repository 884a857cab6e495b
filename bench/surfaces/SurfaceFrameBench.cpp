// Frames of the reader's moving surfaces at 1280 x 800 with the cairo
// renderer: a curl frame drawn from the two pages' textures, against the same
// two textures drawn flat in the same run (target: under 8 ms a frame), and a
// tick of the automatic scrolling strip (target: under 2 ms, no block built).
// Run under a display (xvfb-run), pinned to two cores with taskset.
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "benchsupport/FrameTiming.h"
#include "reader/surfaces/ReaderContinuousAutoScrollSurface.h"
#include "reader/surfaces/ReaderNativePageCurl.h"

namespace {

using benchsupport::Clock;
constexpr int width = 1280;
constexpr int height = 800;
constexpr int frames = 200;

class SteppedFrames : public reader::ReaderFrameSource {
public:
  double time = 10;
  double now(Gtk::Widget&) const override { return time; }
  std::unique_ptr<Ticks> start(Gtk::Widget&, std::function<void(double)> frame) override {
    callbacks[next] = std::move(frame);
    return std::make_unique<Handle>(*this, next++);
  }
  void afterNextPaint(Gtk::Widget&, std::function<void()> done) override { done(); }
  void step(double seconds) {
    time += seconds;
    auto current = callbacks;
    for (auto& [id, frame] : current)
      if (callbacks.contains(id)) frame(time);
  }

private:
  struct Handle : Ticks {
    Handle(SteppedFrames& owner, int id) : owner(owner), id(id) {}
    ~Handle() override { owner.callbacks.erase(id); }
    SteppedFrames& owner;
    int id;
  };
  int next = 1;
  std::map<int, std::function<void(double)>> callbacks;
};

class Stripes : public Gtk::Widget {
protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, get_width(), get_height()));
    cr->set_source_rgb(0.2, 0.15, 0.1);
    for (int y = 10; y < get_height(); y += 24) cr->rectangle(20, y, get_width() - 40, 12);
    cr->fill();
  }
};

// Runs the main loop until the widget is shown at the bench's size and drawn.
void showAndSettle(Gtk::Widget& widget) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && !(widget.get_mapped() && widget.get_width() == width))
    g_main_context_iteration(nullptr, FALSE);
  // One painted frame, so the paintable has something to show.
  const bool painted = benchsupport::waitForPaintedFrame(widget, {.deadline = deadline});
  if (!painted) std::printf("not shown: mapped %d width %d\n", widget.get_mapped(), widget.get_width());
}

// What the widget draws in one frame (its own drawing, as its parent asks for it).
GskRenderNode* drawnNode(Gtk::Widget& widget) {
  GtkSnapshot* snapshot = gtk_snapshot_new();
  GTK_WIDGET_GET_CLASS(widget.gobj())->snapshot(widget.gobj(), snapshot);
  return gtk_snapshot_free_to_node(snapshot);
}

double renderMilliseconds(Gtk::Window& window, Gtk::Widget& widget, const std::function<void()>& beforeEach) {
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
  graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, width, height);
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    beforeEach();
    GskRenderNode* node = drawnNode(widget);
    if (!node) continue;
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    g_object_unref(texture);
    gsk_render_node_unref(node);
  }
  return benchsupport::milliseconds(Clock::now() - start) / frames;
}

} // namespace

int main() {
  g_setenv("GSK_RENDERER", "cairo", TRUE);
  gtk_init();
  Glib::init();
  Gtk::init_gtkmm_internals();
  auto frameSource = std::make_shared<SteppedFrames>();

  // The curl, stopped halfway through a turn.
  reader::ReaderNativePageCurl curl(frameSource);
  auto page = [](std::string id, reader::ReaderColor colour) {
    return reader::ReaderNativeCurlPage{id, {id, colour, std::nullopt}, [] { return std::make_unique<Stripes>(); }};
  };
  reader::ReaderNativePageCurlValues values;
  values.currentPage = page("a", {0.96, 0.93, 0.86, 1});
  values.nextPage = page("b", {0.9, 0.93, 0.96, 1});
  values.tapAction = [](reader::ReaderPoint, reader::ReaderSize) { return reader::ReaderNativeCurlTapAction::next; };
  curl.update(values);
  Gtk::Window window;
  window.set_default_size(width, height);
  window.set_child(curl);
  window.present();
  showAndSettle(curl);
  curl.handleTap({1200, 400});
  frameSource->step(0.001);
  frameSource->step(reader::ReaderNativePageCurl::turnDuration() / 2);
  // The textures are made by the first frame; the rest draw from them.
  const double curlFrame = renderMilliseconds(window, curl, [&] { curl.queue_draw(); });

  // The same two pages flat, one over the other, as two textures.
  auto snapshotTexture = [&](Gtk::Widget& widget) {
    GskRenderNode* node = drawnNode(widget);
    graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, width, height);
    auto* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window.gobj())), node, &viewport);
    gsk_render_node_unref(node);
    return Glib::wrap(texture);
  };
  auto first = snapshotTexture(curl);
  auto second = snapshotTexture(curl);
  Gtk::Picture flat;
  flat.set_paintable(first);
  window.set_child(flat);
  showAndSettle(flat);
  bool flip = false;
  const double flatFrame =
      renderMilliseconds(window, flat, [&] { flat.set_paintable((flip = !flip) ? second : first); });

  // The scrolling strip: one tick's work (no render).
  reader::ReaderContinuousAutoScrollSurface strip(frameSource);
  reader::ReaderContinuousAutoScrollValues rows;
  for (int i = 0; i < 48; ++i) {
    reader::ReaderPageSlice slice{i, {0, 10}, "row", {}, true, false};
    rows.items.push_back({{i, 0, {slice}}, {{slice}}});
  }
  rows.viewportHeight = height;
  rows.pointsPerSecond = 100;
  rows.sessionID = 1;
  rows.render = [](const reader::ReaderAutoScrollSpread&) { return std::make_unique<Stripes>(); };
  strip.update(rows);
  window.set_child(strip);
  showAndSettle(strip);
  frameSource->step(0.5);
  const auto builtBefore = strip.blockBuilds();
  const auto start = Clock::now();
  for (int i = 0; i < 1000; ++i) frameSource->step(1.0 / 60);
  const double tick = benchsupport::milliseconds(Clock::now() - start) / 1000;
  const auto builtDuring = strip.blockBuilds() - builtBefore;

  std::printf("curl frame from textures: %.3f ms (target < 8 ms)\n", curlFrame);
  std::printf("two textures flat:        %.3f ms\n", flatFrame);
  std::printf("ratio curl / flat:        %.2f\n", curlFrame / flatFrame);
  if (!strip.isTicking()) std::printf("the strip did not run\n");
  std::printf("auto-scroll tick:         %.4f ms (target < 2 ms), blocks built during 1000 ticks: %lld\n", tick,
              static_cast<long long>(builtDuring));
  window.unset_child();
  return 0;
}
