#pragma once
// A page's question before it is left (a link followed, its tab closed), as
// the browser asks it in its own words: the person leaves, and the page goes,
// or stays, and the page stays as it is. The first answer counts; a question
// let go by everyone who held it unanswered stays.
#include <functional>
#include <memory>
#include <utility>

namespace nembra {

class LeaveQuestion {
public:
  // answer(leave) runs once: with the person's answer, or false when nobody gave one.
  explicit LeaveQuestion(std::function<void(bool leave)> answer) : state(std::make_shared<State>(std::move(answer))) {}

  void leave() const { state->give(true); }
  void stay() const { state->give(false); }

private:
  struct State {
    explicit State(std::function<void(bool)> answer) : answer(std::move(answer)) {}
    ~State() { give(false); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    void give(bool leave) {
      if (auto taken = std::exchange(answer, nullptr)) taken(leave);
    }
    std::function<void(bool)> answer;
  };
  std::shared_ptr<State> state;
};

} // namespace nembra
