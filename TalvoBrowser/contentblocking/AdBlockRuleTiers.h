#pragma once
// The assembled rule list in the order the engine needs. An
// "ignore-previous-rules" rule lifts only the rules before it, so every
// source's rules are gathered by strength and the groups laid one after the
// other. Element hiding comes first: the engine lifts a page's hiding only
// through a rule on the page's site (or address) with no other condition, and
// such a rule lifts every rule before it. Then blocks, the exceptions to them,
// "$important" blocks (which no plain exception lifts), and last the
// exemptions of whole pages.
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "contentblocking/AdBlockContentRule.h"

struct AdBlockRuleTiers {
  enum Tier : std::size_t {
    genericHiding,           // "##.ad": no site of its own
    genericHidingExemptions, // "$generichide"
    siteHiding,              // "example.com##.ad"
    hidingExemptions,        // "$elemhide"
    blocks,
    exceptions,
    importantBlocks,
    importantExceptions,
    pageExemptions,          // "$document"
    tierCount,
  };

  // "#@#" lines by selector: where that selector is not hidden.
  struct HidingException {
    bool everywhere = false;
    std::vector<std::string> domains;
  };

  std::array<std::vector<AdBlockContentRule>, tierCount> rules;
  std::unordered_map<std::string, HidingException> hidingExceptions;

  std::size_t size() const;
  void add(Tier tier, AdBlockContentRule rule) { rules[tier].push_back(std::move(rule)); }
  void addHidingException(const std::string& selector, const std::vector<std::string>& domains);
  // The whole list, at most limit rules (the latest blocks go first), with the
  // "#@#" exceptions taken out of the hiding rules they name.
  std::vector<AdBlockContentRule> ordered(std::size_t limit) &&;
};
