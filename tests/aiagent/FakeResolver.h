#pragma once
// Replaces the default GResolver for one test: names answer with the
// addresses given, every other name is not found. Nothing leaves the machine.
#include <gio/gio.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace aiagenttest {

struct FakeResolverAnswers {
  std::map<std::string, std::vector<std::string>> addresses;
  std::map<std::string, std::deque<std::vector<std::string>>> turns;
  int lookups = 0;
};

class FakeResolver {
public:
  explicit FakeResolver(std::map<std::string, std::vector<std::string>> addresses);
  ~FakeResolver();
  FakeResolver(const FakeResolver&) = delete;
  FakeResolver& operator=(const FakeResolver&) = delete;

  int lookups() const { return answers.lookups; }
  // Each lookup of the name takes the next answer; the last one stays.
  void answerInTurn(const std::string& name, std::deque<std::vector<std::string>> inTurn) {
    answers.turns[name] = std::move(inTurn);
  }

private:
  FakeResolverAnswers answers;
  GResolver* previous = nullptr;
};

} // namespace aiagenttest
