#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "nembra/WebPageValues.h"

namespace nembra {
namespace {

// More pages than any document has; the count stays a whole number the
// conversion below can hold, whatever height the page claims.
constexpr double maximumPageCount = 1e9;

} // namespace

std::string webPageInfoText(const WebPageScrollSample& sample) {
  if (!std::isfinite(sample.viewportHeight) || sample.viewportHeight <= 0 || !std::isfinite(sample.contentHeight) ||
      !std::isfinite(sample.offsetY))
    return {};
  // A sliver of a pixel past a whole page is rounding, not another page.
  constexpr double tolerance = 0.01;
  const double pages =
      std::clamp(std::ceil(sample.contentHeight / sample.viewportHeight - tolerance), 1.0, maximumPageCount);
  const double bottom = std::max(0.0, sample.offsetY) + sample.viewportHeight;
  const double current = std::clamp(std::ceil(bottom / sample.viewportHeight - tolerance), 1.0, pages);
  return fmt::format("{}/{}", static_cast<long long>(current), static_cast<long long>(pages));
}

std::optional<WebPageScrollMessage> webPageScrollMessage(std::string_view text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto number = [&json](const char* name) {
    const auto field = json.find(name);
    return field != json.end() && field->is_number() ? field->get<double>() : 0.0;
  };
  WebPageScrollMessage message;
  message.sample = {number("offsetY"), number("viewportHeight"), number("contentHeight")};
  const auto scrolled = json.find("scrolled");
  message.scrolled = !(scrolled != json.end() && scrolled->is_boolean() && !scrolled->get<bool>());
  return message;
}

} // namespace nembra
