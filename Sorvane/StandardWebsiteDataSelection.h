/*
 * A small option set over one integer, combined and compared with bit operations. The operations
 * return new values and keep unknown bits as they are, so two selections with the same known bits
 * can still compare unequal.
 */
#pragma once
// Which kinds of website data a clearing run removes: the cache, everything
// else ("site data"), or both. Bits other than 1 and 2 carry no meaning.
#include <cstdint>
#include <initializer_list>

namespace sorvane {

struct StandardWebsiteDataSelection {
  std::int64_t rawValue = 0;

  constexpr StandardWebsiteDataSelection() = default;
  constexpr explicit StandardWebsiteDataSelection(std::int64_t raw) : rawValue(raw) {}
  constexpr StandardWebsiteDataSelection(std::initializer_list<StandardWebsiteDataSelection> options) {
    for (auto option : options) rawValue |= option.rawValue;
  }

  static const StandardWebsiteDataSelection cache;
  static const StandardWebsiteDataSelection siteData;
  static const StandardWebsiteDataSelection all;

  // True when all bits of other are present: all contains cache (3 & 1 = 1), but cache does not
  // contain all (1 & 3 = 1, not 3). An empty other is contained in every selection.
  constexpr bool contains(StandardWebsiteDataSelection other) const { return (rawValue & other.rawValue) == other.rawValue; }
  // Looks at the raw value, so 4 is not empty although it contains neither cache nor siteData.
  constexpr bool isEmpty() const { return rawValue == 0; }

  constexpr StandardWebsiteDataSelection unionWith(StandardWebsiteDataSelection o) const { return StandardWebsiteDataSelection(rawValue | o.rawValue); }
  constexpr StandardWebsiteDataSelection intersection(StandardWebsiteDataSelection o) const { return StandardWebsiteDataSelection(rawValue & o.rawValue); }
  // For example, all without cache is 3 & ~1 = 2, which is siteData.
  constexpr StandardWebsiteDataSelection subtracting(StandardWebsiteDataSelection o) const { return StandardWebsiteDataSelection(rawValue & ~o.rawValue); }
  constexpr StandardWebsiteDataSelection symmetricDifference(StandardWebsiteDataSelection o) const { return StandardWebsiteDataSelection(rawValue ^ o.rawValue); }

  constexpr bool operator==(const StandardWebsiteDataSelection&) const = default;
};

// Defined after the struct because its type is incomplete inside its own body.
inline constexpr StandardWebsiteDataSelection StandardWebsiteDataSelection::cache{std::int64_t{1}};
inline constexpr StandardWebsiteDataSelection StandardWebsiteDataSelection::siteData{std::int64_t{2}};
inline constexpr StandardWebsiteDataSelection StandardWebsiteDataSelection::all{std::int64_t{3}};

} // namespace sorvane
