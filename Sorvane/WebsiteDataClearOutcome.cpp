/*
 * Turns a clearing error into its fixed name, which the failure log prints.
 */
#include "Sorvane/WebsiteDataClearOutcome.h"

namespace sorvane {

std::string_view toRaw(WebsiteDataClearError error) {
  switch (error) {
  case WebsiteDataClearError::fetchFailed: return "fetchFailed";
  case WebsiteDataClearError::removalFailed: return "removalFailed";
  case WebsiteDataClearError::abandoned: return "abandoned";
  }
  // Reached only by a value outside the enum.
  return "removalFailed";
}

} // namespace sorvane
