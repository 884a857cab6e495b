/*
 * Builds the two kinds of shelf tile: a button showing a book's cover and title, and a button for
 * adding a book, whose face is painted here. A card is made empty and filled by bind, which can be
 * called again for another book; a click opens whichever book actions_ holds at that moment. Sizes
 * come from outside through setCoverSize and setFaceSize, and applyTexts can be run again by
 * itself to refresh localized strings. The add face also follows colour scheme changes.
 */
#include "reader/bookshelf/views/ReaderBookshelfCard.h"

#include <cmath>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/Tooltip.h"
#include "reader/bookshelf/ReaderBookshelfMeasures.h"
#include "reader/bookshelf/views/ReaderBookshelfStyle.h"

namespace {

using Page = ReaderBookshelfPageMeasures;

constexpr int titleLines = 2;
constexpr double addCornerRadius = 10;
constexpr double addSpineMaximumWidth = 9;
constexpr int plusSize = 34;
constexpr reader::ReaderColor addSpineShade{70 / 255.0, 55 / 255.0, 31 / 255.0, 0.08};
constexpr double addSpineMiddleOpacity = 0.22;
constexpr double addOutlineOpacity = 0.42;
constexpr GdkRGBA addShadow{53 / 255.0F, 46 / 255.0F, 26 / 255.0F, 0.11F};
constexpr float addShadowRadius = 12, addShadowOffsetY = 5;

// cairo_arc joins each corner to the last with a straight line, so the four arcs make the whole
// outline. The new sub-path keeps a line from being drawn from an earlier current point. r must
// not exceed half of either side, or the corners overlap.
void roundedRect(cairo_t* cr, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void setupTitle(Gtk::Label& label) {
  label.add_css_class("reader-bookshelf-title");
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_lines(titleLines);
  label.set_ellipsize(Pango::EllipsizeMode::END);
  // Keeps the natural width tiny, so a long title wraps within the cover's width instead of
  // widening the tile.
  label.set_max_width_chars(1);
  // Reserves the same least height for short and long titles, so tiles in a row line up.
  label.set_size_request(-1, static_cast<int>(Page::minimumTitleHeight));
  label.set_valign(Gtk::Align::START);
}

} // namespace

// The cover and actions_ start with an empty title and an empty book; bind must run before the
// card is of use.
ReaderBookshelfCard::ReaderBookshelfCard(ReaderLibraryStore& library, std::function<void(const ReaderBook&)> open)
    : library_(library), cover_("", 0, false), actions_(*this, library, ReaderBook{}) {
  add_css_class("reader-bookshelf-card");
  set_has_frame(false);
  column.set_spacing(static_cast<int>(Page::coverTitleSpacing));
  cover_.set_halign(Gtk::Align::FILL);
  column.append(cover_);
  setupTitle(title_);
  title_.set_xalign(0);
  title_.set_yalign(0);
  title_.set_justify(Gtk::Justification::LEFT);
  column.append(title_);
  set_child(column);
  // The book is read at click time, not captured, so a card bound again opens its current book.
  signal_clicked().connect([this, open = std::move(open)] {
    if (open) open(actions_.book());
  });
}

ReaderBookshelfCard::~ReaderBookshelfCard() = default;

void ReaderBookshelfCard::bind(const ReaderBook& book, std::size_t position) {
  position_ = position;
  set_name(identifierPrefix + std::to_string(position));
  cover_.set(book.title, readerBookCoverIndex(book.id));
  // Called for every format: a card that goes from an EPUB to another kind passes nullopt in place
  // of the old path.
  cover_.setImageFile(book.format == ReaderBookFormat::epub ? std::optional(library_.coverImageURL(book))
                                                            : std::nullopt);
  title_.set_text(book.title);
  palvik::setTooltip(*this, book.title);
  setAccessibleLabel(*this, book.title);
  actions_.setBook(book);
  applyTexts();
}

void ReaderBookshelfCard::applyTexts() {
  setAccessibleDescription(*this, AppLanguage::localized("reader.openBookHint"));
}

// Rounding down, 101.7 to 101, keeps the request from exceeding the space that was worked out.
void ReaderBookshelfCard::setCoverSize(double width, double height) {
  cover_.set_size_request(static_cast<int>(std::floor(width)), static_cast<int>(std::floor(height)));
}

ReaderBookshelfAddFace::ReaderBookshelfAddFace() : plus(std::make_unique<TalvoIcon>(TalvoIconAsset::plus, plusSize)) {
  // The shadow is painted outside the face's own bounds and would be clipped otherwise.
  set_overflow(Gtk::Overflow::VISIBLE);
  plus->set_parent(*this);
  auto refresh = [this](palvik::ColorScheme scheme) {
    const auto accent = ReaderBookshelfColors::forScheme(scheme).addTileAccent;
    // The icon takes the CSS foreground colour.
    plusColour->load_from_data("* { color: rgb(" + std::to_string(std::lround(accent.red * 255)) + "," +
                               std::to_string(std::lround(accent.green * 255)) + "," +
                               std::to_string(std::lround(accent.blue * 255)) + "); }");
    queue_draw();
  };
  plus->get_style_context()->add_provider(plusColour, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The signal reports only later changes, so the first colour is set by hand.
  refresh(palvik::ColorSchemeMonitor::shared().current());
  schemeChanged = palvik::ColorSchemeMonitor::shared().signalChanged().connect(refresh);
}

ReaderBookshelfAddFace::~ReaderBookshelfAddFace() {
  // refresh captures this, so the connection goes before the face is taken apart.
  schemeChanged.reset();
  // A child attached with set_parent must be detached by its parent before that is finalized.
  plus->unparent();
}

Gtk::SizeRequestMode ReaderBookshelfAddFace::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

// Asks only for room for the icon in both directions; the real size comes from setFaceSize. -1
// means no baseline.
void ReaderBookshelfAddFace::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                           int& natural_baseline) const {
  minimum = natural = plusSize;
  minimum_baseline = natural_baseline = -1;
}

void ReaderBookshelfAddFace::size_allocate_vfunc(int width, int height, int) {
  // Centres the icon in whole pixels: in a 120 × 165 face it sits at 43, 65.
  plus->size_allocate(Gtk::Allocation((width - plusSize) / 2, (height - plusSize) / 2, plusSize, plusSize), -1);
}

// Paints from back to front: shadow, fill, spine, outline, icon.
void ReaderBookshelfAddFace::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int width = get_width(), height = get_height();
  if (width <= 0 || height <= 0) return;
  const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GskRoundedRect outline;
  gsk_rounded_rect_init_from_rect(&outline, &bounds, static_cast<float>(addCornerRadius));
  // Appended as a node of its own because the cairo drawing below is confined to the face's
  // rectangle.
  gtk_snapshot_append_outset_shadow(snapshot->gobj(), &outline, &addShadow, 0, addShadowOffsetY, 0, addShadowRadius);
  const auto colors = ReaderBookshelfColors::forScheme(palvik::ColorSchemeMonitor::shared().current());
  auto context = snapshot->append_cairo(Gdk::Rectangle(0, 0, width, height));
  cairo_t* cr = context->cobj();
  roundedRect(cr, width, height, addCornerRadius);
  cairo_save(cr);
  // The path is kept for the fill, while the clip also holds the square spine strip inside the
  // rounded corners.
  cairo_clip_preserve(cr);
  cairo_set_source_rgb(cr, colors.addTileFill.red, colors.addTileFill.green, colors.addTileFill.blue);
  cairo_fill(cr);
  const double spine = std::min(addSpineMaximumWidth, static_cast<double>(width));
  auto* gradient = cairo_pattern_create_linear(0, 0, spine, 0);
  cairo_pattern_add_color_stop_rgba(gradient, 0, addSpineShade.red, addSpineShade.green, addSpineShade.blue,
                                    addSpineShade.alpha);
  // On a strip 9 wide the shade runs from dark at 0 to faint white at 4.5 and to nothing at 9, so
  // it has no visible right edge.
  cairo_pattern_add_color_stop_rgba(gradient, 0.5, 1, 1, 1, addSpineMiddleOpacity);
  cairo_pattern_add_color_stop_rgba(gradient, 1, 1, 1, 1, 0);
  cairo_rectangle(cr, 0, 0, spine, height);
  cairo_set_source(cr, gradient);
  // The context holds its own reference to the pattern, so ours can go before the fill.
  cairo_pattern_destroy(gradient);
  cairo_fill(cr);
  cairo_restore(cr);
  // The fill used up the path, so it is built again. The clip is gone by now, which lets the
  // corners show the full stroke.
  roundedRect(cr, width, height, addCornerRadius);
  cairo_set_source_rgba(cr, 1, 1, 1, addOutlineOpacity);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  snapshot_child(*plus, snapshot);
}

ReaderBookshelfAddTile::ReaderBookshelfAddTile(std::function<void()> importBook) {
  set_name(identifier);
  add_css_class("reader-bookshelf-add");
  set_has_frame(false);
  column.set_spacing(static_cast<int>(Page::coverTitleSpacing));
  column.append(face);
  // The same set-up as a book's title, so the caption lines up with those beside it.
  setupTitle(caption);
  caption.set_justify(Gtk::Justification::CENTER);
  caption.set_xalign(0.5);
  column.append(caption);
  set_child(column);
  signal_clicked().connect([importBook = std::move(importBook)] {
    if (importBook) importBook();
  });
  applyTexts();
}

void ReaderBookshelfAddTile::setFaceSize(double width, double height) {
  face.set_size_request(static_cast<int>(std::floor(width)), static_cast<int>(std::floor(height)));
}

// The caption shows the short text, while the tooltip and the accessible label carry the fuller
// one.
void ReaderBookshelfAddTile::applyTexts() {
  caption.set_text(AppLanguage::localized("home.add"));
  const auto label = AppLanguage::localized("home.addBook");
  setAccessibleLabel(*this, label);
  palvik::setTooltip(*this, label);
}
