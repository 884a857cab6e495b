/*
 * Sends searches to the page and accepts only the answers that still fit the current query.
 * setQuery() starts a search; navigate() steps at once or, while an answer is due, adds to
 * pendingDelta. Answers to both arrive in apply(), which stores the counts and releases one queued
 * step, whose own answer releases the next.
 */
#include "web/find/FindInPageSession.h"

#include <memory>

FindInPageSession::FindInPageSession(Page page) : page(std::move(page)) {}

FindInPageSession::~FindInPageSession() = default;

void FindInPageSession::changed() {
  if (onChange) onChange();
}

bool FindInPageSession::canNavigate() const { return !query_.empty() && (pending || totalMatches_ > 0); }

void FindInPageSession::setQuery(const std::string& query) {
  if (query == query_) return;
  query_ = query;
  runSearch();
}

void FindInPageSession::runSearch() {
  ++generation;
  pendingDelta = 0;
  currentMatch_ = 0;
  totalMatches_ = 0;
  if (query_.empty()) {
    pending = false;
    if (page.clear) page.clear();
    changed();
    return;
  }
  // Set and announced before the request goes out, so that a page answering at once leaves its
  // result as the final state.
  pending = true;
  const auto id = generation;
  const auto sent = query_;
  changed();
  if (page.find) {
    page.find(sent, nembra::WebFindNavigation::none,
              lifetime.guard([this, id, sent](nembra::WebFindMatchState state) { apply(state, id, sent); }));
  }
}

void FindInPageSession::navigate(bool backward) {
  if (query_.empty()) return;
  const int delta = backward ? -1 : 1;
  if (pending) {
    // Opposite presses cancel out: two next and one previous leave 1.
    pendingDelta += delta;
    return;
  }
  if (totalMatches_ < 1) return;
  step(delta);
}

void FindInPageSession::step(int delta) {
  pending = true;
  // A step keeps the generation, so only a new query or a reset makes its answer stale.
  const auto id = generation;
  const auto sent = query_;
  changed();
  if (page.find) {
    page.find(sent, delta < 0 ? nembra::WebFindNavigation::previous : nembra::WebFindNavigation::next,
              lifetime.guard([this, id, sent](nembra::WebFindMatchState state) { apply(state, id, sent); }));
  }
}

void FindInPageSession::apply(nembra::WebFindMatchState state, std::int64_t id, const std::string& query) {
  if (id != generation || query != query_) return;
  currentMatch_ = state.currentMatch;
  totalMatches_ = state.totalMatches;
  pending = false;
  changed();
  flushPendingDelta();
}

void FindInPageSession::flushPendingDelta() {
  const int d = pendingDelta;
  if (d == 0) return;
  if (totalMatches_ < 1) {
    pendingDelta = 0;
    return;
  }
  const int s = d < 0 ? -1 : 1;
  // Lowered before the step, because a page that answers at once re-enters here: 3 becomes 2, then
  // one step goes out.
  pendingDelta = d - s;
  step(s);
}

void FindInPageSession::reset() {
  // Answers still on their way no longer match and are dropped by apply().
  ++generation;
  query_.clear();
  currentMatch_ = 0;
  totalMatches_ = 0;
  pending = false;
  pendingDelta = 0;
  if (page.clear) page.clear();
  changed();
}
