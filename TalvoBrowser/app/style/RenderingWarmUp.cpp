#include "app/style/RenderingWarmUp.h"

#include <gsk/gsk.h>

#include <algorithm>
#include <array>

#include "app/icons/TalvoIcon.h"
#include "runtime/GLibOwnership.h"

template <>
struct runtime::GObjectRefTraits<GskRenderNode> {
  static GskRenderNode* ref(GskRenderNode* node) { return gsk_render_node_ref(node); }
  static void unref(GskRenderNode* node) { gsk_render_node_unref(node); }
};

namespace app {

namespace {

// Latin and Chinese, as chapter lists and sheets show them.
constexpr const char* sampleText = "第一章 风起云涌 Chapter 1";

// A face is looked up once per size: the interface's size in the sheets' weights, then the screens' own.
constexpr std::array sheetFaces{InterfaceFace{16, Pango::Weight::NORMAL}, InterfaceFace{16, Pango::Weight::MEDIUM},
                                InterfaceFace{16, Pango::Weight::BOLD}, InterfaceFace{16, Pango::Weight::HEAVY}};
constexpr int sampleSize = 16;
// The first icon drawn of each kind loads its reader: the program's own drawings (SVG) and the
// desktop theme's (PNG at these sizes).
constexpr std::array sampleIcons{TalvoIconAsset::bookshelf, TalvoIconAsset::close};
constexpr int sampleIconSize = 20;

Glib::RefPtr<Pango::Layout> sampleLayout(Gtk::Widget& widget, InterfaceFace face) {
  auto layout = widget.create_pango_layout(sampleText);
  Pango::FontDescription font;
  font.set_weight(face.weight);
  font.set_absolute_size(face.pixelSize * PANGO_SCALE);
  layout->set_font_description(font);
  return layout;
}

graphene_rect_t rect(float x, float y, float width, float height) {
  graphene_rect_t made;
  graphene_rect_init(&made, x, y, width, height);
  return made;
}

GskRoundedRect roundedRect(graphene_rect_t bounds, float radius) {
  GskRoundedRect made;
  gsk_rounded_rect_init_from_rect(&made, &bounds, radius);
  return made;
}

// The kinds of drawing the sheets and lists are made of, one scene each.
void drawShadows(GtkSnapshot* snapshot) {
  const GdkRGBA shade{0, 0, 0, 0.28f};
  const auto card = roundedRect(rect(32, 32, 96, 96), 30);
  gtk_snapshot_append_outset_shadow(snapshot, &card, &shade, 0, 0, 0, 28);
  const auto panel = roundedRect(rect(160, 32, 64, 96), 0);
  gtk_snapshot_append_outset_shadow(snapshot, &panel, &shade, 0, 0, 0, 14);
  gtk_snapshot_append_inset_shadow(snapshot, &panel, &shade, 0, 1, 0, 4);
}

void drawClippedCard(GtkSnapshot* snapshot) {
  const GdkRGBA fill{1, 1, 1, 1}, line{0, 0, 0, 0.06f};
  const auto bounds = rect(8, 8, 120, 120);
  const auto card = roundedRect(bounds, 16);
  gtk_snapshot_push_rounded_clip(snapshot, &card);
  gtk_snapshot_append_color(snapshot, &fill, &bounds);
  gtk_snapshot_pop(snapshot);
  const std::array widths{0.f, 0.f, 1.f, 0.f};
  const std::array colours{line, line, line, line};
  gtk_snapshot_append_border(snapshot, &card, widths.data(), colours.data());
  const auto square = rect(0, 0, 64, 64);
  gtk_snapshot_push_opacity(snapshot, 0.5);
  gtk_snapshot_append_color(snapshot, &fill, &square);
  gtk_snapshot_pop(snapshot);
}

// A window-sized layer over the frame, as a sheet fading in draws one.
void drawTranslucentFill(GtkSnapshot* snapshot, const graphene_rect_t& bounds) {
  const GdkRGBA fill{1, 1, 1, 1};
  gtk_snapshot_push_opacity(snapshot, 0.5);
  gtk_snapshot_append_color(snapshot, &fill, &bounds);
  gtk_snapshot_pop(snapshot);
}

graphene_rect_t windowBounds(const Gtk::Window& window) {
  return rect(0, 0, static_cast<float>(window.get_width()), static_cast<float>(window.get_height()));
}

} // namespace

RenderingWarmUp::RenderingWarmUp(Gtk::Window& shown, const std::vector<InterfaceFace>& screenFaces,
                                 std::function<bool()> pageComing)
    : window(shown), pageComing(std::move(pageComing)), firstFrame(shown, [this] { startWhenPageShown(); }) {
  std::vector<InterfaceFace> faces(sheetFaces.begin(), sheetFaces.end());
  for (const auto face : screenFaces)
    if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  for (const auto face : faces)
    steps.emplace_back([this, face] {
      int width = 0, height = 0;
      sampleLayout(window, face)->get_pixel_size(width, height);
    });
  for (const auto icon : sampleIcons) steps.emplace_back([icon] { (void)TalvoIcon::mask(icon, sampleIconSize); });
  const auto render = [this](std::function<void(GtkSnapshot*)> draw, bool wholeWindow = false) {
    steps.emplace_back([this, draw = std::move(draw), wholeWindow] {
      auto* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
      const auto viewport = wholeWindow ? windowBounds(window) : rect(0, 0, 256, 160);
      if (!renderer || viewport.size.width <= 0 || viewport.size.height <= 0) return;
      GtkSnapshot* snapshot = gtk_snapshot_new();
      draw(snapshot);
      const auto node = runtime::GObjectRef<GskRenderNode>::adopt(gtk_snapshot_free_to_node(snapshot));
      if (!node) return;
      // Drawn off screen and dropped: what stays is what the renderer made for it.
      const auto texture =
          runtime::GObjectRef<GdkTexture>::adopt(gsk_renderer_render_texture(renderer, node.get(), &viewport));
    });
  };
  render(drawShadows);
  render(drawClippedCard);
  // A frame of the whole window, twice: the memory a full-window frame draws into
  // is then the process's own, not fresh pages the first sheet's frame waits on.
  for (int time = 0; time < 2; ++time)
    render([this](GtkSnapshot* snapshot) { drawTranslucentFill(snapshot, windowBounds(window)); }, true);
  for (const auto weight : {Pango::Weight::MEDIUM, Pango::Weight::HEAVY})
    render([this, weight](GtkSnapshot* snapshot) {
      const GdkRGBA ink{0.23f, 0.25f, 0.29f, 1}, accent{0.91f, 0.36f, 0.25f, 1};
      auto layout = sampleLayout(window, {sampleSize, weight});
      gtk_snapshot_append_layout(snapshot, layout->gobj(), &ink);
      graphene_point_t below;
      graphene_point_init(&below, 0, 40);
      gtk_snapshot_translate(snapshot, &below);
      gtk_snapshot_append_layout(snapshot, layout->gobj(), &accent);
    });
}

void RenderingWarmUp::startWhenPageShown() {
  if (!pageComing || !pageComing()) return startTurns();
  // Looked at now and then. The page's first frames come a moment after its
  // load ends: the turns begin once it was found loaded at two looks in a row.
  holdEnd = runtime::runAfter(longestHold, [this] {
    pageLooks.cancel();
    startTurns();
  });
  pageLooks = runtime::runEvery(pageLookInterval, [this, loadedLooks = 0]() mutable {
    loadedLooks = pageComing() ? 0 : loadedLooks + 1;
    if (loadedLooks < 2) return true;
    holdEnd.cancel();
    startTurns();
    return false;
  });
}

void RenderingWarmUp::startTurns() {
  turns = Glib::signal_idle().connect(sigc::mem_fun(*this, &RenderingWarmUp::runStep), Glib::PRIORITY_LOW);
}

bool RenderingWarmUp::runStep() {
  if (finished()) return false;
  steps[next++]();
  return !finished();
}

} // namespace app
