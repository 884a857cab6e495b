#pragma once
// Pairs the find controller's answers with the requests they belong to.
// The engine answers counts and searches each in the order they were sent,
// but its signals do not say for which query, so every request waits in a
// queue for its own answer: an answer to a superseded query completes that
// query's request and never sets the current query's numbers.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "nembra/WebPageValues.h"

namespace nembra {

class WebFindRequests {
public:
  using Completion = std::function<void(WebFindMatchState)>;

  // A new query: the caller asks the engine to count it, then to search it
  // from the top of the page, in that order.
  void beginSearch(Completion completion);
  // Whether a move in the current search goes to the engine; when false the
  // caller completes it at once with state().
  bool canStep() const;
  // A move in the current search: the caller asks the engine for the next or
  // the previous match.
  void beginStep(WebFindNavigation navigation, Completion completion);
  // Ends the current search (cleared): every request still waiting is
  // answered at once with no matches; the engine's answers to them still come
  // and are passed over.
  void abandon();
  // As abandon(), when the engine will not answer what was sent (its process
  // ended, or the page moved to another one).
  void forget();

  // The engine's answers, in the order it gives them.
  void counted(unsigned count);
  void found(unsigned count);
  void failed();

  WebFindMatchState state() const { return {current, total.value_or(0)}; }
  bool isWaiting() const { return !searches.empty() || !counts.empty(); }

private:
  struct Request {
    std::uint64_t generation = 0;
    WebFindNavigation navigation = WebFindNavigation::none;
    Completion completion;
    std::optional<bool> found;
    unsigned foundCount = 0;
  };
  void answerSearch(bool wasFound, unsigned count);
  void answerWaiting(bool dropQueues);
  void settle();

  std::deque<Request> searches;       // search, next and previous, in the order sent
  std::deque<std::uint64_t> counts;   // generations of the counts sent
  std::uint64_t generation = 0;
  std::optional<int> total;           // the current query's count, once the engine gave it
  int current = 0;
};

} // namespace nembra
