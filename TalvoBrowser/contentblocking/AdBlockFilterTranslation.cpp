// Filter lines to content rules. Only what the engine's rule format expresses
// exactly is translated; every other line is skipped, so a rule never blocks
// more (or in more places) than its filter asked for.
#include <glib.h>

#include <array>
#include <expected>
#include <unordered_set>

#include "contentblocking/AdBlockDomainPatternSet.h"
#include "contentblocking/AdBlockRegexFilter.h"
#include "contentblocking/AdBlockRuleCompiler.h"
#include "contentblocking/AdBlockRuleTiers.h"
#include "contentblocking/FilterText.h"
#include "foundation/AsciiText.h"
#include "runtime/GLibOwnership.h"

namespace {

using adblocktext::trim;

constexpr std::array<std::string_view, 10> unsupportedCosmeticMarkers = {"#?#",   "#@?#", "#$#",  "#@$#", "#$?#",
                                                                         "#@$?#", "#%#",  "#@%#", "#^#",  "#@^#"};

bool isEscaped(char c) {
  switch (c) {
  case '*':
  case '?':
  case '+':
  case '[':
  case '(':
  case ')':
  case '{':
  case '}':
  case '^':
  case '$':
  case '|':
  case '\\':
  case '.':
  case '/': return true;
  default: return false;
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
  AdBlockFilterLine::Exempts exempts = AdBlockFilterLine::Exempts::requests;
  bool important = false;
  bool caseSensitive = false;
  bool alsoChildFrames = false;
  bool blocksPages = false; // "$document" on a block: the page itself
  bool any = false;
  bool narrows = false; // a type or a site of its own
};

using OptionsResult = std::expected<FilterOptions, AdBlockSkipReason>;

// Resource types by every name the syntax gives them; frames are apart, since
// their load context limits a whole trigger.
constexpr std::string_view childFrames = "subdocument";
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> typeNames = {{
    {"script", "script"},
    {"image", "image"},
    {"img", "image"},
    {"stylesheet", "style-sheet"},
    {"css", "style-sheet"},
    {"font", "font"},
    {"media", "media"},
    {"xmlhttprequest", "fetch"},
    {"xhr", "fetch"},
    {"websocket", "websocket"},
    {"ping", "ping"},
    {"beacon", "ping"},
    {"other", "other"},
    {"subdocument", childFrames},
    {"frame", childFrames},
    {"object", ""}, // no engine type: the line is skipped
    {"object-subrequest", ""},
}};
// What a line with only negated types starts from.
constexpr std::array<std::string_view, 9> everyType = {"script", "image",     "style-sheet", "font", "media",
                                                       "fetch",  "websocket", "ping",        "other"};

std::optional<std::string_view> engineType(std::string_view name) {
  for (const auto& [option, type] : typeNames)
    if (option == name) return type;
  return std::nullopt;
}

// Options the rule format states exactly; any other option skips the line,
// since dropping it would widen the filter ("$third-party" would become a
// block of the whole site everywhere).
OptionsResult parseOptions(std::string_view text, bool exception) {
  using enum AdBlockSkipReason;
  FilterOptions options;
  std::vector<std::string_view> types;
  std::vector<std::string_view> negatedTypes;
  bool frames = false;
  bool noFrames = false;
  bool document = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = trim(text.substr(start, end - start));
    start = end + 1;
    if (raw.empty()) continue;
    options.any = true;
    const std::string option = foundation::asciiLowercased(raw);
    const bool negated = option.starts_with('~');
    const std::string_view name = std::string_view(option).substr(negated ? 1 : 0);
    if (name == "third-party" || name == "3p" || name == "first-party" || name == "1p") {
      const bool third = (name == "third-party" || name == "3p") != negated;
      const std::string loadType = third ? "third-party" : "first-party";
      if (!options.loadTypes.empty() && options.loadTypes.front() != loadType)
        return std::unexpected(conflictingConditions);
      options.loadTypes = {loadType};
      continue;
    }
    if (!negated && (name.starts_with("domain=") || name.starts_with("from="))) {
      if (!options.domains.empty()) return std::unexpected(conflictingConditions);
      auto domains = parseDomainList(raw.substr(raw.find('=') + 1), '|');
      if (!domains) return std::unexpected(conflictingConditions);
      if (domains->empty()) return std::unexpected(malformed);
      options.domains = std::move(*domains);
      continue;
    }
    if (name == "match-case") {
      options.caseSensitive = !negated;
      continue;
    }
    if (!negated && name == "important") {
      options.important = true;
      continue;
    }
    if (name == "document" || name == "doc") {
      // Documents are outside the types a rule matches unless named: "~document" changes nothing.
      document = document || !negated;
      continue;
    }
    if (!negated && exception && (name == "elemhide" || name == "ehide")) {
      if (options.exempts != AdBlockFilterLine::Exempts::page) options.exempts = AdBlockFilterLine::Exempts::hiding;
      continue;
    }
    if (!negated && exception && (name == "generichide" || name == "ghide")) {
      if (options.exempts == AdBlockFilterLine::Exempts::requests)
        options.exempts = AdBlockFilterLine::Exempts::genericHiding;
      continue;
    }
    const auto type = engineType(name);
    if (!type || type->empty()) return std::unexpected(unsupportedOption);
    if (*type == childFrames)
      (negated ? noFrames : frames) = true;
    else
      (negated ? negatedTypes : types).push_back(*type);
  }

  if (document) {
    if (!types.empty() || frames) return std::unexpected(conflictingConditions);
    if (exception)
      options.exempts = AdBlockFilterLine::Exempts::page;
    else
      options.blocksPages = true;
  }
  if (options.exempts != AdBlockFilterLine::Exempts::requests) {
    // An exemption covers whole pages: request conditions have no place on it.
    if (!types.empty() || frames || !negatedTypes.empty() || noFrames || !options.loadTypes.empty())
      return std::unexpected(conflictingConditions);
    return options;
  }
  if (options.blocksPages) {
    if (!negatedTypes.empty() || noFrames) return std::unexpected(conflictingConditions);
    options.resourceTypes = {"document"};
    options.loadContexts = {"top-frame"};
    options.narrows = true;
    return options;
  }

  const bool named = !types.empty() || frames;
  if (!named && negatedTypes.empty() && !noFrames) {
    options.narrows = !options.domains.empty();
    return options;
  }
  const auto kept = [&](std::string_view type) {
    return std::find(negatedTypes.begin(), negatedTypes.end(), type) == negatedTypes.end();
  };
  if (named) {
    for (const auto type : types)
      if (kept(type)) appendUnique(options.resourceTypes, std::string(type));
  } else {
    for (const auto type : everyType)
      if (kept(type)) options.resourceTypes.emplace_back(type);
  }
  const bool withFrames = named ? frames && !noFrames : !noFrames;
  if (options.resourceTypes.empty() && !withFrames) return std::unexpected(conflictingConditions);
  if (options.resourceTypes.empty()) {
    options.resourceTypes = {"document"};
    options.loadContexts = {"child-frame"};
  } else {
    options.alsoChildFrames = withFrames;
  }
  options.narrows = true;
  return options;
}

bool matchesEveryURL(std::string_view pattern) { return pattern.find_first_not_of("*|^") == std::string_view::npos; }

using LineResult = std::expected<AdBlockFilterLine, AdBlockSkipReason>;

// Selectors of the extended cosmetic syntaxes, which no style sheet understands.
constexpr std::array<std::string_view, 13> extendedSelectorMarkers = {
    ":has-text(",        ":xpath(",      ":matches-css",   ":-abp-",   ":upward(",   ":remove(",      ":style(",
    ":min-text-length(", ":watch-attr(", ":matches-path(", ":others(", ":contains(", ":matches-attr("};

LineResult parseElementHiding(std::string_view line, std::size_t marker, std::size_t markerLength, bool exception) {
  using enum AdBlockSkipReason;
  const std::string_view selector = trim(line.substr(marker + markerLength));
  if (selector.empty()) return std::unexpected(malformed);
  if (selector.starts_with("+js(") || selector.starts_with('^')) return std::unexpected(unsupportedCosmetic);
  for (const auto extended : extendedSelectorMarkers)
    if (selector.find(extended) != std::string_view::npos) return std::unexpected(unsupportedCosmetic);
  auto domains = parseDomainList(line.substr(0, marker), ',');
  if (!domains) return std::unexpected(conflictingConditions);
  AdBlockFilterLine parsed;
  parsed.kind = exception ? AdBlockFilterLine::Kind::elementHidingException : AdBlockFilterLine::Kind::elementHiding;
  // An exception everywhere but some sites cannot be taken out of a rule's sites.
  if (exception && !domains->excluded.empty()) return std::unexpected(conflictingConditions);
  parsed.selector = std::string(selector);
  parsed.domains = std::move(*domains);
  return parsed;
}

// "||example.com^" and the like name a whole site: the site, or nothing.
std::optional<std::string> wholeSite(std::string_view pattern) {
  if (!pattern.starts_with("||")) return std::nullopt;
  pattern.remove_prefix(2);
  if (pattern.ends_with('^') || pattern.ends_with('/')) pattern.remove_suffix(1);
  if (pattern.find_first_of("/^*|") != std::string_view::npos) return std::nullopt;
  return AdBlockRuleCompiler::domainPattern(pattern);
}

// Splits "pattern$options". A regular expression ("/.../") may hold "$"
// itself: its options start after its closing slash.
std::pair<std::string_view, std::optional<std::string_view>> splitOptions(std::string_view line) {
  if (line.size() > 2 && line.front() == '/') {
    const std::size_t closing = line.rfind('/');
    if (closing > 0 && closing + 1 == line.size()) return {line, std::nullopt};
    if (closing > 0 && line[closing + 1] == '$') return {line.substr(0, closing + 1), line.substr(closing + 2)};
  }
  const auto dollar = line.find('$');
  if (dollar == std::string_view::npos) return {line, std::nullopt};
  return {line.substr(0, dollar), line.substr(dollar + 1)};
}

bool isRegexPattern(std::string_view pattern) {
  return pattern.size() > 2 && pattern.front() == '/' && pattern.back() == '/';
}

// The url-filters of a network pattern: one, or a regular expression's alternatives.
std::expected<std::vector<std::string>, AdBlockSkipReason> patternFilters(std::string_view pattern) {
  if (isRegexPattern(pattern)) {
    auto filters = adblockregex::urlFilters(pattern.substr(1, pattern.size() - 2));
    if (!filters) return std::unexpected(AdBlockSkipReason::unsupportedRegex);
    return std::move(*filters);
  }
  auto filter = AdBlockRuleCompiler::regex(pattern);
  if (!filter) return std::unexpected(AdBlockSkipReason::malformed);
  return std::vector<std::string>{std::move(*filter)};
}

LineResult parseNetworkFilter(std::string_view line) {
  using enum AdBlockSkipReason;
  // Addresses hold no white space: a line with some is prose or markup, not a network rule.
  if (line.find_first_of(" \t") != std::string_view::npos) return std::unexpected(malformed);
  AdBlockFilterLine parsed;
  const bool exception = line.starts_with("@@");
  if (exception) {
    parsed.kind = AdBlockFilterLine::Kind::exception;
    line.remove_prefix(2);
  }
  const auto [rawPattern, optionText] = splitOptions(line);
  const std::string_view pattern = trim(rawPattern);
  if (pattern.size() > AdBlockRuleCompiler::maxPatternLength) return std::unexpected(malformed);
  FilterOptions options;
  if (optionText) {
    auto parsedOptions = parseOptions(*optionText, exception);
    if (!parsedOptions) return std::unexpected(parsedOptions.error());
    options = std::move(*parsedOptions);
  }
  parsed.exempts = options.exempts;
  parsed.important = options.important;
  parsed.caseSensitive = options.caseSensitive;
  parsed.domains = std::move(options.domains);
  parsed.resourceTypes = std::move(options.resourceTypes);
  parsed.loadTypes = std::move(options.loadTypes);
  parsed.loadContexts = std::move(options.loadContexts);
  parsed.alsoChildFrames = options.alsoChildFrames;

  const bool matchesAll = matchesEveryURL(pattern);
  if (parsed.exempts != AdBlockFilterLine::Exempts::requests) {
    // The pattern names the pages: a whole site is a site condition, any other pattern their address.
    parsed.urlFilter = std::string(AdBlockRuleCompiler::everyURL);
    if (matchesAll) {
      if (parsed.domains.included.empty()) return std::unexpected(AdBlockSkipReason::everyAddress);
      return parsed;
    }
    if (!parsed.domains.empty()) return std::unexpected(conflictingConditions);
    if (auto site = wholeSite(pattern)) {
      parsed.domains.included = {std::move(*site)};
      return parsed;
    }
    auto filters = patternFilters(pattern);
    if (!filters) return std::unexpected(filters.error());
    parsed.topURLFilters = std::move(*filters);
    return parsed;
  }
  if (matchesAll) {
    // Every address is meant only with a condition that narrows it: a site,
    // or for a block a type; "$third-party" alone would block half the web.
    const bool narrowed = !parsed.domains.empty() || (!exception && options.narrows);
    if (!narrowed) return std::unexpected(AdBlockSkipReason::everyAddress);
    parsed.urlFilter = std::string(AdBlockRuleCompiler::everyURL);
    return parsed;
  }
  auto filters = patternFilters(pattern);
  if (!filters) return std::unexpected(filters.error());
  parsed.urlFilter = std::move(filters->front());
  parsed.moreURLFilters.assign(std::make_move_iterator(filters->begin() + 1), std::make_move_iterator(filters->end()));
  return parsed;
}

LineResult readLine(std::string_view rawLine) {
  using enum AdBlockSkipReason;
  const std::string_view line = trim(rawLine);
  if (line.empty() || line.front() == '!' || line.front() == '[') return std::unexpected(notAFilter);
  for (const auto marker : unsupportedCosmeticMarkers)
    if (line.find(marker) != std::string_view::npos) return std::unexpected(unsupportedCosmetic);
  if (const auto marker = line.find("#@#"); marker != std::string_view::npos)
    return parseElementHiding(line, marker, 3, true);
  if (const auto marker = line.find("##"); marker != std::string_view::npos)
    return parseElementHiding(line, marker, 2, false);
  return parseNetworkFilter(line);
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

bool placeRule(AdBlockContentRule& rule, const AdBlockLineDomains& own, bool appliesEverywhere,
               const SiteDomains& sites) {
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
  const std::size_t last = pattern.empty() ? 0 : pattern.size() - 1;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '|' && i == 0) {
      out.push_back('^');
    } else if (c == '|' && i == last) {
      out.push_back('$');
    } else if (c == '*') {
      out.append(".*");
    } else if (c == '^' && i == last && i > 0) {
      // A separator at the end of the address also matches its end.
      out.append("(").append(separatorClass).append(".*)?$");
    } else if (c == '^' && i + 1 == last && pattern[last] == '|' && i > 0) {
      out.append(separatorClass).append("?");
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
  // Hosts in addresses are lower case, also for a rule that minds case.
  for (char c : foundation::asciiLowercased(*ascii)) appendLiteral(out, c);
  const std::string_view remainder = rest.substr(hostEnd);
  // After a host, an address always goes on ("/" at least): a separator there needs no end.
  if (remainder.empty())
    out.append(endOfHost);
  else if (remainder == "^")
    out.append(separatorClass);
  else
    out.append(wildcardRegex(remainder));
  return out;
}

std::expected<AdBlockFilterLine, AdBlockSkipReason> AdBlockRuleCompiler::readFilterLine(std::string_view line) {
  return readLine(line);
}

std::optional<AdBlockFilterLine> AdBlockRuleCompiler::parseFilterLine(std::string_view line) {
  auto parsed = readLine(line);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

nlohmann::json AdBlockRuleCompiler::trigger(const std::string& urlFilter, const std::vector<std::string>& ifDomains,
                                            const std::vector<std::string>& unlessDomains) {
  nlohmann::json object = {{"url-filter", urlFilter}};
  if (!ifDomains.empty()) object["if-domain"] = ifDomains;
  if (!unlessDomains.empty()) object["unless-domain"] = unlessDomains;
  return object;
}

namespace {

using Tier = AdBlockRuleTiers::Tier;

Tier tierOf(const AdBlockFilterLine& line) {
  switch (line.kind) {
  case AdBlockFilterLine::Kind::block: return line.important ? Tier::importantBlocks : Tier::blocks;
  case AdBlockFilterLine::Kind::elementHiding:
    return line.domains.included.empty() ? Tier::genericHiding : Tier::siteHiding;
  case AdBlockFilterLine::Kind::exception:
  case AdBlockFilterLine::Kind::elementHidingException: break;
  }
  switch (line.exempts) {
  case AdBlockFilterLine::Exempts::requests: return line.important ? Tier::importantExceptions : Tier::exceptions;
  case AdBlockFilterLine::Exempts::page: return Tier::pageExemptions;
  case AdBlockFilterLine::Exempts::hiding: return Tier::hidingExemptions;
  case AdBlockFilterLine::Exempts::genericHiding: return Tier::genericHidingExemptions;
  }
  return Tier::exceptions;
}

// The rules of one line where its source applies, each handed to add with its tier.
template <typename Add>
void emitRules(AdBlockFilterLine& line, bool appliesEverywhere, const SiteDomains& sites, Add&& add) {
  AdBlockContentRule rule;
  rule.caseSensitive = line.caseSensitive;
  switch (line.kind) {
  case AdBlockFilterLine::Kind::block: rule.action = AdBlockRuleAction::block; break;
  case AdBlockFilterLine::Kind::exception: rule.action = AdBlockRuleAction::ignorePreviousRules; break;
  case AdBlockFilterLine::Kind::elementHiding:
    rule.action = AdBlockRuleAction::cssDisplayNone;
    line.urlFilter = std::string(AdBlockRuleCompiler::everyURL);
    rule.selector = std::move(line.selector);
    break;
  case AdBlockFilterLine::Kind::elementHidingException: return;
  }
  rule.resourceTypes = std::move(line.resourceTypes);
  rule.loadTypes = std::move(line.loadTypes);
  rule.loadContexts = std::move(line.loadContexts);
  if (!line.topURLFilters.empty()) {
    // A page address is the trigger's one condition: no room for the source's sites.
    if (!appliesEverywhere || !sites.inactive.empty()) return;
    rule.ifTopURLs = std::move(line.topURLFilters);
  } else if (!placeRule(rule, line.domains, appliesEverywhere, sites)) {
    return;
  }
  const Tier tier = tierOf(line);
  const auto addFor = [&](AdBlockContentRule one) {
    if (line.alsoChildFrames) {
      AdBlockContentRule frames = one;
      frames.resourceTypes = {"document"};
      frames.loadContexts = {"child-frame"};
      add(std::move(one), tier);
      add(std::move(frames), tier);
    } else {
      add(std::move(one), tier);
    }
  };
  // In the order of the alternatives; the last takes the rule itself.
  std::string* next = &line.urlFilter;
  for (auto& more : line.moreURLFilters) {
    AdBlockContentRule one = rule;
    one.urlFilter = std::move(*next);
    addFor(std::move(one));
    next = &more;
  }
  rule.urlFilter = std::move(*next);
  addFor(std::move(rule));
}

// Every line of a text where its source applies; stops once full says so.
template <typename Add, typename HidingException, typename Full>
void translateText(std::string_view filterText, bool appliesEverywhere, const std::vector<std::string>& activeDomains,
                   const std::vector<std::string>& inactiveDomains, Add&& add, HidingException&& hidingException,
                   Full&& full) {
  if (!appliesEverywhere && activeDomains.empty()) return;
  const SiteDomains sites{activeDomains, inactiveDomains};
  adblocktext::forEachLine(filterText, [&](std::string_view text) {
    if (full()) return false;
    auto parsed = readLine(text);
    if (!parsed) return true;
    if (parsed->kind == AdBlockFilterLine::Kind::elementHidingException)
      hidingException(*parsed);
    else
      emitRules(*parsed, appliesEverywhere, sites, add);
    return true;
  });
}

} // namespace

void AdBlockRuleCompiler::appendRules(std::string_view filterText, std::vector<AdBlockContentRule>& rules,
                                      bool appliesEverywhere, const std::vector<std::string>& activeDomains,
                                      const std::vector<std::string>& inactiveDomains) {
  translateText(
      filterText, appliesEverywhere, activeDomains, inactiveDomains,
      [&](AdBlockContentRule rule, Tier) { rules.push_back(std::move(rule)); }, [](const AdBlockFilterLine&) {},
      [&] { return rules.size() >= ruleLimit; });
  if (rules.size() > ruleLimit) rules.resize(ruleLimit);
}

void AdBlockRuleCompiler::appendRules(std::string_view filterText, AdBlockRuleTiers& tiers, bool appliesEverywhere,
                                      const std::vector<std::string>& activeDomains,
                                      const std::vector<std::string>& inactiveDomains) {
  std::size_t count = tiers.size();
  translateText(
      filterText, appliesEverywhere, activeDomains, inactiveDomains,
      [&](AdBlockContentRule rule, Tier tier) {
        tiers.add(tier, std::move(rule));
        ++count;
      },
      [&](const AdBlockFilterLine& line) { tiers.addHidingException(line.selector, line.domains.included); },
      [&] { return count >= ruleLimit; });
}

std::int64_t AdBlockRuleCompiler::ruleCount(std::string_view filterText) {
  std::int64_t count = 0;
  adblocktext::forEachLine(filterText, [&](std::string_view line) {
    if (readLine(line)) ++count;
    return true;
  });
  return count;
}

std::int64_t AdBlockRuleCompiler::filterLineCount(std::string_view filterText) {
  std::int64_t count = 0;
  adblocktext::forEachLine(filterText, [&](std::string_view line) {
    const auto parsed = readLine(line);
    if (parsed || parsed.error() != AdBlockSkipReason::notAFilter) ++count;
    return true;
  });
  return count;
}

bool AdBlockRuleCompiler::hasRule(std::string_view filterText) {
  bool found = false;
  adblocktext::forEachLine(filterText, [&](std::string_view line) {
    found = readLine(line).has_value();
    return !found;
  });
  return found;
}

AdBlockSkippedLines AdBlockRuleCompiler::skippedLines(std::string_view filterText, std::size_t keep) {
  AdBlockSkippedLines result;
  adblocktext::forEachNumberedLine(filterText, [&](std::string_view line, std::size_t number) {
    const auto parsed = readLine(line);
    if (parsed || parsed.error() == AdBlockSkipReason::notAFilter) return true;
    ++result.count;
    if (result.lines.size() < keep) {
      std::string_view shown = trim(line);
      if (shown.size() > skippedLineLength) {
        // Cut on a character boundary.
        std::size_t cut = skippedLineLength;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut);
      }
      result.lines.push_back({number, std::string(shown), parsed.error()});
    }
    return true;
  });
  return result;
}
