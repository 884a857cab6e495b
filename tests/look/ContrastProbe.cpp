/*
 * Draws a window into a pixel buffer and judges its texts and icons from it. A contrast reading
 * renders once, walks the widget tree for shown texts, takes the most frequent colour in each
 * text's box as its background and sets the widget's style colour against that. Boxes are computed
 * relative to the window and the image is drawn one pixel per layout unit, so box coordinates
 * index the pixels directly. Nothing is kept between calls: a reading renders again, and the
 * results are plain values. The searches by name and for missing icons walk the same tree without
 * rendering.
 */
#include "ContrastProbe.h"

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "support/PaintedFrame.h"

namespace looktest {

namespace {

// Undoes the sRGB curve, since luminance weights apply to linear light: 0.5 becomes (0.555 /
// 1.055)^2.4, about 0.21.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(const Gdk::RGBA& c) {
  return 0.2126 * linear(c.get_red()) + 0.7152 * linear(c.get_green()) + 0.0722 * linear(c.get_blue());
}

// Rows lie one after another without padding, as render sets stride to width * 4.
struct Pixels {
  int width = 0, height = 0, stride = 0;
  std::vector<guint8> data; // premultiplied B, G, R, A (cairo order)

  // Divides the premultiplied channels by alpha to get the plain colour back: bytes of 128 for
  // both red and alpha give red 1.0 at alpha 0.5. There is no bounds check, so callers clip x and
  // y to the image first.
  Gdk::RGBA at(int x, int y) const {
    const guint8* p = &data[static_cast<size_t>(y * stride + x * 4)];
    const double a = p[3] / 255.0;
    // Avoids dividing by zero. backgroundIn ignores alpha, so a pixel nobody drew counts there as
    // black.
    if (a <= 0) return Gdk::RGBA(0, 0, 0, 0);
    return Gdk::RGBA(p[2] / 255.0 / a, p[1] / 255.0 / a, p[0] / 255.0 / a, a);
  }
};

// Waits for a painted frame before reading the size, so that the buffer matches the current
// layout. The window must already be presented, because its own renderer does the drawing.
Pixels render(Gtk::Window& window) {
  testsupport::waitForPaintedFrame(window);
  Pixels out;
  out.width = window.get_width();
  out.height = window.get_height();
  out.stride = out.width * 4;
  out.data.assign(static_cast<size_t>(out.stride * out.height), 0);
  auto paintable = Gtk::WidgetPaintable::create(window);
  auto snapshot = Gtk::Snapshot::create();
  paintable->snapshot(snapshot, out.width, out.height);
  // The call consumes a reference to the snapshot, so it is given an extra one and the smart
  // pointer keeps its own.
  GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
  // A window that drew nothing yields no node; the image then stays fully transparent.
  if (!node) return out;
  // The window's own renderer also draws what the web view hands over as textures.
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
  graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(out.width), static_cast<float>(out.height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
  gdk_texture_download(texture, out.data.data(), static_cast<gsize>(out.stride));
  g_object_unref(texture);
  gsk_render_node_unref(node);
  return out;
}

// The colour drawn most often inside the rectangle: the text covers little
// of its own box, so this is what lies behind it.
std::optional<Gdk::RGBA> backgroundIn(const Pixels& pixels, const graphene_rect_t& box) {
  // Rounds outward so that partly covered pixels count, then clips to the image: a box at 10.4
  // with width 20.2 covers columns 10 to 30.
  const int x0 = std::max(0, static_cast<int>(std::floor(box.origin.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(box.origin.y)));
  const int x1 = std::min(pixels.width, static_cast<int>(std::ceil(box.origin.x + box.size.width)));
  const int y1 = std::min(pixels.height, static_cast<int>(std::ceil(box.origin.y + box.size.height)));
  std::map<std::tuple<int, int, int>, int> counts;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Gdk::RGBA c = pixels.at(x, y);
      ++counts[{static_cast<int>(std::lround(c.get_red() * 255)), static_cast<int>(std::lround(c.get_green() * 255)),
                static_cast<int>(std::lround(c.get_blue() * 255))}];
    }
  }
  // Reached when the box lies wholly outside the image, where neither loop runs.
  if (counts.empty()) return std::nullopt;
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    // The strict comparison settles a tie in favour of the lowest red, then green, then blue, so
    // the same pixels give the same answer.
    if (it->second > best->second) best = it;
  }
  const auto [r, g, b] = best->first;
  return Gdk::RGBA(r / 255.0, g / 255.0, b / 255.0, 1.0);
}

// The text's colour with every opacity on the way up, laid over the background.
Gdk::RGBA shownColor(Gtk::Widget& widget, Gtk::Widget& root, const Gdk::RGBA& background) {
  Gdk::RGBA color = widget.get_style_context()->get_color();
  double alpha = color.get_alpha();
  // Opacities multiply: text alpha 0.8 inside a box of opacity 0.5 gives 0.4, so black text on
  // white is judged as grey 0.6. The root's own opacity is not included.
  for (Gtk::Widget* w = &widget; w && w != &root; w = w->get_parent()) alpha *= w->get_opacity();
  auto mix = [alpha](double fg, double bg) { return fg * alpha + bg * (1 - alpha); };
  return Gdk::RGBA(mix(color.get_red(), background.get_red()), mix(color.get_green(), background.get_green()),
                   mix(color.get_blue(), background.get_blue()), 1.0);
}

