#pragma once
// The one table that turns the engine's load errors into the kinds the error
// page words. Rows naming the error's domain (and code) are tried first; rows
// naming words of its message only when no domain row fits, because the
// network layer words some failures only in its message.
#include "nembra/WebPageValues.h"

#include <glib.h>

#include <optional>
#include <string_view>
#include <vector>

namespace nembra {

struct WebPageLoadErrorRow {
  GQuark domain = 0;            // 0 on message rows
  std::optional<int> code;      // none: every code of the domain
  std::string_view messagePart; // message rows only
  // None: the load was stopped on purpose (cancelled, or handed to a download
  // or another program), so the page shows no error.
  std::optional<WebPageErrorKind> kind;
};

// In the order the rows are tried within each of the two passes.
const std::vector<WebPageLoadErrorRow>& webPageLoadErrorTable();

// The failure an engine error stands for, or none when it only says the load
// was stopped. An error no row knows is offline while the system has no
// network, and generic otherwise.
std::optional<WebPageLoadError> webPageLoadError(const GError& error, bool networkAvailable);

// The engine's network layer gave the attempt up itself: GIO's own cancellation,
// never the engine's "cancelled" for a stop or a newer load. A busy engine words
// a certificate it refused this way at times, so the failure says nothing yet.
bool isDroppedAttempt(const GError& error);

} // namespace nembra
