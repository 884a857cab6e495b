#pragma once
// How one picture covers an area: scaled to fill with its aspect kept,
// centred, the overflow cut equally at both ends. Plain arithmetic.
struct ReaderBackgroundFill {
  double scale = 0;
  double x = 0; // where the scaled picture's origin lies in the area
  double y = 0;

  // Nothing to draw (scale 0) when either size is not positive.
  static ReaderBackgroundFill aspectFill(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight);
  bool operator==(const ReaderBackgroundFill&) const = default;
};
