/*
 * Splits a page's text into paragraphs, sorts them into pictures, table rows and prose, and turns
 * that one model into Pango layouts for measuring and a tagged GtkTextBuffer for display. The
 * constructor splits and sorts; attachImages, arrangeTables and useTableRows then add pictures and
 * tab stops, so they belong before measuring or showing. Positions are UTF-8 byte offsets into
 * content, converted to character offsets only at the text buffer. A setting changed in
 * paragraphLayout needs its counterpart in showIn, or measured and shown lines drift apart.
 */
#include "reader/layout/ReaderPageLook.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <pango/pango.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/images/LimitedImageDecoding.h"
#include "foundation/Utf16.h"
#include "reader/layout/ReaderInlineImageLayout.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

constexpr double indentEms = 2;
// A text view wraps its lines one pixel short of its width: room for the cursor.
constexpr int textViewCursorSpace = 1;

bool isParagraphBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == U'\u2029'; }

// Spaces that already set a paragraph in, so it gets no indent of its own.
bool startsWithSpace(char32_t c) { return c == U'\t' || c == U' ' || c == U'\u00A0' || c == U'\u3000'; }

// Paragraphs as GtkTextView splits them: at LF, CR, CR LF and U+2029.
std::vector<ReaderPageLook::Paragraph> splitParagraphs(std::string_view text) {
  std::vector<ReaderPageLook::Paragraph> paragraphs;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = text::nextCodePoint(text, i);
    if (!isParagraphBreak(c)) continue;
    // CR LF counts as one break: "a\r\nb" gives {0, 1, 3} and {3, 4, 4}, with no empty paragraph
    // between.
    if (c == U'\r' && i < text.size() && text[i] == '\n') ++i;
    paragraphs.push_back({.start = start, .contentEnd = at, .end = i});
    start = i;
  }
  // A final break opens no further paragraph, so "a\n" gives one. Empty text still gives one
  // paragraph of zero length, so the list is not empty.
  if (start < text.size() || paragraphs.empty())
    paragraphs.push_back({.start = start, .contentEnd = text.size(), .end = text.size()});
  return paragraphs;
}

// Used by shownEnd to trim a page's tail. The placeholder U+FFFC is a symbol, not a control or
// format character, so a picture at the end stays.
bool isInvisible(char32_t c) {
  if (text::isWhitespaceOrNewline(c)) return true;
  const auto type = g_unichar_type(static_cast<gunichar>(c));
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
}

// A book's picture is checked against this before any pixel is allocated.
constexpr ImageSizeLimit pictureLimit{.maximumSide = 16384, .maximumPixels = 64ull * 1024 * 1024};

// Null when the data does not decode within the limit or scaling fails; attachImages then skips
// the picture.
std::shared_ptr<GdkTexture> decodedTexture(const std::string& data, int width, int height) {
  const auto pixbuf = decodeImageWithinLimit(data, pictureLimit);
  if (!pixbuf) return nullptr;
  // Scaling to the drawn size here makes the texture's own size equal to the box paragraphLayout
  // reserves, because the view shows a paintable at its intrinsic size.
  const auto scaled =
      runtime::GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(pixbuf.get(), width, height, GDK_INTERP_BILINEAR));
  if (!scaled) return nullptr;
  std::shared_ptr<GdkTexture> texture(gdk_texture_new_for_pixbuf(scaled.get()),
                                      [](GdkTexture* t) { g_object_unref(t); });
  return texture;
}

// Only placeholders and spaces, at least one placeholder.
bool holdsOnlyPictures(std::string_view text) {
  bool picture = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = text::nextCodePoint(text, i);
    if (c == ReaderInlineImageLayout::placeholder)
      picture = true;
    else if (!text::isWhitespaceOrNewline(c))
      return false;
  }
  // A paragraph of spaces alone gives false and so is not centred.
  return picture;
}

// A table's row holds a tab after its first character: a paragraph only set
// in by a tab is prose.
bool isTableRow(std::string_view paragraph) {
  // The search starts at byte 1: "a\tb" is a row, "\tb" is not.
  return paragraph.size() > 1 && paragraph.find('\t', 1) != std::string_view::npos;
}

// Empty space between columns, in ems of the page's font: a 16-pixel font gives 24 pixels.
constexpr double columnGapEms = 1.5;
// One string for both the width measured in arrangeTables and the dash drawn in cellSeparator.
constexpr std::string_view cellSeparatorText = " \u2014 ";

