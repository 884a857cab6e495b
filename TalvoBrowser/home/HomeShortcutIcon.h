#pragma once
// The round icon at the top of a home shortcut tile: a light disc with a soft
// shadow holding the site's favicon, or, until one is there (or when there is
// none), the monogram on a violet-to-blue gradient. The favicon is asked for
// 350 ms after each change of address, so scrolling past tiles asks nothing;
// a changed address never shows the old site's icon.
#include <gtkmm.h>

#include <chrono>
#include <string>

#include "home/FaviconTile.h"
#include "palvik/Rgba.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

// Layout of the icon; sizes scale with the image square, 34 points being the reference.
struct HomeShortcutIconLayout {
  static constexpr double referenceImageSize = 34;
  static constexpr double referenceCornerRadius = 9;
  static constexpr double referenceSingleCharacterFontSize = 20;
  static constexpr double referenceSeveralCharactersFontSize = 14;
  static constexpr double minimumMonogramScale = 0.55;
  static constexpr double textInset = 4;
  static constexpr double shadowRadius = 9;
  static constexpr double shadowOffsetY = 4;
  static constexpr double shadowOpacity = 0.14;
  static constexpr palvik::Rgba gradientStart{0x6B, 0x57, 0xF2, 1.0};
  static constexpr palvik::Rgba gradientEnd{0x4B, 0xA3, 0xFF, 1.0};

  static double cornerRadius(double imageSize);
  // 20/34 of the image for one character (grapheme cluster), 14/34 for more.
  static double monogramFontSize(const std::string& monogram, double imageSize);
  // White in light mode; white at 0.96 in dark mode, so the disc stays light.
  static GdkRGBA discColor(palvik::ColorScheme scheme);
  // The favicon's frame inside the image square: fitted, aspect kept, centred.
  struct Frame {
    double x, y, width, height;
  };
  static Frame fittedImage(double imageWidth, double imageHeight, double imageSize);
};

class HomeShortcutIcon : public Gtk::Widget {
public:
  static constexpr std::chrono::milliseconds loadDelay{350};

  struct Values {
    std::string pageURLString;
    std::string monogram;
    double outerSize = 54;
    double imageSize = 34;

    bool operator==(const Values&) const = default;
  };

  using Services = FaviconTileServices;

  explicit HomeShortcutIcon(Values values, Services services = {});
  ~HomeShortcutIcon() override;

  // Loads again only when the address changed.
  void update(Values values);
  const Values& values() const { return shown; }

  bool isShowingFavicon() const { return static_cast<bool>(load.image()); }
  // Times the store was asked (tests).
  int storeRequests() const { return load.requests(); }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void startLoad();
  void drawMonogram(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const graphene_rect_t& square);

  Values shown;
  Services services;
  DelayedFaviconLoad load;
  runtime::ScopedConnection schemeChanged;
};
