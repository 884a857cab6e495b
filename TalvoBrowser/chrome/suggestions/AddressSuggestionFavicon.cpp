/*
 * Draws the tile at the start of a local row: the site's icon when one is loaded, otherwise the
 * row's fallback label. The widget holds its current values and one delayed load. Construction
 * starts the load, and an update starts another only when the page or the privacy setting differs.
 * A finished load and a change of colour scheme just ask for a redraw, and drawing reads whatever
 * state holds by then.
 */
#include "chrome/suggestions/AddressSuggestionFavicon.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "chrome/suggestions/AddressInputStyle.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace {

constexpr const char* emptyTitleMonogram = "W";

using favicontile::gdkColor;

} // namespace

// The cut follows grapheme clusters, so an "e" with a combining accent after it stays together and
// gives one accented capital. Upper casing can lengthen the text: a title that starts with "ß"
// gives "SS".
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
    // next() returns DONE, which is -1, when there is no further boundary; the floor of 1 keeps
    // the length valid.
    end = std::max<int32_t>(1, characters->next());
  }
  icu::UnicodeString first(text, 0, end);
  first.toUpper(icu::Locale::getRoot());
  std::string result;
  first.toUTF8String(result);
  return result.empty() ? emptyTitleMonogram : result;
}

// load takes its wait function from services, so services must stay declared before load in the
// class: members are initialised in that order.
AddressSuggestionFavicon::AddressSuggestionFavicon(Values values, Services given)
    : Glib::ObjectBase("AddressSuggestionFavicon"), shown(std::move(values)),
      services(withSharedFaviconStore(std::move(given))),
      load({.delay = loadDelay, .wait = services.wait, .changed = [this] { queue_draw(); }}) {
  set_name("addressInput.favicon");
  property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  // Colours are looked up while drawing, so a redraw is enough to follow the scheme.
  schemeChanged =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { queue_draw(); });
  startLoad();
}

AddressSuggestionFavicon::~AddressSuggestionFavicon() = default;

void AddressSuggestionFavicon::update(Values values) {
  // Compared before shown is overwritten. A new label or font size alters only the monogram, so it
  // redraws without asking for the icon again.
  const bool sameLoad = values.pageURL == shown.pageURL && values.isPrivate == shown.isPrivate;
  shown = std::move(values);
  if (!sameLoad) startLoad();
  queue_draw();
}

void AddressSuggestionFavicon::startLoad() {
  // Private rows download afresh and leave nothing in the shared store.
  load.start(shown.pageURL, shown.isPrivate ? services.fetchFavicon : services.favicon);
  queue_draw();
}

Gtk::SizeRequestMode AddressSuggestionFavicon::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void AddressSuggestionFavicon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                             int& natural_baseline) const {
  // The same 46 in both directions; -1 reports that there is no baseline.
  minimum = natural = AddressSuggestionFaviconLayout::tileSize;
  minimum_baseline = natural_baseline = -1;
}

void AddressSuggestionFavicon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  using Layout = AddressSuggestionFaviconLayout;
  auto* snap = snapshot->gobj();
  const auto size = static_cast<float>(Layout::tileSize);
  // Centres the tile in a larger allocation, in whole pixels: a width of 61 gives (61 - 46) / 2 =
  // 7.
  const auto left = static_cast<float>((get_width() - Layout::tileSize) / 2);
  const auto top = static_cast<float>((get_height() - Layout::tileSize) / 2);
  graphene_rect_t tile = GRAPHENE_RECT_INIT(left, top, size, size);
  GskRoundedRect rounded;
  gsk_rounded_rect_init_from_rect(&rounded, &tile, static_cast<float>(Layout::cornerRadius));
  const GdkRGBA shadow{0, 0, 0, static_cast<float>(Layout::shadowOpacity)};
  // Drawn before the clip is pushed, because the shadow lies outside the rounded tile and would be
  // cut away.
  gtk_snapshot_append_outset_shadow(snap, &rounded, &shadow, 0, 0, 0, static_cast<float>(Layout::shadowRadius));

  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  const GdkRGBA background = gdkColor(AddressInputColors::control(scheme));
  gtk_snapshot_push_rounded_clip(snap, &rounded);
  gtk_snapshot_append_color(snap, &background, &tile);
  if (load.image()) {
    favicontile::appendImage(snap, load.image(), tile);
  } else {
    // The text gets 46 - 2 * 4 = 38 between the insets.
    favicontile::appendMonogram(*this, snap,
                                {.text = shown.fallbackLabel,
                                 .fontSize = shown.fallbackFontSize,
                                 .room = Layout::tileSize - 2 * Layout::textInset,
                                 .minimumScale = Layout::minimumMonogramScale,
                                 .color = gdkColor(TalvoPalette::text.resolved(scheme))},
                                tile);
  }
  gtk_snapshot_pop(snap);
}