struct TabArrayFree {
  void operator()(PangoTabArray* tabs) const { pango_tab_array_free(tabs); }
};
using TabArray = std::unique_ptr<PangoTabArray, TabArrayFree>;

// TRUE makes the positions pixels, the unit arrangeTables computes its stops in.
TabArray tabArray(const std::vector<int>& stops) {
  TabArray tabs(pango_tab_array_new(static_cast<int>(stops.size()), TRUE));
  for (std::size_t i = 0; i < stops.size(); ++i)
    pango_tab_array_set_tab(tabs.get(), static_cast<int>(i), PANGO_TAB_LEFT, stops[i]);
  return tabs;
}

// GtkTextBuffer counts code points, not bytes: in "éa" the "a" is at byte 2 but character 1. The
// offset goes by way of UTF-16.
int characterOffset(std::string_view text, std::size_t byte) {
  return static_cast<int>(foundation::utf16OffsetToCodePoint(text, foundation::byteToUtf16Offset(text, byte)));
}

} // namespace

// Members are initialised in declaration order, so content already holds the text when
// splitParagraphs reads it. Paragraphs keep offsets rather than views, so they stay right when the
// string is moved.
ReaderPageLook::ReaderPageLook(std::string text, const ReaderTextStyle& style, bool startsAtParagraphBoundary,
                               bool firstLineIsTitle)
    : content(std::move(text)), textStyle(style), paragraphList(splitParagraphs(content)), context(textViewContext()),
      font(pango_font_description_new()) {
  pango_font_description_set_family(font, textStyle.font.family.c_str());
  // A size that is not finite or is below one pixel becomes one pixel.
  const double size = std::isfinite(textStyle.font.pixelSize) ? std::max(textStyle.font.pixelSize, 1.0) : 1.0;
  // Stored in Pango units, 16 pixels as 16 * PANGO_SCALE. indentPixels and arrangeTables read the
  // size back and divide by the same scale.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_font_description_set_weight(font, PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font, PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(font, PANGO_STRETCH_NORMAL);
  pango_font_description_set_variant(font, PANGO_VARIANT_NORMAL);

  // The order of the tests decides: pictures first, then table row, then indent, so a paragraph
  // leaves here with at most one of the three flags.
  for (auto& paragraph : paragraphList) {
    const bool empty = paragraph.contentEnd == paragraph.start;
    if (empty) continue;
    paragraph.centred =
        holdsOnlyPictures(std::string_view(content).substr(paragraph.start, paragraph.contentEnd - paragraph.start));
    if (paragraph.centred) continue;
    paragraph.tableRow =
        isTableRow(std::string_view(content).substr(paragraph.start, paragraph.contentEnd - paragraph.start));
    if (paragraph.tableRow) continue; // its cells line up from the page's edge
    // A first paragraph that continues from the page before, or is a title, starts flush. Later
    // paragraphs follow a break and are judged by their first character.
    if (paragraph.start == 0 && (!startsAtParagraphBoundary || firstLineIsTitle)) continue;
    std::size_t i = paragraph.start;
    if (startsWithSpace(text::nextCodePoint(content, i))) continue;
    paragraph.indented = true;
  }
}

// The font is null in a moved-from object.
ReaderPageLook::~ReaderPageLook() {
  if (font) pango_font_description_free(font);
}

// Written out because font is a raw owning pointer: a plain member-wise move would leave two
// objects freeing the same description. The exchange leaves the source with null.
ReaderPageLook::ReaderPageLook(ReaderPageLook&& other) noexcept
    : content(std::move(other.content)), textStyle(std::move(other.textStyle)),
      paragraphList(std::move(other.paragraphList)), pictureList(std::move(other.pictureList)),
      context(std::move(other.context)), font(std::exchange(other.font, nullptr)), columnWidth(other.columnWidth),
      separatorWidth(other.separatorWidth), separatorHeight(other.separatorHeight) {}

ReaderPageLook& ReaderPageLook::operator=(ReaderPageLook&& other) noexcept {
  // Without this test, self-assignment would free the font and then go on using it.
  if (this != &other) {
    if (font) pango_font_description_free(font);
    content = std::move(other.content);
    textStyle = std::move(other.textStyle);
    paragraphList = std::move(other.paragraphList);
    pictureList = std::move(other.pictureList);
    context = std::move(other.context);
    font = std::exchange(other.font, nullptr);
    columnWidth = other.columnWidth;
    separatorWidth = other.separatorWidth;
    separatorHeight = other.separatorHeight;
  }
  return *this;
}

