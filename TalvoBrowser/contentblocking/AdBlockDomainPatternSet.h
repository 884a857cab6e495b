#pragma once
// Domain patterns ("*a.com": a.com and every name under it) gathered for the
// questions the translator asks of long domain lists: which one covers a
// pattern, which lie under it. Each answer walks the asked pattern's labels
// once, so a line of many thousands of domains is translated in linear time.
// The set looks at the strings it was built from: they must outlive it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AdBlockDomainPatternSet {
public:
  explicit AdBlockDomainPatternSet(const std::vector<std::string>& patterns);

  // Position of the first pattern that covers this one (equal or an ancestor).
  std::optional<std::size_t> firstCovering(std::string_view pattern) const;
  // Positions, in order, of the patterns this one covers (equal or inside it).
  const std::vector<std::size_t>& covered(std::string_view pattern) const;

  bool overlapsAny(std::string_view pattern) const { return firstCovering(pattern) || !covered(pattern).empty(); }

private:
  std::unordered_map<std::string_view, std::size_t> firstAt;                 // domain (no "*") -> first position
  std::unordered_map<std::string_view, std::vector<std::size_t>> underName;  // every label suffix -> positions
};
