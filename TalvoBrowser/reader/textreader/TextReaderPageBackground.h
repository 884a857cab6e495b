#pragma once
// What lies under the pages: the page colour of the stored settings. The
// reading background view with the textures takes its place.
#include <gtkmm.h>

#include <memory>

#include "reader/textreader/TextReaderSettings.h"

namespace reader {

std::unique_ptr<Gtk::Widget> makeReadingBackground(const TextReaderSettings& settings);

} // namespace reader