runtime::GObjectRef<PangoContext> ReaderPageLook::textViewContext() {
  // A text view that is never shown: its context carries the display's font
  // options and language exactly as a shown text view's does.
  static GtkWidget* model = [] {
    GtkWidget* view = gtk_text_view_new();
    // Takes over the new widget's floating reference. Nothing gives it back, so the model lives as
    // long as the process.
    g_object_ref_sink(view);
    return view;
  }();
  // Each call creates a new context and hands its reference to the caller; only the model widget
  // is shared.
  return runtime::GObjectRef<PangoContext>::adopt(gtk_widget_create_pango_context(model));
}

void ReaderPageLook::attachImages(const std::vector<ReaderInlineImage>& images, std::optional<ReaderSize> maximumSize) {
  // Pictures from an earlier call go first, so attaching again with another maximum size replaces
  // them.
  pictureList.clear();
  const auto offsets = ReaderInlineImageLayout::placeholderBytes(content, images.size());
  const double lineHeight = fontLineHeight();
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const auto& image = images[i];
    const auto [width, height] =
        ReaderInlineImageLayout::drawnSize(image.pixelWidth, image.pixelHeight, maximumSize, lineHeight);
    auto texture = decodedTexture(image.bytes(), width, height);
    // Placeholder and image are paired by index, so skipping one that fails does not shift the
    // later pictures onto the wrong placeholders.
    if (!texture) continue;
    pictureList.push_back({offsets[i], width, height, std::move(texture)});
  }
}

namespace {

// Pango takes letter spacing in units of 1/PANGO_SCALE pixel: 0.5 pixels gives 512. A value that
// is not finite gives 0, which callers treat as no attribute at all.
int letterSpacingUnits(double spacing) {
  return std::isfinite(spacing) ? static_cast<int>(std::lround(spacing * PANGO_SCALE)) : 0;
}

} // namespace

// The layout gets no width, so nothing wraps. Font and letter spacing are the same as in
// paragraphLayout, since the result decides what fits there.
int ReaderPageLook::naturalWidth(std::string_view text) const {
  auto layout = runtime::GObjectRef<PangoLayout>::adopt(pango_layout_new(context.get()));
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  pango_layout_set_font_description(layout.get(), font);
  if (const int spacing = letterSpacingUnits(textStyle.letterSpacing); spacing != 0) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(spacing));
    pango_layout_set_attributes(layout.get(), attributes);
    // The layout holds its own reference to the list, so ours can go.
    pango_attr_list_unref(attributes);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  return logical.width;
}

void ReaderPageLook::arrangeTables(double pageWidth) {
  const double width = std::isfinite(pageWidth) ? std::max(pageWidth, 1.0) : 1.0;
  // The same width paragraphLayout wraps at: a page of 400.7 pixels gives 400 - 1 = 399. A value
  // above 0 also tells rowOfText and unbrokenWords that tables have been arranged.
  columnWidth = std::max(static_cast<int>(std::floor(width)) - textViewCursorSpace, 1);
  separatorWidth = naturalWidth(cellSeparatorText);
  PangoFontMetrics* metrics = pango_context_get_metrics(context.get(), font, nullptr);
  // Rounded down, so the dash's box does not rise above the font's ascent and make the line
  // taller.
  separatorHeight = std::max(PANGO_PIXELS_FLOOR(pango_font_metrics_get_ascent(metrics)), 1);
  pango_font_metrics_unref(metrics);
  const int gap = static_cast<int>(std::lround(columnGapEms * pango_font_description_get_size(font) / PANGO_SCALE));
  // Consecutive rows are measured together as one table. A paragraph of another kind between them,
  // even an empty one, ends the table and gives the next rows their own columns.
  for (std::size_t first = 0; first < paragraphList.size();) {
    if (!paragraphList[first].tableRow) {
      ++first;
      continue;
    }
    // The rows of one table follow each other.
    std::size_t end = first;
    std::vector<int> widths;
    for (; end < paragraphList.size() && paragraphList[end].tableRow; ++end) {
      const auto& row = paragraphList[end];
      const std::string_view cells(content.data() + row.start, row.contentEnd - row.start);
      std::size_t column = 0;
      // Each pass takes one cell, up to the next tab or the row's end. Rows may differ in length:
      // widths grows to the longest row, and a tab at the end adds an empty cell.
      for (std::size_t at = 0;; ++column) {
        const auto tab = cells.find('\t', at);
        const auto cell = cells.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
        if (widths.size() <= column) widths.push_back(0);
        widths[column] = std::max(widths[column], naturalWidth(cell));
        if (tab == std::string_view::npos) break;
        at = tab + 1;
      }
    }
    std::vector<int> stops;
    int total = 0;
    // A stop is where the next column starts, so the last column adds none. Widths 50, 80 and 30
    // with a gap of 24 give stops 74 and 178, and a total of 208.
    for (std::size_t column = 0; column + 1 < widths.size(); ++column) {
      total += widths[column] + gap;
      stops.push_back(total);
    }
    total += widths.empty() ? 0 : widths.back();
    // All rows of the table get the same answer. Empty stops mean too wide, and rowOfText then
    // turns the tabs into dashes; stops from an earlier page width are overwritten either way.
    for (std::size_t k = first; k < end; ++k)
      paragraphList[k].tabStops = total <= columnWidth ? stops : std::vector<int>{};
    first = end;
  }
}

