// Filter lines to content rules. Only what the engine's rule format expresses
// exactly is translated; every other line is skipped, so a rule never blocks
// more (or in more places) than its filter asked for.
#include <glib.h>

#include <array>
#include <unordered_set>

#include "contentblocking/AdBlockDomainPatternSet.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/FilterText.h"
#include "foundation/AsciiText.h"
#include "runtime/GLibOwnership.h"

namespace {

using adblocktext::trim;

constexpr std::array<std::string_view, 11> unsupportedCosmeticMarkers = {
    "#@#", "#?#", "#@?#", "#$#", "#@$#", "#$?#", "#@$?#", "#%#", "#@%#", "#^#", "#@^#"};

bool isEscaped(char c) {
  switch (c) {
  case '*': case '?': case '+': case '[': case '(': case ')': case '{':
  case '}': case '^': case '$': case '|': case '\\': case '.': case '/':
    return true;
  default:
    return false;
  }
}

// The engine takes only ASCII in url-filters: other bytes go in as the
// percent-encoded UTF-8 that appears in real URLs.
void appendLiteral(std::string& out, char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 0xF]);
    return;
  }
  if (isEscaped(c)) out.push_back('\\');
  out.push_back(c);
}

std::optional<std::string> asciiHost(std::string_view host) {
  if (adblocktext::isAscii(host)) return std::string(host);
  const std::string owned(host);
  if (!g_utf8_validate(owned.data(), static_cast<gssize>(owned.size()), nullptr)) return std::nullopt;
  const runtime::GLibText ascii(g_hostname_to_ascii(owned.c_str()));
  if (!ascii) return std::nullopt;
  std::string result = ascii.str();
  if (!adblocktext::isAscii(result)) return std::nullopt;
  return result;
}

void appendUnique(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Included and excluded domains of one line in a form one trigger can carry.
// An exclusion inside an included domain (or the other way round) cannot be
// expressed, so such a line is not translated; other exclusions are redundant
// next to inclusions and dropped.
std::optional<AdBlockLineDomains> settleDomains(std::vector<std::string> included, std::vector<std::string> excluded) {
  if (!included.empty() && !excluded.empty()) {
    const AdBlockDomainPatternSet exclusions(excluded);
    for (const auto& include : included)
      if (exclusions.overlapsAny(include)) return std::nullopt;
  }
  if (!included.empty()) return AdBlockLineDomains{std::move(included), {}};
  return AdBlockLineDomains{{}, std::move(excluded)};
}

// "a.com|~b.com" (option) or "a.com,~b.com" (element hiding).
std::optional<AdBlockLineDomains> parseDomainList(std::string_view text, char separator) {
  std::vector<std::string> included;
  std::vector<std::string> excluded;
  std::unordered_set<std::string> seenIncluded;
  std::unordered_set<std::string> seenExcluded;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    const bool exclude = piece.front() == '~';
    if (exclude) piece = trim(piece.substr(1));
    if (piece.empty()) continue;
    auto pattern = AdBlockRuleCompiler::domainPattern(piece);
    if (!pattern) return std::nullopt;
    if ((exclude ? seenExcluded : seenIncluded).insert(*pattern).second)
      (exclude ? excluded : included).push_back(std::move(*pattern));
  }
  return settleDomains(std::move(included), std::move(excluded));
}

struct FilterOptions {
  std::vector<std::string> resourceTypes;
  std::vector<std::string> loadTypes;
  std::vector<std::string> loadContexts;
  AdBlockLineDomains domains;
  bool any = false;
};

// Only options the rule format states exactly; any other option skips the line,
// since dropping it would widen the filter ("$third-party" would become a block
// of the whole site everywhere).
std::optional<FilterOptions> parseOptions(std::string_view text) {
  FilterOptions options;
  bool subdocument = false;
  bool otherType = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = trim(text.substr(start, end - start));
    start = end + 1;
    if (raw.empty()) continue;
    options.any = true;
    const std::string option = foundation::asciiLowercased(raw);
    if (option == "third-party" || option == "~third-party") {
      const std::string loadType = option == "third-party" ? "third-party" : "first-party";
      if (!options.loadTypes.empty() && options.loadTypes.front() != loadType) return std::nullopt;
      options.loadTypes = {loadType};
      continue;
    }
    if (option.starts_with("domain=")) {
      if (!options.domains.empty()) return std::nullopt;
      auto domains = parseDomainList(std::string_view(raw).substr(7), '|');
      if (!domains || domains->empty()) return std::nullopt;
      options.domains = std::move(*domains);
      continue;
    }
    static const std::array<std::pair<std::string_view, std::string_view>, 6> types = {{
        {"script", "script"},
        {"image", "image"},
        {"stylesheet", "style-sheet"},
        {"font", "font"},
        {"media", "media"},
        {"xmlhttprequest", "fetch"},
    }};
    if (option == "subdocument") {
      subdocument = true;
      continue;
    }
    const auto type = std::find_if(types.begin(), types.end(), [&](const auto& entry) { return entry.first == option; });
    if (type == types.end()) return std::nullopt;
    otherType = true;
    appendUnique(options.resourceTypes, std::string(type->second));
  }
  if (subdocument) {
    // The load context limits the whole trigger, so it cannot share one with other types.
    if (otherType) return std::nullopt;
    options.resourceTypes = {"document"};
    options.loadContexts = {"child-frame"};
  }
  return options;
}

