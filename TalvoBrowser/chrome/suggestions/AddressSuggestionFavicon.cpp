#include "chrome/suggestions/AddressSuggestionFavicon.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/images/LimitedImageDecoding.h"
#include "chrome/suggestions/AddressInputStyle.h"
#include "home/HomeShortcutIcon.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "runtime/BackgroundWork.h"

namespace {

constexpr const char* emptyTitleMonogram = "W";

GdkRGBA gdkColor(const palvik::Rgba& color) {
  return GdkRGBA{color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f, static_cast<float>(color.alpha)};
}

} // namespace

std::string AddressSuggestionFavicon::monogram(const std::string& title) {
  if (title.empty()) return emptyTitleMonogram;
  // The first user-perceived character, in upper case the same in every locale.
  const auto text = icu::UnicodeString::fromUTF8(title);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int32_t end = 1;
  if (U_SUCCESS(status)) {
    characters->setText(text);
    characters->first();
    end = std::max<int32_t>(1, characters->next());
  }
  icu::UnicodeString first(text, 0, end);
  first.toUpper(icu::Locale::getRoot());
  std::string result;
  first.toUTF8String(result);
  return result.empty() ? emptyTitleMonogram : result;
}

AddressSuggestionFavicon::AddressSuggestionFavicon(Values values, Services given)
    : Glib::ObjectBase("AddressSuggestionFavicon"), shown(std::move(values)), services(std::move(given)) {
  set_name("addressInput.favicon");
  property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  if (!services.favicon) {
    services.favicon = [](const foundation::URL& page, HomeFaviconStore::IconCompletion completion) {
      HomeFaviconStore::shared().favicon(page, std::move(completion));
    };
  }
  if (!services.fetchFavicon) {
    services.fetchFavicon = [](const foundation::URL& page, HomeFaviconStore::IconCompletion completion) {
      HomeFaviconStore::shared().fetchFavicon(page, std::move(completion));
    };
  }
  if (!services.wait) services.wait = runtime::runAfter;
  schemeChanged =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { queue_draw(); });
  startLoad();
}

AddressSuggestionFavicon::~AddressSuggestionFavicon() {
  lifetime.end();
  schemeChanged.disconnect();
}

void AddressSuggestionFavicon::update(Values values) {
  const bool sameLoad = values.pageURL == shown.pageURL && values.isPrivate == shown.isPrivate;
  shown = std::move(values);
  if (!sameLoad) startLoad();
  queue_draw();
}

void AddressSuggestionFavicon::startLoad() {
  const std::uint64_t run = ++currentRun;
  pendingWait.cancel();
  image.reset();
  queue_draw();
  pendingWait = services.wait(loadDelay, lifetime.guard([this, run] {
    if (run == currentRun) ask(run);
  }));
}

void AddressSuggestionFavicon::ask(std::uint64_t run) {
  ++requests;
  auto completion = lifetime.guard([this, run](std::optional<std::string> bytes) {
    if (!bytes || run != currentRun) return;
    auto data = std::make_shared<std::string>(std::move(*bytes));
    runtime::runInBackground(
        [data] {
          return decodeImageWithinLimit(*data, ImageSizeLimit{.maximumSide = HomeFaviconStore::maximumIconSide});
        },
        lifetime.guard([this, run](sorvane::GObjectRef<GdkPixbuf> pixbuf) {
          // Bytes that are no image leave the monogram.
          if (!pixbuf || run != currentRun) return;
          image = Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf.get()));
          queue_draw();
        }));
  });
  if (shown.isPrivate)
    services.fetchFavicon(shown.pageURL, std::move(completion));
  else
    services.favicon(shown.pageURL, std::move(completion));
}

Gtk::SizeRequestMode AddressSuggestionFavicon::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void AddressSuggestionFavicon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                             int& natural_baseline) const {
  minimum = natural = AddressSuggestionFaviconLayout::tileSize;
  minimum_baseline = natural_baseline = -1;
}

void AddressSuggestionFavicon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  using Layout = AddressSuggestionFaviconLayout;
  auto* snap = snapshot->gobj();
  const auto size = static_cast<float>(Layout::tileSize);
  const auto left = static_cast<float>((get_width() - Layout::tileSize) / 2);
  const auto top = static_cast<float>((get_height() - Layout::tileSize) / 2);
  graphene_rect_t tile = GRAPHENE_RECT_INIT(left, top, size, size);
  GskRoundedRect rounded;
  gsk_rounded_rect_init_from_rect(&rounded, &tile, static_cast<float>(Layout::cornerRadius));
  const GdkRGBA shadow{0, 0, 0, static_cast<float>(Layout::shadowOpacity)};
  gtk_snapshot_append_outset_shadow(snap, &rounded, &shadow, 0, 0, 0, static_cast<float>(Layout::shadowRadius));

  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  const GdkRGBA background = gdkColor(AddressInputColors::control(scheme));
  gtk_snapshot_push_rounded_clip(snap, &rounded);
  gtk_snapshot_append_color(snap, &background, &tile);
  if (image) {
    const auto frame = HomeShortcutIconLayout::fittedImage(image->get_width(), image->get_height(), Layout::tileSize);
    graphene_rect_t area = GRAPHENE_RECT_INIT(left + static_cast<float>(frame.x), top + static_cast<float>(frame.y),
                                              static_cast<float>(frame.width), static_cast<float>(frame.height));
    gtk_snapshot_append_texture(snap, image->gobj(), &area);
  } else {
    // Plain text, never markup: a title may hold "<b>&".
    auto layout = create_pango_layout(shown.fallbackLabel);
    Pango::FontDescription font = get_pango_context()->get_font_description();
    font.set_weight(Pango::Weight::HEAVY);
    font.set_absolute_size(shown.fallbackFontSize * PANGO_SCALE);
    layout->set_font_description(font);
    const double room = Layout::tileSize - 2 * Layout::textInset;
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    if (textWidth > room) {
      const double factor = std::max(Layout::minimumMonogramScale, room / textWidth);
      font.set_absolute_size(shown.fallbackFontSize * factor * PANGO_SCALE);
      layout->set_font_description(font);
      layout->set_width(static_cast<int>(room * PANGO_SCALE));
      layout->set_ellipsize(Pango::EllipsizeMode::END);
      layout->get_pixel_size(textWidth, textHeight);
    }
    const GdkRGBA foreground = gdkColor(TalvoPalette::text.resolved(scheme));
    graphene_point_t origin = GRAPHENE_POINT_INIT(left + (size - textWidth) / 2, top + (size - textHeight) / 2);
    gtk_snapshot_save(snap);
    gtk_snapshot_translate(snap, &origin);
    gtk_snapshot_append_layout(snap, layout->gobj(), &foreground);
    gtk_snapshot_restore(snap);
  }
  gtk_snapshot_pop(snap);
}
