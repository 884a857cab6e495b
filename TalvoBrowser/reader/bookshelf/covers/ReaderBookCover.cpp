/*
 * Draws a book's cover either as a decoded picture or as a generated card. The widget keeps the
 * title, index and optional image file; its snapshot lays the shadow, then shows the picture if
 * one is held and otherwise hands a cairo context to drawReaderBookCover(). That function paints
 * from back to front inside a rounded clip: gradient, glow, spine, title, emblem, and last the
 * outline. Pictures come from a shared store that may still be decoding, so the widget listens for
 * the store's signal until its own file arrives, and the card stands in meanwhile.
 */
#include "reader/bookshelf/covers/ReaderBookCover.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "reader/bookshelf/covers/ReaderBookCoverArt.h"
#include "reader/bookshelf/covers/ReaderBookCoverImages.h"
#include "runtime/GLibOwnership.h"

namespace {

using Shape = ReaderBookCoverShape;

constexpr reader::ReaderColor white(double alpha) { return {1, 1, 1, alpha}; }
constexpr reader::ReaderColor clear{0, 0, 0, 0};
constexpr double spineShadeMiddleOpacity = 0.22;
constexpr double spineHighlightOpacity = 0.24;
// Steps of the search for the largest scale at which the title fits.
constexpr int fitSearchSteps = 6;

void stop(cairo_pattern_t* pattern, double offset, reader::ReaderColor c) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // The radius is held to half the shorter side so the corner arcs cannot overlap: 10 by 40 with
  // radius 8 gives 5.
  const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
  // Without a new sub-path cairo would join the current point to the first arc with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Takes over the caller's pattern: cairo_set_source holds its own reference, so ours is released
// here. The paint covers the current clip, which is the rounded card.
void fillWith(cairo_t* cr, cairo_pattern_t* pattern) {
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_paint(cr);
}

using Layout = runtime::GObjectRef<PangoLayout>;

void setSize(PangoLayout* layout, const std::string& family, double size) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family.empty() ? "Sans" : family.c_str());
  pango_font_description_set_weight(font, PANGO_WEIGHT_ULTRABOLD);
  // An absolute size is in device units, not points, so the title does not vary with the font
  // resolution.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
}