// Climbs from the widget and puts each part in front, giving for example "box > label#title". The
// root is left out, and pageShowsThrough relies on the path to pair texts between readings.
std::string pathOf(Gtk::Widget& widget, Gtk::Widget& root) {
  std::string path;
  for (Gtk::Widget* w = &widget; w && w != &root; w = w->get_parent()) {
    std::string part = gtk_widget_get_css_name(w->gobj());
    const std::string name = w->get_name();
    // GTK returns the type name for a widget that was never named, so only names set on purpose
    // are added.
    if (!name.empty() && name != G_OBJECT_TYPE_NAME(w->gobj())) part += "#" + name;
    path = path.empty() ? part : part + " > " + path;
  }
  return path;
}

// Returns an empty string for widgets without text of their own, which eachShownText then drops.
// Entries with hidden characters also give an empty string, so a password never lands in a failure
// message.
std::string textOf(Gtk::Widget& widget) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
  // A text editor's own text (its first lines are enough to name it).
  if (auto* view = dynamic_cast<Gtk::TextView*>(&widget)) return view->get_buffer()->get_text().substr(0, 80);
  if (GTK_IS_TEXT(widget.gobj())) {
    GtkEntryBuffer* buffer = gtk_text_get_buffer(GTK_TEXT(widget.gobj()));
    if (gtk_text_get_visibility(GTK_TEXT(widget.gobj())) && buffer) return gtk_entry_buffer_get_text(buffer);
  }
  return {};
}

// Calls back for the parent before its children, in sibling order. A callback that returns early
// skips only its own widget; the walk still goes down into the children. It must not add or remove
// widgets, as the next sibling is read after the call.
void visit(Gtk::Widget& widget, const std::function<void(Gtk::Widget&)>& each) {
  each(widget);
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) visit(*child, each);
}

} // namespace

// The order of the arguments does not matter. Results run from 1 for equal colours to 21 for black
// and white (1.05 / 0.05); alpha is ignored.
double contrastRatio(const Gdk::RGBA& a, const Gdk::RGBA& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// Each visible, enabled text of the window drawn in it, with its box clipped to what its scrolled view shows.
void eachShownText(Gtk::Window& window,
                   const std::function<void(Gtk::Widget&, const std::string&, const graphene_rect_t&)>& each) {
  visit(window, [&](Gtk::Widget& widget) {
    if (!widget.get_mapped() || !widget.is_sensitive() || widget.get_width() <= 0 || widget.get_height() <= 0) return;
    // Tooltips and popovers are surfaces of their own, drawn apart from the window.
    if (gtk_widget_get_native(widget.gobj()) != GTK_NATIVE(window.gobj())) return;
    const std::string text = textOf(widget);
    if (text.find_first_not_of(" \t\n") == std::string::npos) return;
    graphene_rect_t box;
    if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window.gobj()), &box)) return;
    // Only the part a scrolled list shows counts; rows scrolled away are not seen.
    for (Gtk::Widget* up = widget.get_parent(); up && up != &window; up = up->get_parent()) {
      // Nested viewports clip in turn, because the box shrinks with each one met on the way up.
      if (!dynamic_cast<Gtk::Viewport*>(up)) continue;
      graphene_rect_t shown;
      if (!gtk_widget_compute_bounds(up->gobj(), GTK_WIDGET(window.gobj()), &shown)) return;
      // A sliver is too little to judge: a row starting at 98 in a viewport that ends at 100
      // leaves 2 units and is skipped.
      if (!graphene_rect_intersection(&box, &shown, &box) || box.size.height < 4) return;
    }
    each(widget, text, box);
  });
}

} // namespace

// Renders before walking, so one image serves all the texts. The text colour comes from the style,
// not the pixels, because smoothed glyph edges blend into the background. A ratio equal to the
// minimum passes.
std::vector<LowContrastText> lowContrastTexts(Gtk::Window& window, double minimum) {
  const Pixels pixels = render(window);
  std::vector<LowContrastText> found;
  eachShownText(window, [&](Gtk::Widget& widget, const std::string& text, const graphene_rect_t& box) {
    const auto background = backgroundIn(pixels, box);
    if (!background) return;
    const Gdk::RGBA shown = shownColor(widget, window, *background);
    const double ratio = contrastRatio(shown, *background);
    if (ratio < minimum)
      found.push_back({pathOf(widget, window), text, ratio, shown.to_string() + " on " + background->to_string()});
  });
  return found;
}

std::vector<TextBackground> textBackgrounds(Gtk::Window& window) {
  const Pixels pixels = render(window);
  std::vector<TextBackground> found;
  eachShownText(window, [&](Gtk::Widget& widget, const std::string& text, const graphene_rect_t& box) {
    if (const auto background = backgroundIn(pixels, box)) found.push_back({pathOf(widget, window), text, *background});
  });
  return found;
}

