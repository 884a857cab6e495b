#pragma once
// One parsed filter line: what it does and where it applies.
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
  enum class Kind { block, exception, elementHiding };

  Kind kind = Kind::block;
  std::string urlFilter;   // block and exception
  std::string selector;    // elementHiding
  AdBlockLineDomains domains;
  std::vector<std::string> resourceTypes;
  std::vector<std::string> loadTypes;
  std::vector<std::string> loadContexts;

  bool operator==(const AdBlockFilterLine&) const = default;
};
