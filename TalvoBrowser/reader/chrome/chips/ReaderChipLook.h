#pragma once
// The look both reader chips share: small bold white text on a dark capsule
// with a faint outline, one line, at least and at most a chip's own widths.
#include <gtkmm.h>

#include <optional>

namespace reader {

struct ReaderChipLook {
  static constexpr int fontSize = 10;
  static constexpr int horizontalPadding = 8;
  static constexpr int minimumHeight = 24;
  static constexpr double foregroundOpacity = 0.9;
  static constexpr int backgroundRed = 17, backgroundGreen = 24, backgroundBlue = 39;
  static constexpr double backgroundOpacity = 0.86;
  static constexpr double outlineOpacity = 0.08;
  static constexpr int outlineWidth = 1;
};

// A chip's width from the natural width of its content (padding included):
// never below the minimum, never above the maximum (none: as wide as its content).
int readerChipWidth(int contentWidth, int minimumWidth, std::optional<int> maximumWidth);

// Installs the chips' style sheet for the display once.
void installReaderChipStyle();

// The capsule around a chip's content. Its width follows readerChipWidth; a
// label inside a capsule with a maximum should ellipsize so a long text stays
// on one line. Held as a member (it lets go of its child in its destructor),
// not made managed.
class ReaderChipCapsule : public Gtk::Widget {
public:
  ReaderChipCapsule(int minimumWidth, std::optional<int> maximumWidth);
  ~ReaderChipCapsule() override;

  void setChild(Gtk::Widget& child);
  int minimumWidth() const { return minimum; }
  std::optional<int> maximumWidth() const { return maximum; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimumSize, int& naturalSize,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  int minimum;
  std::optional<int> maximum;
};

} // namespace reader
