#include "nembra/WebFindRequests.h"

#include <climits>
#include <utility>
#include <vector>

namespace nembra {

namespace {

// The engine's count when there were more matches than it was allowed to count.
constexpr unsigned moreThanCounted = UINT_MAX;

} // namespace

void WebFindRequests::beginSearch(Completion completion) {
  ++generation;
  total.reset();
  current = 0;
  counts.push_back(generation);
  searches.push_back(Request{generation, WebFindNavigation::none, std::move(completion), std::nullopt, 0});
}

bool WebFindRequests::canStep() const { return generation > 0 && (!total || *total > 0); }

void WebFindRequests::beginStep(WebFindNavigation navigation, Completion completion) {
  searches.push_back(Request{generation, navigation, std::move(completion), std::nullopt, 0});
}

void WebFindRequests::abandon() { answerWaiting(false); }

void WebFindRequests::forget() { answerWaiting(true); }

void WebFindRequests::answerWaiting(bool dropQueues) {
  ++generation;
  total = 0;
  current = 0;
  // Unless the engine will not answer, the entries stay so that the answers
  // still on their way line up with them.
  std::vector<Completion> waiting;
  for (auto& request : searches) {
    if (request.completion) waiting.push_back(std::exchange(request.completion, nullptr));
  }
  if (dropQueues) {
    searches.clear();
    counts.clear();
  }
  // Last, since a completion may start the next search.
  for (auto& completion : waiting) completion(WebFindMatchState{0, 0});
}

void WebFindRequests::counted(unsigned count) {
  if (counts.empty()) return;
  const auto forGeneration = counts.front();
  counts.pop_front();
  if (forGeneration == generation && count != moreThanCounted) total = static_cast<int>(count);
  settle();
}

void WebFindRequests::found(unsigned count) { answerSearch(true, count); }

void WebFindRequests::failed() { answerSearch(false, 0); }

void WebFindRequests::answerSearch(bool wasFound, unsigned count) {
  for (auto& request : searches) {
    if (request.found) continue;
    request.found = wasFound;
    request.foundCount = count;
    break;
  }
  settle();
}

void WebFindRequests::settle() {
  while (!searches.empty() && searches.front().found) {
    auto& request = searches.front();
    if (request.generation == generation) {
      if (*request.found && !total) {
        // The engine's count is still on its way; the found-text count is
        // capped, so it is only a fallback when no count will come.
        const bool countPending = !counts.empty() && counts.back() == generation;
        if (countPending) return;
        total = request.foundCount != moreThanCounted && request.foundCount > 0 ? static_cast<int>(request.foundCount) : 1;
      }
      if (!*request.found) {
        total = 0;
        current = 0;
      } else {
        if (*total < 1) total = 1; // found, though the count said none: the page changed in between
        const int count = *total;
        if (request.navigation == WebFindNavigation::none) current = 1;
        else if (request.navigation == WebFindNavigation::next) current = current % count + 1;
        else current = (current + count - 2) % count + 1;
      }
    }
    auto done = std::move(request);
    searches.pop_front();
    const WebFindMatchState answer = done.generation == generation ? state() : WebFindMatchState{0, 0};
    if (done.completion) done.completion(answer);
  }
}

} // namespace nembra