// Sets the title at full size, then looks for a smaller size within the line limit, and cuts the
// text only when the minimum scale does not fit either. With no room or no text it draws nothing
// and returns a zero fit.
ReaderBookCoverTitleFit drawTitle(cairo_t* cr, const ReaderBookCoverDrawing& cover, const ReaderBookCoverMetrics& m,
                                  const ReaderBookCoverStyle& style, double width) {
  ReaderBookCoverTitleFit fit;
  const double textWidth = width - 2 * m.titleHorizontalPadding;
  const std::string title = readerBookCoverDisplayTitle(cover.title);
  if (!(textWidth > 1) || title.empty()) return fit;
  const auto layout = Layout::adopt(pango_cairo_create_layout(cr));
  pango_layout_set_text(layout.get(), title.c_str(), static_cast<int>(title.size()));
  pango_layout_set_width(layout.get(), static_cast<int>(textWidth * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  pango_layout_set_spacing(layout.get(), static_cast<int>(m.titleLineSpacing * PANGO_SCALE));
  // Changes the layout's font as a side effect, so the layout stays at whichever size was asked
  // for last.
  auto linesAt = [&](double size) {
    setSize(layout.get(), cover.fontFamily, size);
    return pango_layout_get_line_count(layout.get());
  };
  double size = m.titleFontSize;
  int lines = linesAt(size);
  if (lines > m.titleLineLimit) {
    const double smallest = m.titleFontSize * m.titleMinimumScale;
    if (smallest < size && linesAt(smallest) <= m.titleLineLimit) {
      // The largest size between the two that still fits.
      double low = smallest, high = size;
      // `low` is a size known to fit and `high` one known not to, and each step halves the gap.
      // From 20 with a minimum scale of 0.5 the gap of 10 shrinks to about 0.16 after six steps.
      for (int step = 0; step < fitSearchSteps; ++step) {
        const double middle = (low + high) / 2;
        (linesAt(middle) <= m.titleLineLimit ? low : high) = middle;
      }
      size = low;
      // Measured again because the last size tried may have been one that did not fit; this puts
      // the layout back to the size that is drawn.
      lines = linesAt(size);
    } else {
      size = smallest;
      setSize(layout.get(), cover.fontFamily, size);
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
      // Pango reads a negative height as a number of lines, not a length, and it applies only with
      // ellipsizing on: -3 keeps three lines per paragraph.
      pango_layout_set_height(layout.get(), -m.titleLineLimit);
      lines = pango_layout_get_line_count(layout.get());
      fit.cut = true;
    }
  }
  fit.fontSize = size;
  fit.lines = lines;
  cairo_save(cr);
  cairo_set_source_rgba(cr, style.text.red, style.text.green, style.text.blue, style.text.alpha);
  cairo_move_to(cr, m.titleHorizontalPadding, m.titleTopPadding);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
  return fit;
}

} // namespace

// Without a context or a positive size nothing is drawn and the fit is zero. The card's clip lasts
// from here to the restore before the outline.
ReaderBookCoverTitleFit drawReaderBookCover(cairo_t* cr, const ReaderBookCoverDrawing& cover, double width,
                                            double height) {
  if (!cr || !(width > 0) || !(height > 0)) return {};
  const auto& style = ReaderBookCoverStyle::forIndex(cover.index);
  const auto m = ReaderBookCoverMetrics::forLayout(cover.usesWindowLayout, width, height);
  cairo_save(cr);
  roundedRect(cr, 0, 0, width, height, m.cornerRadius);
  cairo_clip(cr);

  auto* card = cairo_pattern_create_linear(0, 0, width, height);
  stop(card, 0, style.background[0]);
  stop(card, 0.5, style.background[1]);
  stop(card, 1, style.background[2]);
  fillWith(cr, card);

  const double gx = Shape::glowCenterX * width, gy = Shape::glowCenterY * height;
  auto* glow = cairo_pattern_create_radial(gx, gy, 0, gx, gy, Shape::glowRadiusOfWidth * width);
  stop(glow, 0, style.glow);
  // The outer stop keeps the glow's own colour at alpha 0, so only the opacity changes towards the
  // rim.
  stop(glow, 1, {style.glow.red, style.glow.green, style.glow.blue, 0});
  fillWith(cr, glow);

  const double shadeWidth = Shape::spineShadeOfWidth * width;
  auto* shade = cairo_pattern_create_linear(0, 0, shadeWidth, 0);
  stop(shade, 0, Shape::spineShade);
  stop(shade, 0.5, white(spineShadeMiddleOpacity));
  stop(shade, 1, clear);
  cairo_rectangle(cr, 0, 0, shadeWidth, height);
  cairo_set_source(cr, shade);
  // The context still holds the pattern, so it stays valid for the fill that follows.
  cairo_pattern_destroy(shade);
  cairo_fill(cr);

  auto* highlight = cairo_pattern_create_linear(0, 0, 0, height);
  stop(highlight, 0, white(spineHighlightOpacity));
  stop(highlight, 1, clear);
  cairo_rectangle(cr, 0, 0, Shape::spineHighlightOfWidth * width, height);
  cairo_set_source(cr, highlight);
  cairo_pattern_destroy(highlight);
  cairo_fill(cr);

  const auto fit = drawTitle(cr, cover, m, style, width);

  const double emblem = m.emblemSize;
  cairo_save(cr);
  // Moves the origin to the emblem's top-left corner, as the art draws from (0, 0). With width
  // 100, padding 8 and emblem 30 it lands at x 62.
  cairo_translate(cr, width - m.emblemTrailingPadding - emblem, height - m.emblemBottomPadding - emblem);
  drawReaderBookCoverArt(cr, style.art, style.artColor, style.artSoftColor, emblem, emblem);
  cairo_restore(cr);

  // Lifts the rounded clip before the outline: a stroke is centred on its path, and the clip would
  // cut off its outer half.
  cairo_restore(cr);
  roundedRect(cr, 0, 0, width, height, m.cornerRadius);
  cairo_set_source_rgba(cr, m.outline.red, m.outline.green, m.outline.blue, m.outline.alpha);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return fit;
}

ReaderBookCover::ReaderBookCover(std::string title, std::int64_t index, bool usesWindowLayout)
    : cover{std::move(title), index, usesWindowLayout, {}} {
  // The shadow is drawn beyond the widget's bounds and would be cut off if overflow were hidden.
  set_overflow(Gtk::Overflow::VISIBLE);
}

ReaderBookCover::~ReaderBookCover() = default;

// The old picture and its connection are dropped before the new file is looked up, so a late
// decode of the previous file cannot show here. The signal is connected before the first lookup,
// and takeImage() disconnects it if the picture is already there.
void ReaderBookCover::setImageFile(std::optional<std::filesystem::path> file) {
  if (file == imageFile) return;
  imageFile = std::move(file);
  imageLoaded.reset();
  const bool hadImage = static_cast<bool>(image);
  image.reset();
  if (imageFile) {
    auto& images = ReaderBookCoverImages::shared();
    if (!images.isSettled(*imageFile))
      imageLoaded = images.loaded.connect([this](const std::string& decoded) {
        // The signal speaks for every file the shared store decodes, so the path is compared with
        // this cover's own.
        if (imageFile && decoded == imageFile->string()) takeImage();
      });
    takeImage();
  }
  // A new picture has already queued its redraw; this covers the case where the old one gives way
  // to the generated card.
  if (hadImage && !image) queue_draw();
}

// Needs imageFile to be set. When the store has no picture yet, the connection stays and the card
// remains.
void ReaderBookCover::takeImage() {
  image = ReaderBookCoverImages::shared().image(*imageFile);
  if (image) {
    imageLoaded.reset();
    queue_draw();
  }
}

void ReaderBookCover::set(std::string title, std::int64_t index) {
  // Setting the same title and index again costs no redraw.
  if (title == cover.title && index == cover.index) return;
  cover.title = std::move(title);
  cover.index = index;
  queue_draw();
}

Gtk::SizeRequestMode ReaderBookCover::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void ReaderBookCover::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                    int& natural_baseline) const {
  // It takes whatever it is given.
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void ReaderBookCover::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int width = get_width(), height = get_height();
  if (width <= 0 || height <= 0) return;
  const auto m = ReaderBookCoverMetrics::forLayout(cover.usesWindowLayout, width, height);
  GskRoundedRect outline;
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  gsk_rounded_rect_init_from_rect(&outline, &bounds, static_cast<float>(m.cornerRadius));
  const GdkRGBA shadow{static_cast<float>(Shape::shadow.red), static_cast<float>(Shape::shadow.green),
                       static_cast<float>(Shape::shadow.blue), static_cast<float>(Shape::shadow.alpha)};
  // Drawn first so that the card or picture lies over it; an outset shadow paints only outside the
  // outline.
  gtk_snapshot_append_outset_shadow(snapshot->gobj(), &outline, &shadow, 0, static_cast<float>(m.shadowOffsetY), 0,
                                    static_cast<float>(m.shadowRadius));
  // Filled in at the first draw from the widget's own font, so the title matches the interface; if
  // none is found, setSize() uses "Sans".
  if (cover.fontFamily.empty())
    if (const auto* font = pango_context_get_font_description(get_pango_context()->gobj()))
      if (const char* family = pango_font_description_get_family(font)) cover.fontFamily = family;
  if (image) {
    // The picture fills the card, cut to its rounded corners and centred where it overhangs.
    const double scale =
        std::max(static_cast<double>(width) / image->get_width(), static_cast<double>(height) / image->get_height());
    // A 200 by 300 picture on a 100 by 120 card: scale 0.5, shown 100 by 150, starting at y -15.
    const auto shownWidth = static_cast<float>(image->get_width() * scale);
    const auto shownHeight = static_cast<float>(image->get_height() * scale);
    const graphene_rect_t picture =
        GRAPHENE_RECT_INIT((static_cast<float>(width) - shownWidth) / 2, (static_cast<float>(height) - shownHeight) / 2,
                           shownWidth, shownHeight);
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &outline);
    gtk_snapshot_append_texture(snapshot->gobj(), image->gobj(), &picture);
    gtk_snapshot_pop(snapshot->gobj());
    return;
  }
  auto cr = snapshot->append_cairo(Gdk::Rectangle(0, 0, width, height));
  drawReaderBookCover(cr->cobj(), cover, width, height);
}

std::int64_t readerBookCoverIndex(const foundation::UUID& bookID) {
  // FNV-1a over the canonical text: the same on every run and machine.
  std::uint32_t hash = 2166136261u;
  // Read as unsigned char so that a byte above 127 would not be sign-extended before the XOR.
  for (const unsigned char c : bookID.uuidString()) {
    hash ^= c;
    // Unsigned 32-bit overflow wraps by definition, and the hash relies on it.
    hash *= 16777619u;
  }
  // Keeps the index in 0 to 1023, so it is not negative: a hash of 5000 gives 904.
  return static_cast<std::int64_t>(hash % 1024u);
}