// A row begun before the range is reported at 0: with from = 100, a row starting at 80 gives 0 and
// one at 130 gives 30. A row whose content ends at or before from is left out.
std::vector<ReaderTableRow> ReaderPageLook::tableRows(std::size_t from, std::size_t to) const {
  std::vector<ReaderTableRow> rows;
  for (const auto& paragraph : paragraphList)
    if (paragraph.tableRow && paragraph.start < to && paragraph.contentEnd > from)
      rows.push_back({std::max(paragraph.start, from) - from, paragraph.tabStops});
  return rows;
}

void ReaderPageLook::useTableRows(const std::vector<ReaderTableRow>& rows) {
  // None handed: the page holds no row its own look would find either.
  if (rows.empty()) return;
  auto row = rows.begin();
  // Both lists are walked once, side by side, so the rows must be in ascending byte order, as
  // tableRows returns them. A row counts only if its offset is exactly a paragraph's start.
  for (auto& paragraph : paragraphList) {
    while (row != rows.end() && row->byteOffset < paragraph.start) ++row;
    const bool given = row != rows.end() && row->byteOffset == paragraph.start;
    paragraph.tableRow = given;
    paragraph.tabStops = given ? row->tabStops : std::vector<int>{};
    // The tail of a row cut by a page break may hold no tab, so the constructor may have taken it
    // for prose and indented it.
    if (given) paragraph.indented = false;
  }
}

std::shared_ptr<GdkTexture> ReaderPageLook::cellSeparator() const {
  const int width = std::max(separatorWidth, 1);
  const int height = std::max(separatorHeight, 1);
  // Exactly the size of the box paragraphLayout reserves for a tab, so the measured line and the
  // shown line break alike.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const auto& colour = textStyle.foreground;
  cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, cellSeparatorText.data(), static_cast<int>(cellSeparatorText.size()));
  // The dash's baseline on the picture's bottom edge, where the text view puts the line's baseline.
  cairo_move_to(cr, 0, height - static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  // Cairo must finish pending drawing before the pixels are read directly.
  cairo_surface_flush(surface);
  const auto stride = static_cast<gsize>(cairo_image_surface_get_stride(surface));
  // g_bytes_new copies the pixels, so the surface can be destroyed before the texture is made.
  GBytes* bytes = g_bytes_new(cairo_image_surface_get_data(surface), stride * static_cast<gsize>(height));
  cairo_surface_destroy(surface);
  std::shared_ptr<GdkTexture> texture(gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, bytes, stride),
                                      [](GdkTexture* t) { g_object_unref(t); });
  g_bytes_unref(bytes);
  return texture;
}

// Ranges are byte offsets into content, in ascending order, which lets showIn stop at the first
// one past the shown text. A row "ab cd\tef" starting at byte 10 gives 10-12, 13-15 and 16-18.
// Empty until arrangeTables has set a width.
std::vector<std::pair<std::size_t, std::size_t>> ReaderPageLook::unbrokenWords(const Paragraph& paragraph) const {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  if (!paragraph.tableRow || columnWidth <= 0) return words;
  const std::string_view row(content.data() + paragraph.start, paragraph.contentEnd - paragraph.start);
  for (std::size_t at = 0; at < row.size();) {
    const auto start = row.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // The last word has no separator after it; min turns npos into the row's end.
    const auto stop = std::min(row.find_first_of(" \t", start), row.size());
    // A word wider than the page still wraps: nothing is drawn past the page's edge.
    if (naturalWidth(row.substr(start, stop - start)) <= columnWidth)
      words.emplace_back(paragraph.start + start, paragraph.start + stop);
    at = stop;
  }
  return words;
}