bool matchesEveryURL(std::string_view pattern) {
  return pattern.find_first_not_of("*|^") == std::string_view::npos;
}

std::optional<AdBlockFilterLine> parseElementHiding(std::string_view line, std::size_t marker) {
  const std::string_view selector = trim(line.substr(marker + 2));
  if (selector.empty()) return std::nullopt;
  auto domains = parseDomainList(line.substr(0, marker), ',');
  if (!domains) return std::nullopt;
  AdBlockFilterLine parsed;
  parsed.kind = AdBlockFilterLine::Kind::elementHiding;
  parsed.selector = std::string(selector);
  parsed.domains = std::move(*domains);
  return parsed;
}

// Where one rule applies, given its own domains and its source's. The engine
// allows one domain condition per trigger; where the two cannot be combined
// exactly, the rule keeps to the narrower side (off where the user switched
// blocking off). Nothing when no domain is left.
// The user's site lists, indexed once for every line of a list.
struct SiteDomains {
  const std::vector<std::string>& active;
  const std::vector<std::string>& inactive;
  AdBlockDomainPatternSet activeSet{active};
  AdBlockDomainPatternSet inactiveSet{inactive};
};

bool placeRule(AdBlockContentRule& rule, const AdBlockLineDomains& own, bool appliesEverywhere, const SiteDomains& sites) {
  const auto& activeDomains = sites.active;
  const auto& inactiveDomains = sites.inactive;
  if (appliesEverywhere) {
    if (own.empty()) {
      rule.unlessDomains = inactiveDomains;
    } else if (!own.included.empty()) {
      for (const auto& domain : own.included)
        if (!sites.inactiveSet.overlapsAny(domain)) rule.ifDomains.push_back(domain);
      if (rule.ifDomains.empty()) return false;
    } else {
      rule.unlessDomains = own.excluded;
      std::unordered_set<std::string_view> present(own.excluded.begin(), own.excluded.end());
      for (const auto& domain : inactiveDomains)
        if (present.insert(domain).second) rule.unlessDomains.push_back(domain);
    }
    return true;
  }
  if (own.empty()) {
    rule.ifDomains = activeDomains;
  } else if (!own.included.empty()) {
    // Intersection of two unions of domain trees: the narrower of each
    // overlapping pair, in the order of own domains, then active domains.
    const auto& active = sites.activeSet;
    std::unordered_set<std::string_view> placed;
    const auto place = [&](const std::string& domain) {
      if (placed.insert(domain).second) rule.ifDomains.push_back(domain);
    };
    for (const auto& mine : own.included) {
      // Active domains covering mine narrow to mine (the first of them counts);
      // those inside mine stay themselves (one equal to mine is mine).
      const auto covering = active.firstCovering(mine);
      bool coveringPlaced = !covering;
      for (const std::size_t inside : active.covered(mine)) {
        if (!coveringPlaced && *covering <= inside) {
          place(mine);
          coveringPlaced = true;
        }
        place(activeDomains[inside]);
      }
      if (!coveringPlaced) place(mine);
    }
  } else {
    const AdBlockDomainPatternSet exclusions(own.excluded);
    for (const auto& domain : activeDomains)
      if (!exclusions.overlapsAny(domain)) rule.ifDomains.push_back(domain);
  }
  return !rule.ifDomains.empty();
}

} // namespace

std::optional<std::string> AdBlockRuleCompiler::domainPattern(std::string_view domain) {
  domain = trim(domain);
  if (domain.starts_with('*')) domain.remove_prefix(1);
  if (domain.empty()) return std::nullopt;
  auto ascii = asciiHost(domain);
  if (!ascii) return std::nullopt;
  std::string pattern = "*" + foundation::asciiLowercased(*ascii);
  for (std::size_t i = 1; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!allowed) return std::nullopt;
  }
  return pattern;
}

std::string AdBlockRuleCompiler::wildcardRegex(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() * 2);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '|' && i == 0) {
      out.push_back('^');
    } else if (c == '|' && i == pattern.size() - 1) {
      out.push_back('$');
    } else if (c == '*') {
      out.append(".*");
    } else if (c == '^') {
      out.append(separatorClass);
    } else {
      appendLiteral(out, c);
    }
  }
  return out;
}

