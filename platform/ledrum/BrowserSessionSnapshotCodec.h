#pragma once
// A window's tabs as one text, for the scene store and the window's own
// storage. The text is JSON: {"version":1,"selectedTabID":...,"tabs":[...]}.
#include <expected>
#include <string>
#include <string_view>

#include "browser-model/BrowserSession.h"

namespace ledrum {

enum class SnapshotError {
  encodingFailed,  // a time that is not a finite number
  unreadable,      // not a snapshot this program wrote: bad JSON, a missing or mistyped field
  unknownVersion,  // written by a newer program
};

std::string_view toRaw(SnapshotError error);

struct BrowserSessionSnapshotCodec {
  static std::expected<std::string, SnapshotError> encode(const ostrel::BrowserSession& session);
  // The session is rebuilt through BrowserSession::restored, so repeated
  // identifiers and a stale selection are repaired as on any restore.
  static std::expected<ostrel::BrowserSession, SnapshotError> decode(std::string_view text);
};

} // namespace ledrum