// Pairs texts by path and content; a text present in only one reading is ignored. If the page goes
// from white to black and a text's background from grey 0.9 to 0.8, the change is 0.17 long and
// points exactly the same way, so it is reported. A background that only gains blue is not.
std::vector<std::string> pageShowsThrough(const std::vector<TextBackground>& before,
                                          const std::vector<TextBackground>& after, const Gdk::RGBA& pageBefore,
                                          const Gdk::RGBA& pageAfter) {
  // A change of at least this much, pointing the way the page's colour went.
  constexpr double tolerance = 6.0 / 255.0;
  // The cosine of the angle between the two colour changes; 0.9 allows about 26 degrees.
  constexpr double sameDirection = 0.9;
  const double page[3] = {pageAfter.get_red() - pageBefore.get_red(), pageAfter.get_green() - pageBefore.get_green(),
                          pageAfter.get_blue() - pageBefore.get_blue()};
  const double pageLength = std::sqrt(page[0] * page[0] + page[1] * page[1] + page[2] * page[2]);
  std::vector<std::string> found;
  for (const auto& first : before) {
    for (const auto& second : after) {
      if (first.path != second.path || first.text != second.text) continue;
      const double change[3] = {second.background.get_red() - first.background.get_red(),
                                second.background.get_green() - first.background.get_green(),
                                second.background.get_blue() - first.background.get_blue()};
      const double length = std::sqrt(change[0] * change[0] + change[1] * change[1] + change[2] * change[2]);
      // With an unchanged background or page this divides by zero, but the length checks below
      // then keep the text from being reported.
      const double along = (change[0] * page[0] + change[1] * page[1] + change[2] * page[2]) / (length * pageLength);
      if (length > tolerance && pageLength > 0 && along > sameDirection) {
        found.push_back(first.path + " \"" + first.text + "\" (" + first.background.to_string() + " then " +
                        second.background.to_string() + ")");
      }
      // Only the first match in the second reading is compared, so a repeated text is reported at
      // most once per entry of the first.
      break;
    }
  }
  return found;
}

// Empty when the widget has no position relative to the window or its box lies outside the image.
std::optional<Gdk::RGBA> backgroundOf(Gtk::Window& window, Gtk::Widget& widget) {
  graphene_rect_t box;
  if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window.gobj()), &box)) return std::nullopt;
  return backgroundIn(render(window), box);
}

// Also returns 0 when the box cannot be found, so 0 does not prove that the widget was drawn
// blank.
double inkShare(Gtk::Window& window, Gtk::Widget& widget) {
  graphene_rect_t box;
  if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window.gobj()), &box)) return 0;
  const auto pixels = render(window);
  const auto background = backgroundIn(pixels, box);
  if (!background) return 0;
  const int x0 = std::max(0, static_cast<int>(std::floor(box.origin.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(box.origin.y)));
  const int x1 = std::min(pixels.width, static_cast<int>(std::ceil(box.origin.x + box.size.width)));
  const int y1 = std::min(pixels.height, static_cast<int>(std::ceil(box.origin.y + box.size.height)));
  int ink = 0;
  // Each comparison adds 0 or 1. The 1.5 threshold leaves out shades close to the background; 100
  // such pixels in a 40 by 10 box give 0.25.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ink += contrastRatio(pixels.at(x, y), *background) > 1.5;
  const int area = std::max(1, (x1 - x0) * (y1 - y0));
  return static_cast<double>(ink) / area;
}

// Returns the first match in tree order, the root included, or null. The pointer is not owned and
// lasts only as long as the widget. raw() makes this a byte comparison.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
  Gtk::Widget* found = nullptr;
  visit(root, [&](Gtk::Widget& widget) {
    if (!found && widget.get_name().raw() == name) found = &widget;
  });
  return found;
}

std::vector<std::string> missingImages(Gtk::Widget& root) {
  std::vector<std::string> found;
  auto theme = Gtk::IconTheme::get_for_display(root.get_display());
  visit(root, [&](Gtk::Widget& widget) {
    auto* image = dynamic_cast<Gtk::Image*>(&widget);
    // A tooltip keeps an empty image until it shows one.
    if (!image || !image->get_mapped() || image->get_storage_type() != Gtk::Image::Type::ICON_NAME) return;
    const std::string name = image->get_icon_name();
    // Catches both an icon the theme lacks and one set to the missing picture by name, which the
    // theme may well have.
    if (name == "image-missing" || !theme->has_icon(name)) found.push_back(pathOf(widget, root) + " (" + name + ")");
  });
  return found;
}

// An empty list gives an empty string, so a test can compare the result with "" and have the
// offending texts printed on failure.
std::string describe(const std::vector<LowContrastText>& found) {
  std::string out;
  for (const auto& f : found)
    out += "  " + f.path + " \"" + f.text + "\" ratio " + std::to_string(f.ratio) + " (" + f.colors + ")\n";
  return out;
}

} // namespace looktest
