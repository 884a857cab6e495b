#include "palvik/Rgba.h"

#include <fmt/format.h>

namespace palvik {

std::string Rgba::css() const {
  // {fmt} ignores the process locale, so the alpha always uses a dot.
  return fmt::format("rgba({},{},{},{:.4g})", red, green, blue, alpha);
}

} // namespace palvik
