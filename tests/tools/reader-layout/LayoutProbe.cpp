// Spread geometry and pagination for a person to look at.
//   talvo-layout-probe geometry WIDTH HEIGHT SPREAD [LEADING TRAILING TOP BOTTOM GAP]
//     prints the spread's page and pane frames as JSON.
//   talvo-layout-probe paginate FILE OUTDIR [--chunk N] [--font FAMILY] [--size PX]
//       [--letters PX] [--lines PX] [--page WxH] [--theme RAW]
//     writes one PNG per page of the chunk: the page in its theme, with a red
//     line at the page's bottom and grey below it, where no text may reach.
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPagination.h"
#include "reader/layout/ReaderSpreadGeometry.h"
#include "reader/screen/ReaderTheme.h"
#include "runtime/FileStorage.h"
#include "support/MainLoopWait.h"

namespace {

// Extra window height under the page, so text running past the page's bottom shows in the picture
// instead of being cut off.
constexpr int marginBelowPage = 48;

// Four bare numbers become a JSON array in the order x, y, width, height.
nlohmann::ordered_json rectJson(const reader::ReaderRect& r) { return {r.x, r.y, r.width, r.height}; }

// Arguments 2 to 4 are width, height and spread, and are required. Too few return 2, the same
// status as a usage error.
int geometry(int argc, char** argv) {
  if (argc < 5) return 2;
  // The optional numbers go by position, so a gap can be given only after all four insets. Missing
  // ones take the fallback.
  auto number = [&](int i, double fallback) { return i < argc ? std::stod(argv[i]) : fallback; };
  const reader::ReaderSpreadGeometry::Insets insets{number(5, 16), number(6, 16), number(7, 30), number(8, 30)};
  const auto g = reader::ReaderSpreadGeometry::make({number(2, 0), number(3, 0)}, std::stoll(argv[4]), insets,
                                                    number(9, 32), 120, {}, {});
  nlohmann::ordered_json out;
  out["viewport"] = {g.viewport.width, g.viewport.height};
  out["spreadCount"] = g.spreadCount;
  out["gap"] = g.gap;
  out["contentOrigin"] = {g.contentOrigin.x, g.contentOrigin.y};
  out["pageFrames"] = nlohmann::ordered_json::array();
  for (const auto& f : g.pageFrames) out["pageFrames"].push_back(rectJson(f));
  out["paneFrames"] = nlohmann::ordered_json::array();
  for (const auto& f : g.paneFrames) out["paneFrames"].push_back(rectJson(f));
  out["avoidsReservedRegions"] = g.avoidsReservedRegions;
  std::cout << out.dump(2) << "\n";
  return 0;
}

GdkRGBA rgba(const reader::ReaderColor& c) {
  return {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue), 1};
}