std::optional<std::string> AdBlockRuleCompiler::regex(std::string_view filterPattern) {
  const std::string_view pattern = trim(filterPattern);
  if (pattern.empty()) return std::nullopt;
  if (!pattern.starts_with("||")) return wildcardRegex(pattern);
  const std::string_view rest = pattern.substr(2);
  const std::size_t hostEnd = std::min(rest.find_first_of("^/"), rest.size());
  const std::string_view host = rest.substr(0, hostEnd);
  if (host.empty()) return std::nullopt;
  const auto ascii = asciiHost(host);
  if (!ascii) return std::nullopt;
  std::string out(domainAnchor);
  for (char c : *ascii) appendLiteral(out, c);
  const std::string_view remainder = rest.substr(hostEnd);
  if (remainder.empty()) out.append(endOfHost);
  else out.append(wildcardRegex(remainder));
  return out;
}

std::optional<AdBlockFilterLine> AdBlockRuleCompiler::parseFilterLine(std::string_view rawLine) {
  std::string_view line = trim(rawLine);
  if (line.empty() || line.front() == '!' || line.front() == '[') return std::nullopt;
  for (const auto marker : unsupportedCosmeticMarkers)
    if (line.find(marker) != std::string_view::npos) return std::nullopt;
  if (const auto marker = line.find("##"); marker != std::string_view::npos) return parseElementHiding(line, marker);
  // Addresses hold no white space: a line with some is prose or markup, not a network rule.
  if (line.find_first_of(" \t") != std::string_view::npos) return std::nullopt;

  AdBlockFilterLine parsed;
  if (line.starts_with("@@")) {
    parsed.kind = AdBlockFilterLine::Kind::exception;
    line.remove_prefix(2);
  }
  std::string_view pattern = line;
  FilterOptions options;
  if (const auto dollar = line.find('$'); dollar != std::string_view::npos) {
    pattern = line.substr(0, dollar);
    auto parsedOptions = parseOptions(line.substr(dollar + 1));
    if (!parsedOptions) return std::nullopt;
    options = std::move(*parsedOptions);
  }
  // "|", "*" or "^" alone would block every request; only with a condition is that meant.
  if (!options.any && matchesEveryURL(trim(pattern))) return std::nullopt;
  auto urlFilter = regex(pattern);
  if (!urlFilter) return std::nullopt;
  parsed.urlFilter = std::move(*urlFilter);
  parsed.domains = std::move(options.domains);
  parsed.resourceTypes = std::move(options.resourceTypes);
  parsed.loadTypes = std::move(options.loadTypes);
  parsed.loadContexts = std::move(options.loadContexts);
  return parsed;
}

nlohmann::json AdBlockRuleCompiler::trigger(const std::string& urlFilter, const std::vector<std::string>& ifDomains,
                                            const std::vector<std::string>& unlessDomains) {
  nlohmann::json object = {{"url-filter", urlFilter}};
  if (!ifDomains.empty()) object["if-domain"] = ifDomains;
  if (!unlessDomains.empty()) object["unless-domain"] = unlessDomains;
  return object;
}

void AdBlockRuleCompiler::appendRules(std::string_view filterText, std::vector<AdBlockContentRule>& rules,
                                      bool appliesEverywhere, const std::vector<std::string>& activeDomains,
                                      const std::vector<std::string>& inactiveDomains) {
  if (!appliesEverywhere && activeDomains.empty()) return;
  const SiteDomains sites{activeDomains, inactiveDomains};
  adblocktext::forEachLine(filterText, [&](std::string_view line) {
    if (rules.size() >= ruleLimit) return false;
    auto parsed = parseFilterLine(line);
    if (!parsed) return true;
    AdBlockContentRule rule;
    switch (parsed->kind) {
    case AdBlockFilterLine::Kind::block:
      rule.action = AdBlockRuleAction::block;
      rule.urlFilter = std::move(parsed->urlFilter);
      break;
    case AdBlockFilterLine::Kind::exception:
      rule.action = AdBlockRuleAction::ignorePreviousRules;
      rule.urlFilter = std::move(parsed->urlFilter);
      break;
    case AdBlockFilterLine::Kind::elementHiding:
      rule.action = AdBlockRuleAction::cssDisplayNone;
      rule.urlFilter = std::string(everyURL);
      rule.selector = std::move(parsed->selector);
      break;
    }
    rule.resourceTypes = std::move(parsed->resourceTypes);
    rule.loadTypes = std::move(parsed->loadTypes);
    rule.loadContexts = std::move(parsed->loadContexts);
    if (placeRule(rule, parsed->domains, appliesEverywhere, sites))
      rules.push_back(std::move(rule));
    return true;
  });
}

std::int64_t AdBlockRuleCompiler::ruleCount(std::string_view filterText) {
  std::int64_t count = 0;
  adblocktext::forEachLine(filterText, [&](std::string_view line) {
    if (parseFilterLine(line)) ++count;
    return true;
  });
  return count;
}

bool AdBlockRuleCompiler::hasRule(std::string_view filterText) {
  bool found = false;
  adblocktext::forEachLine(filterText, [&](std::string_view line) {
    found = parseFilterLine(line).has_value();
    return !found;
  });
  return found;
}
