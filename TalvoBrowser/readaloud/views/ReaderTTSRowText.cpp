#include "readaloud/views/ReaderTTSRowText.h"

namespace readaloud {

ReaderTTSRowText::ReaderTTSRowText(std::string_view text) : Glib::ObjectBase("ReaderTTSRowText"), shownText(text) {
  property_accessible_role() = Gtk::Accessible::Role::LABEL;
  Glib::Value<Glib::ustring> label;
  label.init(Glib::Value<Glib::ustring>::value_type());
  label.set(shownText);
  update_property(Gtk::Accessible::Property::LABEL, label);
  add_css_class("tts-row-text");
  set_hexpand(true);
}

Gtk::SizeRequestMode ReaderTTSRowText::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void ReaderTTSRowText::followFont() const {
  auto context = const_cast<ReaderTTSRowText*>(this)->get_pango_context();
  if (!layout) {
    layout = Pango::Layout::create(context);
    layout->set_text(shownText);
    layout->set_wrap(Pango::WrapMode::WORD_CHAR);
    fontSerial = context->get_serial();
  } else if (context->get_serial() != fontSerial) {
    // The row became the spoken one, or the other way round: new font, new heights.
    fontSerial = context->get_serial();
    layout->context_changed();
    heights.fill({});
    laidOutWidth = -1;
    lineHeight = -1;
  }
}

Pango::Layout& ReaderTTSRowText::layoutAt(int width) const {
  followFont();
  if (width != laidOutWidth) {
    layout->set_width(width * PANGO_SCALE);
    laidOutWidth = width;
  }
  return *layout;
}

int ReaderTTSRowText::heightAt(int width) const {
  followFont();
  for (const auto& known : heights)
    if (known.width == width) return known.height;
  int ignored = 0, height = 0;
  layoutAt(width).get_pixel_size(ignored, height);
  heights[nextHeight] = {width, height};
  nextHeight = (nextHeight + 1) % heights.size();
  return height;
}

void ReaderTTSRowText::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                     int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // The row takes the width its column gives it.
    minimum = natural = 0;
    return;
  }
  if (forSize > 0) {
    minimum = natural = heightAt(forSize);
    return;
  }
  // No width yet: one line, so a window measuring its content lays out nothing long.
  minimum = natural = oneLineHeight();
}

int ReaderTTSRowText::oneLineHeight() const {
  followFont();
  if (lineHeight < 0) {
    // The first character alone: laid out with the same faces as the whole text (a font's
    // own metrics would look up a second set of faces), without laying the whole text out.
    const auto firstLength = static_cast<std::size_t>(g_utf8_next_char(shownText.c_str()) - shownText.c_str());
    auto line = Pango::Layout::create(layout->get_context());
    line->set_text(shownText.substr(0, firstLength));
    int ignored = 0;
    line->get_pixel_size(ignored, lineHeight);
  }
  return lineHeight;
}

void ReaderTTSRowText::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int width = get_width();
  if (width <= 0 || shownText.empty()) return;
  const Gdk::RGBA colour = get_style_context()->get_color();
  gtk_snapshot_append_layout(snapshot->gobj(), layoutAt(width).gobj(), colour.gobj());
}

} // namespace readaloud
