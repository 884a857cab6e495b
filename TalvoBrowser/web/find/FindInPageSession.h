#pragma once
// The request protocol of find in page, apart from any widget. Every new query
// opens a new generation, so late answers for older queries are dropped;
// presses of previous/next made while an answer is outstanding are counted
// and played out one request at a time once it is in. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "nembra/WebPageValues.h"
#include "runtime/LifetimeToken.h"

class FindInPageSession {
public:
  using Completion = std::function<void(nembra::WebFindMatchState)>;
  struct Page {
    // Finds and highlights query, moves for previous/next, and answers once.
    std::function<void(const std::string& query, nembra::WebFindNavigation, Completion)> find;
    std::function<void()> clear;
  };

  explicit FindInPageSession(Page page);
  ~FindInPageSession();
  FindInPageSession(const FindInPageSession&) = delete;
  FindInPageSession& operator=(const FindInPageSession&) = delete;

  // The query was edited (each edit searches at once).
  void setQuery(const std::string& query);
  // Previous (backward) or next match.
  void navigate(bool backward);
  // Ends the search and empties the query (page navigated, or bar closed).
  void reset();

  const std::string& query() const { return query_; }
  int currentMatch() const { return currentMatch_; }
  int totalMatches() const { return totalMatches_; }
  bool isRequestPending() const { return pending; }
  bool canNavigate() const;
  std::int64_t requestID() const { return generation; }

  // Emitted after the query, the counts or canNavigate changed.
  std::function<void()> onChange;

private:
  void runSearch();
  void step(int delta);
  void apply(nembra::WebFindMatchState state, std::int64_t id, const std::string& query);
  void flushPendingDelta();
  void changed();

  Page page;
  std::string query_;
  int currentMatch_ = 0;
  int totalMatches_ = 0;
  std::int64_t generation = 0;
  bool pending = false;
  int pendingDelta = 0;
  runtime::LifetimeToken lifetime;
};
