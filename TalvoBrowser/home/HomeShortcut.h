#pragma once
// One tile of the home page: a title and the address text it opens.
#include <cstdint>
#include <string>

struct HomeShortcut {
  // The colour of shortcuts the user adds and of sites taken from history (0xRRGGBB).
  static constexpr std::uint64_t addedColorHex = 0x5B74DE;

  std::string title;
  std::string input; // the address text as typed, or as history or a default list gave it
  std::uint64_t colorHex = addedColorHex;
  bool isCustom = false;

  const std::string& id() const { return input; }
  // The trimmed title's first character when it is ASCII, else its first two
  // characters (grapheme clusters); empty for an empty title. Case kept.
  std::string monogram() const;

  bool operator==(const HomeShortcut&) const = default;
};

// Grapheme clusters (user-perceived characters) in UTF-8 text.
std::size_t graphemeCount(const std::string& text);
// The text's first `limit` grapheme clusters.
std::string graphemePrefix(const std::string& text, std::size_t limit);