int ReaderPageLook::indentPixels() const {
  // Two ems of a 16-pixel font give 32 pixels.
  return static_cast<int>(std::lround(indentEms * pango_font_description_get_size(font) / PANGO_SCALE));
}

// Whole pixels because the text view's spacing properties are integers; the layouts use the same
// rounded value. Negative or non-finite spacing counts as none.
int ReaderPageLook::lineSpacingPixels() const {
  const double spacing = textStyle.lineSpacing;
  return std::isfinite(spacing) ? static_cast<int>(std::lround(std::max(spacing, 0.0))) : 0;
}

double ReaderPageLook::fontLineHeight() const {
  PangoFontMetrics* metrics = pango_context_get_metrics(context.get(), font, nullptr);
  int height = pango_font_metrics_get_height(metrics);
  // Pango reports 0 when the font gives no line height.
  if (height <= 0) height = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
  pango_font_metrics_unref(metrics);
  return static_cast<double>(height) / PANGO_SCALE;
}

runtime::GObjectRef<PangoLayout> ReaderPageLook::paragraphLayout(std::size_t index, std::size_t from,
                                                                 int widthPixels) const {
  // An index out of range throws std::out_of_range.
  const Paragraph& paragraph = paragraphList.at(index);
  // An offset outside the paragraph moves to its nearest edge. At contentEnd the slice is empty,
  // and Pango still lays out one empty line.
  from = std::clamp(from, paragraph.start, paragraph.contentEnd);
  const std::string_view slice = std::string_view(content).substr(from, paragraph.contentEnd - from);

  auto layout = runtime::GObjectRef<PangoLayout>::adopt(pango_layout_new(context.get()));
  PangoLayout* l = layout.get();
  pango_layout_set_text(l, slice.data(), static_cast<int>(slice.size()));
  pango_layout_set_font_description(l, font);
  pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(l, std::max(widthPixels - textViewCursorSpace, 1) * PANGO_SCALE);
  // Pango adds this between lines only, so the layout's height holds no spacing under its last
  // line.
  pango_layout_set_spacing(l, lineSpacingPixels() * PANGO_SCALE);
  pango_layout_set_indent(l, (from == paragraph.start && paragraph.indented) ? indentPixels() * PANGO_SCALE : 0);
  if (paragraph.centred) pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
  // The layout copies the tabs, so the temporary array may be freed right after the call.
  if (!paragraph.tabStops.empty()) pango_layout_set_tabs(l, tabArray(paragraph.tabStops).get());

  PangoAttrList* attributes = pango_attr_list_new();
  PangoAttribute* fontAttribute = pango_attr_font_desc_new(font);
  pango_attr_list_insert(attributes, fontAttribute);
  if (const int spacing = letterSpacingUnits(textStyle.letterSpacing); spacing != 0)
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(spacing));
  for (const auto& [start, stop] : unbrokenWords(paragraph)) {
    // Attribute positions count from the slice, not from content. A word at 10-15 with from = 12
    // becomes 0-3, and words that end at or before from are dropped.
    if (stop <= from) continue;
    PangoAttribute* whole = pango_attr_allow_breaks_new(FALSE);
    whole->start_index = static_cast<guint>(std::max(start, from) - from);
    whole->end_index = static_cast<guint>(stop - from);
    pango_attr_list_insert(attributes, whole);
  }
  if (rowOfText(paragraph)) {
    const std::string_view row = std::string_view(content).substr(from, paragraph.contentEnd - from);
    // Pango measures y downwards from the baseline, so the negative top stands the box on the
    // baseline, as the texture stands in the view.
    PangoRectangle box{0, -separatorHeight * PANGO_SCALE, separatorWidth * PANGO_SCALE, separatorHeight * PANGO_SCALE};
    for (auto tab = row.find('\t'); tab != std::string_view::npos; tab = row.find('\t', tab + 1)) {
      PangoAttribute* dash = pango_attr_shape_new(&box, &box);
      dash->start_index = static_cast<guint>(tab);
      dash->end_index = dash->start_index + 1;
      pango_attr_list_insert(attributes, dash);
    }
  }
  for (const auto& picture : pictureList) {
    // pictureList covers the whole page; only pictures inside this slice get a shape.
    if (picture.byteOffset < from || picture.byteOffset >= paragraph.contentEnd) continue;
    PangoRectangle box{0, -picture.height * PANGO_SCALE, picture.width * PANGO_SCALE, picture.height * PANGO_SCALE};
    PangoAttribute* shape = pango_attr_shape_new(&box, &box);
    shape->start_index = static_cast<guint>(picture.byteOffset - from);
    // U+FFFC takes three bytes in UTF-8.
    shape->end_index = shape->start_index + 3;
    pango_attr_list_insert(attributes, shape);
  }
  pango_layout_set_attributes(l, attributes);
  // The list owns the attributes inserted into it, and the layout keeps its own reference to the
  // list.
  pango_attr_list_unref(attributes);
  return layout;
}

