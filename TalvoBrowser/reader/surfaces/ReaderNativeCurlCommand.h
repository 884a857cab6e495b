#pragma once
// A programmatic page-curl turn: the screen sets one, the curl surface runs
// it and reports its end. The id tells a repeated command from a new one.
#include "foundation/UUID.h"

namespace reader {

struct ReaderNativeCurlCommand {
  foundation::UUID id = foundation::UUID::random();
  bool forward = true;

  bool operator==(const ReaderNativeCurlCommand&) const = default;
};

// What a tap on the curl surface does.
enum class ReaderNativeCurlTapAction { previous, next, showControls, none };

} // namespace reader
