/*
 * Drives a FindInPageSession against a fake page that records find requests and answers them when
 * the test says so, late or out of order. ScriptedPage::page() hands the session its two
 * callbacks; the test then picks a stored request by index and feeds a match state to its
 * completion. Outdated answers must change nothing, and presses made while an answer is
 * outstanding must go out one by one.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "web/find/FindInPageSession.h"

namespace {

using nembra::WebFindNavigation;
using nembra::WebFindMatchState;

// A page whose answers the test hands out, in any order.
struct ScriptedPage {
  struct Request {
    std::string query;
    WebFindNavigation navigation;
    FindInPageSession::Completion completion;
  };
  std::vector<Request> requests;
  int clears = 0;

  FindInPageSession::Page page() {
    // Both callbacks capture this, so the ScriptedPage must outlive the sessions made from it and
    // stay at one address.
    return {[this](const std::string& q, WebFindNavigation n, FindInPageSession::Completion c) {
              requests.push_back({q, n, std::move(c)});
            },
            [this] { ++clears; }};
  }
  // Answered requests stay in the vector, so an index keeps meaning the same request. at() throws
  // if that request was never sent.
  void answer(std::size_t index, WebFindMatchState state) { requests.at(index).completion(state); }
};

TEST(FindInPageSession, EmptyQuerySendsNothingAndClears) {
  ScriptedPage page;
  FindInPageSession search(page.page());
  search.navigate(false);
  EXPECT_TRUE(page.requests.empty());
  EXPECT_FALSE(search.canNavigate());

  search.setQuery("a");
  search.setQuery("");
  EXPECT_EQ(page.requests.size(), 1u);
  EXPECT_EQ(page.clears, 1);
  EXPECT_FALSE(search.isRequestPending());
  page.answer(0, {1, 4}); // late answer for "a"
  EXPECT_EQ(search.totalMatches(), 0);
}

TEST(FindInPageSession, OnlyTheAnswerForTheLatestQueryCounts) {
  for (bool newestFirst : {false, true}) {
    ScriptedPage page;
    FindInPageSession search(page.page());
    search.setQuery("a");
    search.setQuery("ab");
    ASSERT_EQ(page.requests.size(), 2u);
    EXPECT_EQ(page.requests[1].query, "ab");
    if (newestFirst) {
      page.answer(1, {1, 2});
      page.answer(0, {1, 9});
    } else {
      page.answer(0, {1, 9});
      EXPECT_TRUE(search.isRequestPending());
      page.answer(1, {1, 2});
    }
    EXPECT_EQ(search.currentMatch(), 1);
    EXPECT_EQ(search.totalMatches(), 2) << "newest first: " << newestFirst;
  }
}

TEST(FindInPageSession, PressesWhileAnswerOutstandingPlayOutOneAtATime) {
  struct Case {
    std::vector<bool> backward;
    int totalFound;
    std::vector<WebFindNavigation> expected;
  };
  // Presses add up while the search is unanswered: next, next, previous leaves one next to send.
  // With no matches found, the waiting presses are dropped.
  const Case cases[]{
      {{false, false, false}, 5, {WebFindNavigation::next, WebFindNavigation::next, WebFindNavigation::next}},
      {{false, false, true}, 5, {WebFindNavigation::next}},
      {{true, true}, 5, {WebFindNavigation::previous, WebFindNavigation::previous}},
      {{false, false}, 0, {}},
  };
  for (const auto& test : cases) {
    ScriptedPage page;
    FindInPageSession search(page.page());
    search.setQuery("word");
    for (bool backward : test.backward) search.navigate(backward);
    EXPECT_TRUE(search.canNavigate());
    ASSERT_EQ(page.requests.size(), 1u);
    page.answer(0, {test.totalFound ? 1 : 0, test.totalFound});

    std::vector<WebFindNavigation> sent;
    // The size is read again on each pass because an answer can make the session send its next
    // move. Request 0 is the search itself.
    for (std::size_t i = 1; i < page.requests.size(); ++i) {
      sent.push_back(page.requests[i].navigation);
      EXPECT_EQ(page.requests.size(), i + 1) << "one move request at a time";
      // The session shows the position the page reports and does not compute its own: the previous
      // moves are answered with 2 and 3 too.
      page.answer(i, {int(i) + 1, test.totalFound});
      EXPECT_EQ(search.currentMatch(), int(i) + 1);
    }
    EXPECT_EQ(sent, test.expected);
    EXPECT_FALSE(search.isRequestPending());
  }
}

TEST(FindInPageSession, ResetDropsOutstandingAnswersAndEmptiesTheQuery) {
  ScriptedPage page;
  FindInPageSession search(page.page());
  search.setQuery("word");
  page.answer(0, {1, 3});
  search.navigate(false);
  search.reset();
  EXPECT_EQ(search.query(), "");
  EXPECT_EQ(page.clears, 1);
  page.answer(1, {2, 3});
  EXPECT_EQ(search.currentMatch(), 0);
  EXPECT_EQ(search.totalMatches(), 0);
  EXPECT_FALSE(search.canNavigate());

  // An answer arriving after the session is gone does nothing.
  auto owned = std::make_unique<FindInPageSession>(page.page());
  owned->setQuery("x");
  // This destroys the session through the unique_ptr; it is not the session's own reset(). The
  // page still holds the completion for "x", which is request 2 after "word" and the move.
  owned.reset();
  page.answer(2, {1, 1});
}

} // namespace
