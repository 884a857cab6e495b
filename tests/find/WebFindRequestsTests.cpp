#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "nembra/WebFindRequests.h"

namespace {

using nembra::WebFindMatchState;
using nembra::WebFindNavigation;
using nembra::WebFindRequests;

constexpr unsigned moreThanAllowed = UINT_MAX; // the engine's "more than the maximum"

// One of the engine's answers, as its signals give them.
struct Answer {
  enum Kind { counted, found, failed } kind;
  unsigned count = 0;
};

void give(WebFindRequests& requests, const Answer& answer) {
  if (answer.kind == Answer::counted) requests.counted(answer.count);
  else if (answer.kind == Answer::found) requests.found(answer.count);
  else requests.failed();
}

struct Recorder {
  std::vector<std::optional<WebFindMatchState>> answers;
  WebFindRequests::Completion next() {
    const auto index = answers.size();
    answers.emplace_back();
    return [this, index](WebFindMatchState state) {
      ASSERT_FALSE(answers[index]) << "answered twice";
      answers[index] = state;
    };
  }
};

// Typing "n", "ne", "needle" faster than the engine answers: each query asks
// for a count and a search. Whatever order the two kinds of answers come in,
// only the last query's own answers set its numbers; the older ones answer
// their own requests with nothing.
TEST(WebFindRequests, AnswersToOlderQueriesNeverSetTheCurrentOne) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
  };
  // Answers per query: n (more than the engine may count while highlighting), ne (40), needle (11).
  const std::vector<Case> cases = {
      {"each count before its search",
       {{Answer::counted, 5000}, {Answer::found, moreThanAllowed}, {Answer::counted, 40}, {Answer::found, 40},
        {Answer::counted, 11}, {Answer::found, 11}}},
      {"all counts first",
       {{Answer::counted, 5000}, {Answer::counted, 40}, {Answer::counted, 11}, {Answer::found, moreThanAllowed},
        {Answer::found, 40}, {Answer::found, 11}}},
      {"all searches first",
       {{Answer::found, moreThanAllowed}, {Answer::found, 40}, {Answer::found, 11}, {Answer::counted, 5000},
        {Answer::counted, 40}, {Answer::counted, 11}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    WebFindRequests requests;
    Recorder recorder;
    for (int query = 0; query < 3; ++query) requests.beginSearch(recorder.next());
    for (const auto& answer : test.answers) give(requests, answer);
    ASSERT_EQ(recorder.answers.size(), 3u);
    EXPECT_EQ(recorder.answers[0], (WebFindMatchState{0, 0}));
    EXPECT_EQ(recorder.answers[1], (WebFindMatchState{0, 0}));
    EXPECT_EQ(recorder.answers[2], (WebFindMatchState{1, 11}));
    EXPECT_FALSE(requests.isWaiting());
  }
}

// More matches than the engine highlights: the count still says how many.
TEST(WebFindRequests, TheCountIsNotCappedByTheHighlightLimit) {
  WebFindRequests requests;
  Recorder recorder;
  requests.beginSearch(recorder.next());
  requests.found(moreThanAllowed);
  EXPECT_FALSE(recorder.answers[0]) << "answered before its count came";
  requests.counted(1800);
  EXPECT_EQ(recorder.answers[0], (WebFindMatchState{1, 1800}));
}

TEST(WebFindRequests, StepsMoveAndWrapBothWays) {
  WebFindRequests requests;
  Recorder recorder;
  requests.beginSearch(recorder.next());
  requests.counted(3);
  requests.found(3);
  const std::vector<std::pair<WebFindNavigation, int>> steps = {
      {WebFindNavigation::next, 2},     {WebFindNavigation::next, 3},     {WebFindNavigation::next, 1},
      {WebFindNavigation::previous, 3}, {WebFindNavigation::previous, 2}, {WebFindNavigation::previous, 1}};
  for (const auto& [navigation, expected] : steps) {
    ASSERT_TRUE(requests.canStep());
    requests.beginStep(navigation, recorder.next());
    requests.found(1); // a move reports no count of its own
    EXPECT_EQ(recorder.answers.back(), (WebFindMatchState{expected, 3}));
  }
}

TEST(WebFindRequests, NothingFoundEndsAtZeroAndCannotStep) {
  WebFindRequests requests;
  Recorder recorder;
  requests.beginSearch(recorder.next());
  requests.counted(0);
  requests.failed();
  EXPECT_EQ(recorder.answers[0], (WebFindMatchState{0, 0}));
  EXPECT_FALSE(requests.canStep());

  // The page lost its matches since: a move that finds nothing says so.
  requests.beginSearch(recorder.next());
  requests.counted(2);
  requests.found(2);
  requests.beginStep(WebFindNavigation::next, recorder.next());
  requests.failed();
  EXPECT_EQ(recorder.answers.back(), (WebFindMatchState{0, 0}));
  EXPECT_FALSE(requests.canStep());
}

// Cleared while answers are on their way: those answers still arrive and
// must not be taken for the next search's.
TEST(WebFindRequests, AbandonedRequestsAnswerAtOnceAndTheirLateAnswersLineUp) {
  WebFindRequests requests;
  Recorder recorder;
  requests.beginSearch(recorder.next());
  requests.abandon();
  EXPECT_EQ(recorder.answers[0], (WebFindMatchState{0, 0}));

  requests.beginSearch(recorder.next());
  requests.counted(7); // the abandoned query's answers
  requests.found(7);
  requests.counted(2);
  EXPECT_FALSE(recorder.answers[1]);
  requests.found(2);
  EXPECT_EQ(recorder.answers[1], (WebFindMatchState{1, 2}));
}

// The engine's process ended: nothing sent before will be answered.
TEST(WebFindRequests, ForgottenRequestsAnswerAtOnceAndTheNextSearchStandsAlone) {
  WebFindRequests requests;
  Recorder recorder;
  requests.beginSearch(recorder.next());
  requests.forget();
  EXPECT_EQ(recorder.answers[0], (WebFindMatchState{0, 0}));
  EXPECT_FALSE(requests.isWaiting());

  requests.beginSearch(recorder.next());
  requests.counted(4);
  requests.found(4);
  EXPECT_EQ(recorder.answers[1], (WebFindMatchState{1, 4}));
}

// A completion that starts the next search right away (as the bar's backlog does).
TEST(WebFindRequests, ACompletionMayStartTheNextRequest) {
  WebFindRequests requests;
  std::vector<WebFindMatchState> seen;
  requests.beginSearch([&](WebFindMatchState state) {
    seen.push_back(state);
    requests.beginStep(WebFindNavigation::next, [&](WebFindMatchState moved) { seen.push_back(moved); });
  });
  requests.counted(5);
  requests.found(5);
  requests.found(1);
  EXPECT_EQ(seen, (std::vector<WebFindMatchState>{{1, 5}, {2, 5}}));
}

} // namespace
