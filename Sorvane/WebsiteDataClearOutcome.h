#pragma once
// How a clearing of website data ended. A failure names the step that failed
// and keeps the engine's own message for the log; people see only that it failed.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace sorvane {

enum class WebsiteDataClearError {
  fetchFailed,   // the engine could not list the store's records
  removalFailed, // the engine could not remove the data
  abandoned,     // the engine's answer never came (the store or its process went away)
};

std::string_view toRaw(WebsiteDataClearError error);

struct WebsiteDataClearFailure {
  WebsiteDataClearError error = WebsiteDataClearError::removalFailed;
  std::string engineMessage;

  bool operator==(const WebsiteDataClearFailure&) const = default;
};

using WebsiteDataClearOutcome = std::expected<void, WebsiteDataClearFailure>;
using WebsiteDataClearCompletion = std::function<void(WebsiteDataClearOutcome)>;

} // namespace sorvane
