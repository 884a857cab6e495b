#pragma once
// The text of one stage row, wrapped to the width it is given. A chunk runs to
// thousands of characters: a label would also lay it out unwrapped, on one
// line, each time the window measures its content. This lays the text out
// once per width and tells a one-line height where no width is known yet.
#include <gtkmm.h>

#include <array>
#include <string>
#include <string_view>

namespace readaloud {

class ReaderTTSRowText : public Gtk::Widget {
public:
  explicit ReaderTTSRowText(std::string_view text);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  // Makes the layout, or lays it out again for a new font.
  void followFont() const;
  // The layout wrapped at `width`, made again when the font or the width changed.
  Pango::Layout& layoutAt(int width) const;
  int heightAt(int width) const;
  // One line of the row's font, for a measure without a width.
  int oneLineHeight() const;

  std::string shownText;
  mutable Glib::RefPtr<Pango::Layout> layout;
  mutable int laidOutWidth = -1;
  mutable guint fontSerial = 0;
  mutable int lineHeight = -1;
  // Heights of recent widths: measuring asks for a few in turn before the one allocated.
  struct MeasuredHeight {
    int width = -1;
    int height = 0;
  };
  mutable std::array<MeasuredHeight, 4> heights{};
  mutable std::size_t nextHeight = 0;
};

} // namespace readaloud
