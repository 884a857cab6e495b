/*
 * Translates layouts to their stored text and back through one table, so the two directions cannot
 * disagree.
 */
#include "web/touchpaging/WebTouchPagingMode.h"

#include <utility>

namespace {

constexpr std::array<std::pair<WebTouchPagingMode, std::string_view>, 6> rawValues{{
    {WebTouchPagingMode::left, "left"},
    {WebTouchPagingMode::middleLeftRight, "middleLeftRight"},
    {WebTouchPagingMode::right, "right"},
    {WebTouchPagingMode::bottomLeftRight, "bottomLeftRight"},
    {WebTouchPagingMode::long_, "long"},
    {WebTouchPagingMode::ebook, "ebook"},
}};

} // namespace

std::string_view toRaw(WebTouchPagingMode mode) {
  for (const auto& [candidate, raw] : rawValues)
    if (candidate == mode) return raw;
  // A value outside the table gives an empty view.
  return {};
}

std::optional<WebTouchPagingMode> webTouchPagingModeFromRaw(std::string_view raw) {
  for (const auto& [mode, candidate] : rawValues)
    if (candidate == raw) return mode;
  return std::nullopt;
}

// Built on the raw value, not the enumerator's spelling: long_ gives "touchPaging.mode.long".
std::string titleKey(WebTouchPagingMode mode) { return "touchPaging.mode." + std::string(toRaw(mode)); }
