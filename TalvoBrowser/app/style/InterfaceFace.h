#pragma once
// A face of the interface font: a pixel size in a weight. A screen names the
// faces it draws with once, writes its style from them, and hands them to the
// window's warm-up, which looks each one up before the screen first opens.
#include <pangomm/fontdescription.h>

#include <string>

namespace app {

struct InterfaceFace {
  int pixelSize;
  Pango::Weight weight;
  bool operator==(const InterfaceFace&) const = default;
};

// The face as CSS declarations, "font-size: 17px; font-weight: 700;".
inline std::string cssFont(InterfaceFace face) {
  return "font-size: " + std::to_string(face.pixelSize) +
         "px; font-weight: " + std::to_string(static_cast<int>(face.weight)) + ";";
}

} // namespace app
