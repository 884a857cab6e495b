#pragma once
// Where a URL handed to the window from outside goes: a file to the reader
// import, an http(s) page to a new tab, the own scheme "talvo://open?url=…"
// to the selected tab with its control items. Anything else is dropped.
#include "foundation/URL.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using URLControls = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::array<std::string_view, 4> urlControlNames = {
    "talvobrowser1flash", "talvobrowser1fullscreen", "talvobrowser1orientation", "talvobrowser1time"};

struct IncomingURLRoute {
  enum class Kind { ignored, file, webPage, ownScheme };
  Kind kind = Kind::ignored;
  // The file, or the validated page address.
  std::optional<foundation::URL> url;
  // Own scheme only: the trimmed link (none or empty: show the home page) and
  // the recognised control items in URL order.
  std::optional<std::string> link;
  URLControls controls;
  bool operator==(const IncomingURLRoute&) const = default;
};

IncomingURLRoute routeIncomingURL(const foundation::URL& url);

// What a list of control items changes; a later item overrides an earlier one.
// Values other than the accepted ones are ignored.
struct URLControlEffects {
  std::optional<bool> nativeFlashLoading;
  std::optional<bool> fullscreenStatusBarVisible;
  bool operator==(const URLControlEffects&) const = default;
};

URLControlEffects urlControlEffects(const URLControls& controls);
