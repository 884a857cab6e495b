#pragma once
// A shown window holding one surface, drawn by the cairo renderer, and a
// render of any widget in it to pixels the test can probe.
#include <gtkmm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"

struct SurfacePixels {
  int width = 0;
  int height = 0;
  std::vector<guint8> data; // B, G, R, A premultiplied

  // Red, green, blue at a point, 0...255.
  std::array<int, 3> at(int x, int y) const {
    const auto* p = &data[static_cast<std::size_t>((y * width + x) * 4)];
    return {p[2], p[1], p[0]};
  }
};

struct SurfaceWindow {
  Gtk::Window window;

  SurfaceWindow(Gtk::Widget& surface, int width, int height) {
    // Both renderers draw the same transforms; the tests pin the cairo one.
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    window.set_default_size(width, height);
    window.set_child(surface);
    window.present();
    testsupport::spinUntil([&] { return surface.get_width() == width && surface.get_height() == height; });
    testsupport::waitForPaintedFrame(window);
  }
  ~SurfaceWindow() {
    window.unset_child();
    window.close();
  }

  SurfacePixels render(Gtk::Widget& widget) {
    // What changed since the last frame is laid out and drawn first.
    testsupport::waitForPaintedFrame(window);
    SurfacePixels out;
    out.width = widget.get_width();
    out.height = widget.get_height();
    out.data.assign(static_cast<std::size_t>(out.width * out.height * 4), 0);
    auto paintable = Gtk::WidgetPaintable::create(widget);
    auto snapshot = Gtk::Snapshot::create();
    paintable->snapshot(snapshot, out.width, out.height);
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    if (!node) return out;
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
    graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(out.width), static_cast<float>(out.height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    gdk_texture_download(texture, out.data.data(), static_cast<gsize>(out.width * 4));
    // Set TALVO_SURFACE_SHOTS to a folder to look at the frames the tests probe.
    if (const char* folder = g_getenv("TALVO_SURFACE_SHOTS")) {
      static int shot = 0;
      const auto path = std::string(folder) + "/surface-" + std::to_string(++shot) + ".png";
      gdk_texture_save_to_png(texture, path.c_str());
    }
    g_object_unref(texture);
    gsk_render_node_unref(node);
    return out;
  }
};

// A plain page: a colour with an optional dark bar at [barX, barX + barWidth).
class ColourPage : public Gtk::Widget {
public:
  ColourPage(Gdk::RGBA colour, double barX = -1, double barWidth = 0)
      : colour(colour), barX(barX), barWidth(barWidth) {}

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
    if (colour.get_alpha() > 0) gtk_snapshot_append_color(snapshot->gobj(), colour.gobj(), &all);
    if (barX >= 0) {
      Gdk::RGBA black("black");
      graphene_rect_t bar = GRAPHENE_RECT_INIT(static_cast<float>(barX), 0, static_cast<float>(barWidth),
                                               static_cast<float>(get_height()));
      gtk_snapshot_append_color(snapshot->gobj(), black.gobj(), &bar);
    }
  }

private:
  Gdk::RGBA colour;
  double barX;
  double barWidth;
};
