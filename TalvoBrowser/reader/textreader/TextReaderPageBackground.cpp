/*
 * Reads texture and colour from the settings once, at the call, and hands the caller a widget that
 * expands both ways; night mode changes the texture passed on, while the colour comes from the
 * same call.
 */
#include "reader/textreader/TextReaderPageBackground.h"

#include "reader/bookshelf/background/ReaderReadingBackground.h"

namespace reader {

std::unique_ptr<Gtk::Widget> makeReadingBackground(const TextReaderSettings& settings) {
  // Night mode lays the theme's plain colour, never a picture.
  const auto texture =
      settings.isNightModeEnabled ? ReaderBackgroundTexture::followTheme : settings.displayedBackgroundTexture();
  auto background = std::make_unique<ReaderReadingBackground>(texture, settings.pageBackgroundColor());
  background->set_name("reader.background");
  background->set_hexpand(true);
  background->set_vexpand(true);
  return background;
}

} // namespace reader
