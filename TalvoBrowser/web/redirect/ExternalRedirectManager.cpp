/*
 * Reduces each attempt to a site key, checks it against the rules, counts it and publishes at most
 * one pending request. The prompt's answers compare request IDs, so a late answer cannot touch a
 * newer request. Rule changes end in save, which sorts, stores and signals stateChanged; changes
 * of the pending request go through publish. Since save reorders the rules, an index or reference
 * into them must not be used after it.
 */
#include "web/redirect/ExternalRedirectManager.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "library/BookmarkOrdering.h"

namespace {

bool isBlank(UChar32 c) { return u_isUWhiteSpace(c); }

} // namespace

ExternalRedirectManager::ExternalRedirectManager(ledrum::ExternalRedirectRuleStore store, OpenURL openURL)
    : ruleState({}, false), store(std::move(store)), openURL(std::move(openURL)) {
  // The plain name store means the parameter, which has already been moved from, so the member
  // needs this->.
  ruleState = this->store.load();
}

// Trims white space, lowercases and then strips dots at both ends, so " .Example.COM. " becomes
// "example.com". Rules and private counts are keyed by this form.
std::string ExternalRedirectManager::normalizedDomain(std::string_view domain) {
  auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(domain.data(), static_cast<int32_t>(domain.size())));
  // The end is exclusive, and both ends move by whole code points so that a surrogate pair is not
  // split.
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && isBlank(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start && isBlank(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
  text = icu::UnicodeString(text, start, end - start);
  // Root locale: the same key whatever language the desktop speaks.
  text.toLower(icu::Locale::getRoot());
  std::string lowered;
  text.toUTF8String(lowered);
  const auto first = lowered.find_first_not_of('.');
  // Empty text or nothing but dots gives an empty key. Otherwise "..a.b." has first 2 and last 4,
  // and the three characters "a.b" remain.
  if (first == std::string::npos) return {};
  const auto last = lowered.find_last_not_of('.');
  return lowered.substr(first, last - first + 1);
}

std::string ExternalRedirectManager::sourceDomain(const std::optional<foundation::URL>& source,
                                                  const foundation::URL& target) {
  // Emptiness is judged on the host as written, so a host of dots or blanks
  // gives an empty key rather than falling through to the next rule.
  if (source) {
    if (auto host = source->host(); host && !host->empty()) return normalizedDomain(*host);
  }
  if (auto host = target.host(); host && !host->empty()) return normalizedDomain(*host);
  if (source) {
    if (auto scheme = source->scheme()) return normalizedDomain(*scheme);
  }
  if (auto scheme = target.scheme()) return normalizedDomain(*scheme);
  return std::string(unknownSourceKey);
}

// Normalises its argument, so callers may pass a name as typed. The index holds only until the
// rules are next sorted.
std::optional<std::size_t> ExternalRedirectManager::ruleIndex(std::string_view domain) const {
  const auto key = normalizedDomain(domain);
  for (std::size_t i = 0; i < ruleState.rules.size(); ++i) {
    if (ruleState.rules[i].domain == key) return i;
  }
  return std::nullopt;
}

// Blocked sites come first, and each group is ordered by name. The signal goes out even if the
// write failed, because the state in memory did change.
void ExternalRedirectManager::save() {
  std::stable_sort(ruleState.rules.begin(), ruleState.rules.end(), [](const auto& a, const auto& b) {
    if (a.isBlocked != b.isBlocked) return a.isBlocked;
    return BookmarkOrdering::localizedStandardCompare(a.domain, b.domain) < 0;
  });
  // A failed write keeps the state in memory; the next save offers it again.
  (void)store.save(ruleState);
  stateChanged.emit();
}

void ExternalRedirectManager::publish(std::optional<ExternalRedirectRequest> request) {
  // Clearing an already empty request sends no signal. When there is a change, it is stored before
  // the signal, so handlers read the new value.
  if (pending == request) return;
  pending = std::move(request);
  pendingRequestChanged.emit();
}

void ExternalRedirectManager::setPendingRequest(std::optional<ExternalRedirectRequest> request) {
  publish(std::move(request));
}

void ExternalRedirectManager::handleExternalNavigation(const foundation::URL& target,
                                                       const std::optional<foundation::URL>& source,
                                                       bool isPrivate) {
  // One question at a time: further attempts while the prompt shows are dropped.
  if (pending) return;
  const auto key = sourceDomain(source, target);
  const auto index = ruleIndex(key);
  // Under the global block, a site gets through only if its rule carries an exception. Attempts
  // dropped here or by the site's own block are not counted.
  if (ruleState.blocksAllSites.value_or(false) &&
      !(index && ruleState.rules[*index].allowsWhileGlobalBlocking.value_or(false)))
    return;
  if (index && ruleState.rules[*index].isBlocked) return;

  std::int64_t count = 0;
  if (isPrivate) {
    // A new key starts at 0, so the first private attempt counts as 1. The saved rules stay
    // untouched.
    count = ++privateAttemptCounts[key];
  } else if (index) {
    auto& rule = ruleState.rules[*index];
    // The count is copied now because save sorts the rules, after which this reference may name
    // another site's rule.
    count = ++rule.attemptCount;
    rule.updatedAt = foundation::Date::now();
    save();
  } else {
    ruleState.rules.emplace_back(key, 1, false, false, foundation::Date::now());
    count = 1;
    save();
  }
  publish(ExternalRedirectRequest{foundation::UUID::random(), key, target, count, isPrivate});
}

std::optional<foundation::URL> ExternalRedirectManager::allow(const ExternalRedirectRequest& request) {
  if (!pending || pending->id != request.id) return std::nullopt;
  publish(std::nullopt);
  return request.targetURL;
}

void ExternalRedirectManager::alwaysBlock(const ExternalRedirectRequest& request) {
  // Below three attempts nothing happens and the prompt stays open; at a count of 3 the site is
  // blocked and the prompt closes.
  if (!pending || pending->id != request.id || request.attemptCount < 3) return;
  setBlocked(true, request.sourceDomain);
  publish(std::nullopt);
}

void ExternalRedirectManager::dismiss(const std::optional<ExternalRedirectRequest>& request) {
  // Without a request, whatever is pending is cleared; an outdated one is ignored.
  if (request && (!pending || pending->id != request->id)) return;
  publish(std::nullopt);
}

void ExternalRedirectManager::allowAndOpen(const ExternalRedirectRequest& request,
                                           std::function<void(bool opened)> whenDone) {
  const auto target = allow(request);
  if (!target) return;
  // By now allow has cleared the prompt, so a refused target closes it too and reports false.
  if (!openURL || !mayOpenOutsideBrowser(*target)) {
    if (whenDone) whenDone(false);
    return;
  }
  openURL(target->string(), [whenDone = std::move(whenDone)](bool accepted) {
    if (whenDone) whenDone(accepted);
  });
}

void ExternalRedirectManager::endPrivateSession() {
  privateAttemptCounts.clear();
  if (pending && pending->isPrivate) publish(std::nullopt);
}

bool ExternalRedirectManager::blocksAllSites() const { return ruleState.blocksAllSites.value_or(false); }

bool ExternalRedirectManager::isBlocked(std::string_view domain) const {
  const auto index = ruleIndex(domain);
  // With the global block on, a site without a rule counts as blocked; with it off, as not
  // blocked.
  if (blocksAllSites()) return !(index && ruleState.rules[*index].allowsWhileGlobalBlocking.value_or(false));
  return index && ruleState.rules[*index].isBlocked;
}

void ExternalRedirectManager::setBlocked(bool blocked, std::string_view domain) {
  const auto key = normalizedDomain(domain);
  if (key.empty()) return;
  if (const auto index = ruleIndex(key)) {
    auto& rule = ruleState.rules[*index];
    rule.isBlocked = blocked;
    // Unblocking under the global block has to leave an exception, or the site would stay blocked.
    // Blocking removes the exception, so the two flags are not both set here.
    rule.allowsWhileGlobalBlocking = blocked ? false : blocksAllSites();
    rule.updatedAt = foundation::Date::now();
  } else if (blocked) {
    ruleState.rules.emplace_back(key, 0, true, false, foundation::Date::now());
  } else if (blocksAllSites()) {
    // An exception to the block on every site.
    ruleState.rules.emplace_back(key, 0, false, true, foundation::Date::now());
  }
  save();
}

// Both directions drop the exceptions. Switching off also lifts each site's own block, while the
// rules and their attempt counts remain.
void ExternalRedirectManager::setBlocksAllSites(bool on) {
  ruleState.blocksAllSites = on;
  for (auto& rule : ruleState.rules) {
    rule.allowsWhileGlobalBlocking = false;
    if (!on) rule.isBlocked = false;
  }
  save();
}

bool ExternalRedirectManager::mayOpenOutsideBrowser(const foundation::URL& url) {
  static constexpr std::array<std::string_view, 7> insideSchemes = {"http", "https",      "file", "data",
                                                                    "javascript", "about", "blob"};
  // The list is lowercase, so the scheme must be as well: "HTTPS" is found and stays inside,
  // "mailto" is not found and may leave.
  const auto scheme = url.lowercasedScheme();
  if (!scheme || scheme->empty()) return false;
  return std::find(insideSchemes.begin(), insideSchemes.end(), *scheme) == insideSchemes.end();
}
