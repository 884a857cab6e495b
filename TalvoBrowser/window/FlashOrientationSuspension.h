#pragma once
// The page and document revision for which the user took over the screen
// orientation by hand. Both are absent when no page existed at the time.
#include <cstdint>
#include <optional>

struct FlashOrientationSuspension {
  // Opaque identity of the page model object; only compared, never followed.
  std::optional<std::uintptr_t> modelID;
  std::optional<std::int64_t> documentRevision;
  bool operator==(const FlashOrientationSuspension&) const = default;
};
