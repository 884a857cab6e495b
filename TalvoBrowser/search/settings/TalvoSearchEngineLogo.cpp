/*
 * Draws an engine's logo as a clipped square or circle, filled by the site icon or, until one is
 * there, by a short text mark on a coloured ground. The constructor and setEngine() start a load
 * through startLoad(); its callback stores the texture and asks for a redraw, and snapshot_vfunc()
 * picks what to draw from whether a texture is held. One cancellable covers the current load, so a
 * result for an earlier engine can't replace the present one.
 */
#include "search/settings/TalvoSearchEngineLogo.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>

// Each shift and mask picks one byte: 0x1A2B3C becomes red 26, green 43, blue 60. Anything above
// the low 24 bits is masked off.
palvik::Rgba searchEngineColor(std::uint32_t rgb) {
  return palvik::Rgba{static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                      static_cast<std::uint8_t>(rgb & 0xFF), 1.0};
}

// Counts characters as a reader sees them, not bytes or code points, so a flag emoji made of two
// code points is one character. "ABC" gives 10, "A" or an empty mark 17.
double searchEngineMarkFontSize(std::string_view mark) {
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(mark.data(), static_cast<int32_t>(mark.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int characters = 0;
  if (U_SUCCESS(status)) {
    it->setText(text);
    it->first();
    while (it->next() != icu::BreakIterator::DONE) ++characters;
  } else {
    // Without a break iterator, code points are counted instead; combined characters may then
    // count as several and get the smaller size.
    characters = text.countChar32();
  }
  return characters > 2 ? 10.0 : 17.0;
}

// A round 40 by 28 logo gets radius 14. The lower bound of 0 guards against a negative side.
double searchEngineLogoCornerRadius(bool isRound, double width, double height) {
  return isRound ? std::max(0.0, std::min(width, height) / 2) : 8.0;
}

TalvoSearchEngineLogo::TalvoSearchEngineLogo(SearchEngineProfile engine,
                                             std::shared_ptr<SearchEngineIconLoader> iconLoader)
    : Glib::ObjectBase("TalvoSearchEngineLogo"), profile(std::move(engine)), loader(std::move(iconLoader)) {
  set_overflow(Gtk::Overflow::HIDDEN);
  // Decoration only: the row around it names the engine.
  property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  startLoad();
}

// The load callback captures this, so it must be cancelled before the widget goes.
TalvoSearchEngineLogo::~TalvoSearchEngineLogo() { pending.cancel(); }

// The addresses are compared before the move overwrites the old profile. A redraw follows even for
// the same icon, because the mark, colours or shape may differ.
void TalvoSearchEngineLogo::setEngine(SearchEngineProfile engine) {
  const bool sameIcon = engine.iconURL == profile.iconURL;
  profile = std::move(engine);
  if (!sameIcon) startLoad();
  queue_draw();
}

// The cancelled token can't be used again, so each load gets a new one. The old icon is dropped at
// once and the mark stands in; with no icon address or no loader it stays that way.
void TalvoSearchEngineLogo::startLoad() {
  pending.cancel();
  pending = runtime::Cancellable();
  icon.reset();
  loading = false;
  if (!profile.iconURL || !loader) return;
  // Set before the call, so that a callback run inside load() would still leave the flag false.
  loading = true;
  loader->load(profile.iconURL->string(), pending, [this](Glib::RefPtr<Gdk::Texture> texture) {
    // Not called once cancelled, and the destructor cancels.
    loading = false;
    icon = std::move(texture);
    queue_draw();
  });
}

Gtk::SizeRequestMode TalvoSearchEngineLogo::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TalvoSearchEngineLogo::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                          int& natural_baseline) const {
  // Asks for no space, so the size request set by the rows (28 by 28) decides. A baseline of -1
  // means there is none.
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void TalvoSearchEngineLogo::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const auto width = static_cast<float>(get_width());
  const auto height = static_cast<float>(get_height());
  if (width <= 0 || height <= 0) return;
  const auto radius = static_cast<float>(searchEngineLogoCornerRadius(profile.isRound, width, height));
  GskRoundedRect clip;
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, width, height);
  gsk_rounded_rect_init_from_rect(&clip, &bounds, radius);
  gtk_snapshot_push_rounded_clip(snapshot->gobj(), &clip);
  if (icon) {
    // Fill the frame keeping the aspect ratio; the clip cuts the overflow.
    const double scale = std::max(width / icon->get_width(), height / icon->get_height());
    // A 64 by 32 icon in a 28 by 28 frame scales by max(0.4375, 0.875) = 0.875 to 56 by 28 and
    // starts at x = -14, losing equal parts left and right.
    const auto drawnWidth = static_cast<float>(icon->get_width() * scale);
    const auto drawnHeight = static_cast<float>(icon->get_height() * scale);
    graphene_rect_t area =
        GRAPHENE_RECT_INIT((width - drawnWidth) / 2, (height - drawnHeight) / 2, drawnWidth, drawnHeight);
    gtk_snapshot_append_texture(snapshot->gobj(), icon->gobj(), &area);
  } else {
    drawMark(snapshot, width, height);
  }
  // Balances the rounded clip pushed above; both drawing branches must reach this line.
  gtk_snapshot_pop(snapshot->gobj());
}

void TalvoSearchEngineLogo::drawMark(const Glib::RefPtr<Gtk::Snapshot>& snapshot, float width, float height) {
  const palvik::Rgba background = searchEngineColor(profile.backgroundRGB);
  const palvik::Rgba foreground = searchEngineColor(profile.foregroundRGB);
  GdkRGBA fill{background.red / 255.0f, background.green / 255.0f, background.blue / 255.0f, 1.0f};
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, width, height);
  gtk_snapshot_append_color(snapshot->gobj(), &fill, &bounds);
  // The ground is painted first, so an engine without a mark still shows a plain coloured shape.
  if (profile.mark.empty()) return;

  auto layout = create_pango_layout(profile.mark);
  Pango::FontDescription font = get_pango_context()->get_font_description();
  font.set_weight(Pango::Weight::HEAVY);
  const double size = searchEngineMarkFontSize(profile.mark);
  // An absolute size is in device units and does not follow the font resolution, so the mark keeps
  // its proportion to the frame.
  font.set_absolute_size(size * PANGO_SCALE);
  layout->set_font_description(font);
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  // Too wide for the box: shrink, but to no less than 0.65 of the size.
  if (textWidth > width && textWidth > 0) {
    // In a frame 28 wide, a mark 35 wide shrinks by 0.8, from 17 to 13.6. One 56 wide would need
    // 0.5 but stops at 0.65, and the clip cuts the rest.
    const double factor = std::max(0.65, static_cast<double>(width) / textWidth);
    font.set_absolute_size(size * factor * PANGO_SCALE);
    layout->set_font_description(font);
    // Centring below needs the size of the shrunken text, so it is measured again.
    layout->get_pixel_size(textWidth, textHeight);
  }
  GdkRGBA ink{foreground.red / 255.0f, foreground.green / 255.0f, foreground.blue / 255.0f, 1.0f};
  graphene_point_t origin = GRAPHENE_POINT_INIT((width - textWidth) / 2, (height - textHeight) / 2);
  // Saving and restoring keeps the shift to the text's origin from affecting later drawing.
  gtk_snapshot_save(snapshot->gobj());
  gtk_snapshot_translate(snapshot->gobj(), &origin);
  gtk_snapshot_append_layout(snapshot->gobj(), layout->gobj(), &ink);
  gtk_snapshot_restore(snapshot->gobj());
}
