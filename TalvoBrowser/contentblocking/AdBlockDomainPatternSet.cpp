/*
 * Indexes domain patterns by name so that both cover questions become hash lookups. With "*a.com"
 * at 0 and "*x.a.com" at 1, "a.com" lists 0 and 1, and "x.a.com" lists 1.
 */
#include "contentblocking/AdBlockDomainPatternSet.h"

namespace {

// "*x.a.com" -> "x.a.com"; the set and covers() both ignore the leading "*".
std::string_view domainOf(std::string_view pattern) {
  if (!pattern.empty()) pattern.remove_prefix(1);
  return pattern;
}

// The domain, then what follows each dot: "x.a.com", "a.com", "com".
template <class Visit>
void forEachSuffix(std::string_view domain, Visit visit) {
  visit(domain);
  for (std::size_t dot = domain.find('.'); dot != std::string_view::npos; dot = domain.find('.', dot + 1))
    visit(domain.substr(dot + 1));
}

// Lets covered() return a reference when there is no match.
const std::vector<std::size_t> nothing;

} // namespace

AdBlockDomainPatternSet::AdBlockDomainPatternSet(const std::vector<std::string>& patterns) {
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const auto domain = domainOf(patterns[i]);
    // A repeated domain keeps its earliest position.
    firstAt.try_emplace(domain, i);
    forEachSuffix(domain, [&](std::string_view suffix) { underName[suffix].push_back(i); });
  }
}

std::optional<std::size_t> AdBlockDomainPatternSet::firstCovering(std::string_view pattern) const {
  std::optional<std::size_t> first;
  forEachSuffix(domainOf(pattern), [&](std::string_view suffix) {
    // Suffixes run from longest to shortest, not by position, so the smallest is kept: "*x.a.com"
    // finds 1, then 0, and answers 0.
    if (const auto it = firstAt.find(suffix); it != firstAt.end() && (!first || it->second < *first)) first = it->second;
  });
  return first;
}

const std::vector<std::size_t>& AdBlockDomainPatternSet::covered(std::string_view pattern) const {
  const auto it = underName.find(domainOf(pattern));
  return it == underName.end() ? nothing : it->second;
}