// Splits one chunk into pages, then shows each in the same window and saves what GTK draws.
// Returns 2 for bad arguments and 1 when the file cannot be read or gives no chunks.
int paginate(int argc, char** argv) {
  if (argc < 4) return 2;
  std::map<std::string, std::string> options;
  // Options are read as name and value pairs from the fifth word on. A last name without a value
  // is ignored, and a repeated name keeps its last value.
  for (int i = 4; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  auto option = [&](const std::string& name, const std::string& fallback) {
    return options.contains(name) ? options[name] : fallback;
  };
  const auto bytes = runtime::readWholeFile(argv[2], reader::ReaderDocument::maximumTextBytes);
  if (!bytes) return 1;
  const auto document = reader::ReaderDocument::makeDocument(*bytes, "probe", std::nullopt);
  if (!document || document->chunks.empty()) return 1;
  // A number past the end picks the last chunk: 40 in a document of 12 chunks gives index 11. The
  // check for empty chunks above keeps the subtraction from wrapping round.
  const auto chunk = std::min<std::size_t>(std::stoul(option("--chunk", "0")), document->chunks.size() - 1);
  // A number that names no theme falls back to paper.
  const auto theme =
      reader::readerThemeFromRaw(std::stoll(option("--theme", "1"))).value_or(reader::ReaderTheme::paper);
  int pageWidth = 0;
  int pageHeight = 0;
  // Both numbers must be read: "420x560" gives 2 matches, while "420" gives 1 and is refused.
  if (std::sscanf(option("--page", "420x560").c_str(), "%dx%d", &pageWidth, &pageHeight) != 2) return 2;
  const reader::ReaderTextStyle style{{option("--font", "Sans"), std::stod(option("--size", "29.17"))},
                                      reader::textColor(theme),
                                      std::stod(option("--letters", "1.6")),
                                      std::stod(option("--lines", "25")),
                                      chunk == 0};
  const reader::ReaderSize page{static_cast<double>(pageWidth), static_cast<double>(pageHeight)};
  const auto& images = document->inlineImages(static_cast<std::int64_t>(chunk));
  // The pages are cut before any window exists. The same style and page size go to pageLook below,
  // so the picture shows the layout that was measured.
  const auto pages = reader::ReaderPagination::paginate(document->chunks[chunk], static_cast<std::int64_t>(chunk),
                                                        style, images, page);

  const std::filesystem::path outDir = argv[3];
  std::filesystem::create_directories(outDir);
  Gtk::Window window;
  window.set_default_size(pageWidth, pageHeight + marginBelowPage);
  window.set_resizable(false);
  Gtk::Overlay overlay;
  Gtk::DrawingArea backdrop;
  const GdkRGBA background = rgba(reader::backgroundColor(theme));
  // Paints the theme's background, then the grey strip, then the red line, so the line stays on
  // top. With the default page the line is at 560 and the grey runs from there down to 608.
  backdrop.set_draw_func([&](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    gdk_cairo_set_source_rgba(cr->cobj(), &background);
    cr->paint();
    cr->set_source_rgba(0.5, 0.5, 0.5, 0.35);
    cr->rectangle(0, pageHeight, width, height - pageHeight);
    cr->fill();
    cr->set_source_rgb(0.9, 0.1, 0.1);
    cr->rectangle(0, pageHeight, width, 1);
    cr->fill();
  });
  // As tall as the picture, so GTK lays out every line the page holds.
  Gtk::TextView view;
  view.set_size_request(pageWidth, pageHeight + marginBelowPage);
  auto css = Gtk::CssProvider::create();
  // Without this the text view would paint its own background over the backdrop.
  css->load_from_data("textview, textview text { background: transparent; }");
  Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  overlay.set_child(backdrop);
  overlay.add_overlay(view);
  window.set_child(overlay);
  // The window must be shown before the loop, because the wait below needs it mapped and with a
  // renderer.
  window.present();

  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto look = reader::ReaderPagination::pageLook(pages[i], style, page);
    look.showIn(view.gobj());
    // No height is -1, so the first reading cannot count as a repeat.
    int previous = -1;
    int stable = 0;
    int textHeight = 0;
    // GTK works out line heights over several turns of the main loop, so the text height can still
    // change after the page is set. The wait ends after five repeats in a row: when ready
    // throughout, readings of 300 and then 540 end at the sixth 540.
    testsupport::spinUntil([&] {
      GtkTextIter end;
      gtk_text_buffer_get_end_iter(gtk_text_view_get_buffer(view.gobj()), &end);
      int y = 0;
      int height = 0;
      gtk_text_view_get_line_yrange(view.gobj(), &end, &y, &height);
      // The bottom edge of the last line, which is the height of the whole text.
      textHeight = y + height;
      // The renderer is used below without another check, so the wait covers it as well.
      const bool ready = view.get_width() == pageWidth && window.get_mapped() &&
                         gtk_native_get_renderer(GTK_NATIVE(window.gobj())) != nullptr;
      stable = (textHeight == previous && ready) ? stable + 1 : 0;
      previous = textHeight;
      return stable >= 5;
    });
    // Taking the overlay captures the backdrop and the text together.
    auto paintable = gtk_widget_paintable_new(GTK_WIDGET(overlay.gobj()));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, pageWidth, pageHeight + marginBelowPage);
    // This call also frees the snapshot, so only the node is released later.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    // Borrowed from the window, so it is not released with the objects below.
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    const auto file = outDir / ("page-" + std::to_string(i + 1) + ".png");
    gdk_texture_save_to_png(texture, file.c_str());
    // A text height above the page height means text went over the line: 571 of 560 is 11 pixels
    // too far.
    std::cout << file.string() << "  " << pages[i].id() << "  text height " << textHeight << " of " << pageHeight
              << "\n";
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // Geometry is handled before GTK starts, so it also works without a display.
  if (argc >= 2 && std::string(argv[1]) == "geometry") return geometry(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "paginate") {
    // Unlike gtk_init, this returns false when there is no display, so the probe can end with a
    // message.
    if (!gtk_init_check()) {
      std::fprintf(stderr, "no display\n");
      return 1;
    }
    // No Gtk::Application is created here, so gtkmm's own setup has to be run by hand before its
    // widgets are used.
    Gtk::init_gtkmm_internals();
    return paginate(argc, argv);
  }
  std::fprintf(stderr, "usage: %s geometry W H SPREAD [LEADING TRAILING TOP BOTTOM GAP] | paginate FILE OUTDIR ...\n",
               argv[0]);
  return 2;
}
