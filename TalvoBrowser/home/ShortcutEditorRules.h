#pragma once
// What the shortcut editor accepts: a name of at most 32 user-perceived
// characters and an http(s) address with a host. The accepted address is the
// text as typed (its scheme put in front when it has no "://"), never rebuilt
// from its parsed parts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct ShortcutEditorRules {
  static constexpr std::size_t maximumNameLength = 32;

  // Both texts hold more than white space.
  static bool canSubmit(std::string_view name, std::string_view address);
  static std::optional<std::string> acceptedAddress(std::string_view address);
  // The name cut to its first 32 grapheme clusters.
  static std::string limitedName(const std::string& name);
};
