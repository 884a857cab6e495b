/*
 * Uses the larger of the two side ratios, so neither side of the area is left uncovered.
 */
#include "reader/bookshelf/background/ReaderBackgroundFill.h"

#include <algorithm>

ReaderBackgroundFill ReaderBackgroundFill::aspectFill(double pictureWidth, double pictureHeight, double areaWidth,
                                                      double areaHeight) {
  if (!(pictureWidth > 0) || !(pictureHeight > 0) || !(areaWidth > 0) || !(areaHeight > 0)) return {};
  // A 400 by 200 picture in a 100 by 100 area: scale 0.5, x -50, y 0.
  const double scale = std::max(areaWidth / pictureWidth, areaHeight / pictureHeight);
  return {scale, (areaWidth - pictureWidth * scale) / 2, (areaHeight - pictureHeight * scale) / 2};
}
