#pragma once
// One parsed filter line: what it does and where it applies.
#include <cstddef>
#include <string>
#include <vector>

// The domains a line names for itself, as engine patterns ("*example.com").
// Never both lists at once: a line that needs both is not translated.
struct AdBlockLineDomains {
  std::vector<std::string> included;
  std::vector<std::string> excluded;

  bool empty() const { return included.empty() && excluded.empty(); }
  bool operator==(const AdBlockLineDomains&) const = default;
};

struct AdBlockFilterLine {
  enum class Kind {
    block,
    exception,
    elementHiding,
    elementHidingException, // "#@#": the selector is not hidden on the line's domains
  };
  // What an exception lifts: the requests it matches, or on the pages it
  // matches every rule ("$document"), the element hiding ("$elemhide") or the
  // hiding that names no site ("$generichide").
  enum class Exempts { requests, page, hiding, genericHiding };

  Kind kind = Kind::block;
  Exempts exempts = Exempts::requests;
  bool important = false;
  bool caseSensitive = false;
  std::string urlFilter;                   // block and exception
  std::vector<std::string> moreURLFilters; // a regular expression's other alternatives, one rule each
  std::vector<std::string> topURLFilters;  // a page exemption that is not a whole site
  std::string selector;                    // elementHiding and its exception
  AdBlockLineDomains domains;
  std::vector<std::string> resourceTypes;
  std::vector<std::string> loadTypes;
  std::vector<std::string> loadContexts;
  bool alsoChildFrames = false; // "subdocument" beside other types: one more rule for frames

  bool operator==(const AdBlockFilterLine&) const = default;
};

// Why a line gives no rule. Blank lines, comments and headers are no filter
// at all and are not reported.
enum class AdBlockSkipReason {
  notAFilter,
  unsupportedOption,   // "$popup", "$csp=...", "$redirect=..."
  unsupportedCosmetic, // "#?#", "#$#", scriptlets
  unsupportedRegex,    // outside the engine's expression subset or its bounds
  everyAddress,        // would apply to every request with nothing to narrow it
  conflictingConditions,
  malformed, // white space in an address, a bad domain, an empty selector
};

struct AdBlockSkippedLine {
  std::size_t lineNumber = 0; // from 1, as an editor counts lines
  std::string text;           // cut to a readable length
  AdBlockSkipReason reason = AdBlockSkipReason::malformed;

  bool operator==(const AdBlockSkippedLine&) const = default;
};
