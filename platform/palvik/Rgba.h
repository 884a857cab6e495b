#pragma once
// An sRGB colour with 8-bit components and an opacity, written out for GTK CSS
// without the process locale.
#include <cstdint>
#include <string>

namespace palvik {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  double alpha = 1.0;

  bool operator==(const Rgba&) const = default;

  // "rgba(r,g,b,a)" with a dot as the decimal mark whatever the locale.
  std::string css() const;
};

enum class ColorScheme { light, dark };

} // namespace palvik
