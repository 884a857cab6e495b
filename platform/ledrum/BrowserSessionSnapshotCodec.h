#pragma once
// A window's tabs as one text, for the scene store and the window's own
// storage. The text is JSON: {"version":1,"selectedTabID":...,"tabs":[...]}.
// A tab may carry its back-and-forward list as the web engine wrote it
// ("history", base64); a reader that does not know it restores the address.
#include <cstddef>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "browser-model/BrowserSession.h"

namespace ledrum {

enum class SnapshotError {
  encodingFailed, // a time that is not a finite number
  unreadable,     // not a snapshot this program wrote: bad JSON, a missing or mistyped field
  unknownVersion, // written by a newer program
};

std::string_view toRaw(SnapshotError error);

// Each tab's back-and-forward list in the engine's own bytes, by tab.
using TabHistories = std::map<foundation::UUID, std::string>;

struct BrowserSessionSnapshot {
  ostrel::BrowserSession session;
  TabHistories histories;
};

struct BrowserSessionSnapshotCodec {
  // Every change saves the whole text: a tab's history above this is left
  // out (the tab comes back with its address alone), and so are the
  // histories of later tabs once the kept ones reach the session's limit.
  static constexpr std::size_t tabHistoryByteLimit = 64 * 1024;
  static constexpr std::size_t sessionHistoryByteLimit = 1024 * 1024;

  // Private tabs' histories are never written.
  static std::expected<std::string, SnapshotError> encode(const ostrel::BrowserSession& session,
                                                          const TabHistories& histories = {});
  // The session is rebuilt through BrowserSession::restored, so repeated
  // identifiers and a stale selection are repaired as on any restore.
  static std::expected<ostrel::BrowserSession, SnapshotError> decode(std::string_view text);
  // With the histories of the kept tabs; a damaged or oversized history is
  // dropped and its tab kept.
  static std::expected<BrowserSessionSnapshot, SnapshotError> decodeSnapshot(std::string_view text);
};

} // namespace ledrum
