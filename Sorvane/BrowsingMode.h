#pragma once
// How a page browses: ordinary browsing on the persistent store, or a private
// session identified by the caller's UUID. Never stored.
#include "foundation/UUID.h"

#include <optional>

namespace sorvane {

class BrowsingMode {
public:
  static BrowsingMode standard() { return BrowsingMode(std::nullopt); }
  static BrowsingMode privateSession(const foundation::UUID& id) { return BrowsingMode(id); }

  bool isPrivate() const { return sessionID.has_value(); }
  // The private session's identifier; none for standard browsing.
  const std::optional<foundation::UUID>& privateSessionID() const { return sessionID; }

  bool operator==(const BrowsingMode&) const = default;

private:
  explicit BrowsingMode(std::optional<foundation::UUID> id) : sessionID(std::move(id)) {}
  std::optional<foundation::UUID> sessionID;
};

} // namespace sorvane
