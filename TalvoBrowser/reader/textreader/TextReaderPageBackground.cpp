#include "reader/textreader/TextReaderPageBackground.h"

namespace reader {

std::unique_ptr<Gtk::Widget> makeReadingBackground(const TextReaderSettings& settings) {
  auto area = std::make_unique<Gtk::DrawingArea>();
  area->set_name("reader.background");
  area->set_hexpand(true);
  area->set_vexpand(true);
  const ReaderColor color = settings.pageBackgroundColor();
  area->set_draw_func([color](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    cr->set_source_rgba(color.red, color.green, color.blue, color.alpha);
    cr->rectangle(0, 0, width, height);
    cr->fill();
  });
  return area;
}

} // namespace reader
