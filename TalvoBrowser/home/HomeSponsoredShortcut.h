#pragma once
// The values of the sponsored tiles: one entry as shown and kept, an
// advertised entry before it is named, and one good answer of the service.
#include <optional>
#include <string>
#include <vector>

struct HomeSponsoredShortcut {
  std::string name; // one line, at most 32 characters, never empty
  std::string url;  // as the service sent it, trimmed

  bool operator==(const HomeSponsoredShortcut&) const = default;
};

struct HomeSponsoredShortcutCandidate {
  std::string configuredName; // empty when the service gave none
  std::string url;

  bool operator==(const HomeSponsoredShortcutCandidate&) const = default;
};

// No value at all (an empty optional) is a failed exchange; a refresh with no
// shortcuts is a good answer that advertises nothing.
struct HomeSponsoredRefresh {
  std::vector<HomeSponsoredShortcut> shortcuts;
  bool replace = false;
  std::optional<double> cacheTTL;

  bool operator==(const HomeSponsoredRefresh&) const = default;
};