// Steps back one code point at a time until a visible one: "ab\n\n" with end 4 gives 2. Text with
// nothing visible gives 0. The end must lie on a code point boundary.
std::size_t ReaderPageLook::shownEnd(std::size_t end) const {
  end = std::min(end, content.size());
  while (end > 0) {
    std::size_t previous = end;
    if (!isInvisible(text::previousCodePoint(content, previous))) break;
    end = previous;
  }
  return end;
}

void ReaderPageLook::showIn(GtkTextView* view, std::size_t end) const {
  const std::size_t shown = shownEnd(end);
  const std::string_view text = std::string_view(content).substr(0, shown);
  const int spacing = lineSpacingPixels();

  gtk_text_view_set_editable(view, FALSE);
  gtk_text_view_set_cursor_visible(view, FALSE);
  gtk_text_view_set_wrap_mode(view, GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_justification(view, GTK_JUSTIFY_LEFT);
  gtk_text_view_set_left_margin(view, 0);
  gtk_text_view_set_right_margin(view, 0);
  gtk_text_view_set_top_margin(view, 0);
  gtk_text_view_set_bottom_margin(view, 0);
  gtk_text_view_set_indent(view, 0);
  gtk_text_view_set_pixels_above_lines(view, 0);
  gtk_text_view_set_pixels_below_lines(view, spacing);
  gtk_text_view_set_pixels_inside_wrap(view, spacing);

  // A new buffer for each call carries over no text, tags or pictures from the page shown before.
  // The view takes its own reference, so the buffer outlives this one.
  const auto fresh = runtime::GObjectRef<GtkTextBuffer>::adopt(gtk_text_buffer_new(nullptr));
  gtk_text_view_set_buffer(view, fresh.get());
  GtkTextBuffer* buffer = fresh.get();
  gtk_text_buffer_set_text(buffer, text.data(), static_cast<int>(text.size()));

  // Each picture replaces one character with one, so offsets computed from content stay right for
  // the edits and tags below. Pictures at or past shown have no character in the buffer.
  for (auto picture = pictureList.rbegin(); picture != pictureList.rend(); ++picture) {
    if (picture->byteOffset >= shown) continue;
    GtkTextIter at;
    GtkTextIter after;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, characterOffset(content, picture->byteOffset));
    after = at;
    gtk_text_iter_forward_char(&after);
    // The deletion leaves the iterator valid at the gap, so the paintable goes in at the same
    // place.
    gtk_text_buffer_delete(buffer, &at, &after);
    gtk_text_buffer_insert_paintable(buffer, &at, GDK_PAINTABLE(picture->texture.get()));
  }

  std::shared_ptr<GdkTexture> separator;
  for (const auto& paragraph : paragraphList) {
    if (!rowOfText(paragraph) || paragraph.start >= shown) continue;
    // Drawn once, at the first row that needs it, and shared by the other dashes.
    if (!separator) separator = cellSeparator();
    // Going byte by byte is enough: a tab's byte cannot occur inside a longer UTF-8 sequence.
    for (auto tab = paragraph.start; tab < std::min(paragraph.contentEnd, shown); ++tab) {
      if (content[tab] != '\t') continue;
      GtkTextIter at;
      GtkTextIter after;
      gtk_text_buffer_get_iter_at_offset(buffer, &at, characterOffset(content, tab));
      after = at;
      gtk_text_iter_forward_char(&after);
      gtk_text_buffer_delete(buffer, &at, &after);
      gtk_text_buffer_insert_paintable(buffer, &at, GDK_PAINTABLE(separator.get()));
    }
  }

  GdkRGBA foreground{static_cast<float>(textStyle.foreground.red), static_cast<float>(textStyle.foreground.green),
                     static_cast<float>(textStyle.foreground.blue), static_cast<float>(textStyle.foreground.alpha)};
  // Tags created later take priority, so this page-wide tag must come first for the later ones to
  // override it.
  GtkTextTag* page = gtk_text_buffer_create_tag(buffer, nullptr, "font-desc", font, "foreground-rgba", &foreground,
                                                "wrap-mode", GTK_WRAP_WORD_CHAR, "pixels-below-lines", spacing,
                                                "pixels-inside-wrap", spacing, "pixels-above-lines", 0, nullptr);
  if (const int letters = letterSpacingUnits(textStyle.letterSpacing); letters != 0)
    g_object_set(page, "letter-spacing", letters, nullptr);
  GtkTextIter start;
  GtkTextIter finish;
  // Taken after the pictures and dashes are in, because those edits invalidate iterators. Applying
  // tags does not, so finish still serves at the end.
  gtk_text_buffer_get_bounds(buffer, &start, &finish);
  gtk_text_buffer_apply_tag(buffer, page, &start, &finish);

  GtkTextTag* indent = gtk_text_buffer_create_tag(buffer, nullptr, "indent", indentPixels(), nullptr);
  GtkTextTag* centre = gtk_text_buffer_create_tag(buffer, nullptr, "justification", GTK_JUSTIFY_CENTER, nullptr);
  for (const auto& paragraph : paragraphList) {
    if (!(paragraph.indented || paragraph.centred) || paragraph.start >= shown) continue;
    GtkTextIter from;
    GtkTextIter to;
    gtk_text_buffer_get_iter_at_offset(buffer, &from, characterOffset(content, paragraph.start));
    // The range includes the paragraph's break but stops at shown, beyond which the buffer has no
    // text.
    gtk_text_buffer_get_iter_at_offset(buffer, &to, characterOffset(content, std::min(paragraph.end, shown)));
    gtk_text_buffer_apply_tag(buffer, paragraph.centred ? centre : indent, &from, &to);
  }

  GtkTextTag* whole = nullptr;
  GtkTextTag* columns = nullptr;
  const std::vector<int>* columnStops = nullptr;
  for (const auto& paragraph : paragraphList) {
    if (!paragraph.tableRow || paragraph.start >= shown) continue;
    const auto iterAt = [&](std::size_t byte) {
      GtkTextIter at;
      gtk_text_buffer_get_iter_at_offset(buffer, &at, characterOffset(content, std::min(byte, shown)));
      return at;
    };
    if (!paragraph.tabStops.empty()) {
      // Consecutive rows with equal stops share one tag. The pointer refers into paragraphList,
      // which does not change during this call.
      if (!columnStops || *columnStops != paragraph.tabStops) {
        columns = gtk_text_buffer_create_tag(buffer, nullptr, "tabs", tabArray(paragraph.tabStops).get(), nullptr);
        columnStops = &paragraph.tabStops;
      }
      GtkTextIter from = iterAt(paragraph.start);
      GtkTextIter to = iterAt(paragraph.end);
      gtk_text_buffer_apply_tag(buffer, columns, &from, &to);
    }
    for (const auto& [start, stop] : unbrokenWords(paragraph)) {
      if (start >= shown) break;
      // Created only when a word needs it.
      if (!whole) whole = gtk_text_buffer_create_tag(buffer, nullptr, "allow-breaks", FALSE, nullptr);
      GtkTextIter from = iterAt(start);
      GtkTextIter to = iterAt(stop);
      gtk_text_buffer_apply_tag(buffer, whole, &from, &to);
    }
  }

  // The last shown line keeps no spacing below it (the rule pagination counts by).
  GtkTextTag* last = gtk_text_buffer_create_tag(buffer, nullptr, "pixels-below-lines", 0, nullptr);
  GtkTextIter lastLine = finish;
  // A line here is a whole paragraph of the buffer, however often it wraps. shownEnd has cut the
  // trailing breaks, so this is the last paragraph with something visible in it.
  gtk_text_iter_set_line_offset(&lastLine, 0);
  gtk_text_buffer_apply_tag(buffer, last, &lastLine, &finish);
}

} // namespace reader
