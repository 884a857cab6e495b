#pragma once
// The first-use guide over the reader's page: a dimmed layer that marks the
// three tap zones with thin lines (previous page on the left third, the menu
// in the middle third above 80% of the height, next page elsewhere; the other
// way round in a right-to-left book) and names each with an icon. A click or
// a wheel turn anywhere on it calls dismiss.
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "app/icons/TalvoIcon.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/textreader/pages/ReaderOperationGuideBackdrop.h"

namespace reader {

struct ReaderOperationGuideLayout {
  static constexpr double menuZoneHeight = 0.8;
  static constexpr double labelTop = 0.4;
  static constexpr double lineWidth = 1;
  static constexpr double lineOpacity = 0.72;
  static constexpr double backdropOpacity = 0.67;
  static constexpr int backdropRed = 16;
  static constexpr int backdropGreen = 21;
  static constexpr int backdropBlue = 29;
  static constexpr int iconSize = 58;
  static constexpr int labelSpacing = 14;
  static constexpr double titleSize = 22;
  static constexpr double smallestTitleScale = 0.68;

  // The three divider lines and the labels' left edges for a size.
  struct Frames {
    ReaderRect leftLine;
    ReaderRect rightLine;
    ReaderRect menuBottomLine;
    double labelWidth = 0;
    double labelY = 0;
    double labelX[3] = {0, 0, 0};
  };
  static Frames frames(ReaderSize size);
};

class ReaderOperationGuide : public Gtk::Overlay {
public:
  explicit ReaderOperationGuide(std::function<void()> dismiss);
  ~ReaderOperationGuide() override;

  void applyTexts();
  // The book reads from right to left: the left third turns forward.
  void setRightToLeft(bool rightToLeft);
  Gtk::Label& title(int zone) { return *titles[zone]; }

private:
  void layOut(int width, int height);

  std::function<void()> dismiss;
  ReaderOperationGuideBackdrop backdrop;
  Gtk::Box labels{Gtk::Orientation::HORIZONTAL};
  std::unique_ptr<Gtk::Box> zones[3];
  std::unique_ptr<Gtk::Label> titles[3];
  std::unique_ptr<TalvoIcon> icons[3];
  ReaderSize laidOut;
  bool rightToLeft = false;
};

} // namespace reader
