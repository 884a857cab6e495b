#pragma once
// The two stored texts of the home page, "talvo.home.custom-shortcuts.v1" (the
// user's shortcuts, newest first) and "talvo.home.hidden-shortcuts.v1" (the
// address keys taken off the grid), and the edits that turn one pair into the
// next. Pure functions: unreadable text reads as empty, never as an error.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "home/HomeShortcut.h"

struct HomeShortcutStorage {
  static constexpr const char* customShortcutsKey = "talvo.home.custom-shortcuts.v1";
  static constexpr const char* hiddenShortcutsKey = "talvo.home.hidden-shortcuts.v1";
  static constexpr std::size_t maximumCustomShortcuts = 24;

  struct Lists {
    std::vector<HomeShortcut> custom;
    std::set<std::string> hidden;

    bool operator==(const Lists&) const = default;
  };

  // Any fault (malformed text, a missing key, a value of the wrong type, in
  // any one element) gives an empty list.
  static std::vector<HomeShortcut> decodeShortcuts(std::string_view text);
  // The address keys of the stored strings; strings without one are dropped.
  static std::set<std::string> decodeHiddenKeys(std::string_view text);
  static std::optional<std::string> encodeShortcuts(const std::vector<HomeShortcut>& shortcuts);
  static std::optional<std::string> encodeHiddenKeys(const std::set<std::string>& keys);

  // Each returns its inputs unchanged when an address has no address key.
  static Lists adding(std::string_view title, std::string_view address, const std::vector<HomeShortcut>& custom,
                      const std::set<std::string>& hidden);
  static Lists updating(const HomeShortcut& edited, std::string_view title, std::string_view address,
                        const std::vector<HomeShortcut>& custom, const std::set<std::string>& hidden);
  static Lists removing(const HomeShortcut& removed, const std::vector<HomeShortcut>& custom,
                        const std::set<std::string>& hidden);
};
