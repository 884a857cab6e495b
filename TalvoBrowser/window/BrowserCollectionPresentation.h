#pragma once
// Which library collection the window presents as a full-screen cover.
#include <cstdint>
#include <optional>
#include <string>

struct BrowserCollectionPresentation {
  enum class Kind { history, bookmarks, downloads };
  Kind kind = Kind::bookmarks;
  // Only for history: how many entries to show at first; none shows all.
  std::optional<std::int64_t> limit;

  static BrowserCollectionPresentation history(std::optional<std::int64_t> limit) { return {Kind::history, limit}; }
  static BrowserCollectionPresentation bookmarks() { return {Kind::bookmarks, std::nullopt}; }
  static BrowserCollectionPresentation downloads() { return {Kind::downloads, std::nullopt}; }

  // The cover is keyed by this text, so a change of case or limit replaces it.
  std::string id() const;
  // A limit is part of the identity of history only.
  bool operator==(const BrowserCollectionPresentation& other) const;
};
