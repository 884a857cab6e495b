#pragma once
// What lies under the pages: the stored background texture, or the theme's
// colour (always in night mode).
#include <gtkmm.h>

#include <memory>

#include "reader/textreader/TextReaderSettings.h"

namespace reader {

std::unique_ptr<Gtk::Widget> makeReadingBackground(const TextReaderSettings& settings);

} // namespace reader
