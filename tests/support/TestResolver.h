#pragma once
// A name resolver that fails closed: while one lives it is the process's
// default resolver, the names it was given answer 127.0.0.1 and every other
// lookup fails, so a test that uses host names (for rules that refuse numeric
// hosts and "localhost") reaches only the loopback servers and never leaves
// the machine, whatever the code under test asks for.
//
//   testsupport::TestResolver names({"ads.example.com", "brand.example.org"});
//   client.get(server.httpsURL("/abcd/", "ads.example.com"), ...);
#include <string>
#include <vector>

typedef struct _GResolver GResolver;

namespace testsupport {

class TestResolver {
public:
  explicit TestResolver(std::vector<std::string> loopbackNames);
  // Puts the resolver that was the default before back.
  ~TestResolver();
  TestResolver(const TestResolver&) = delete;
  TestResolver& operator=(const TestResolver&) = delete;

  // Every name asked for, answered or not, oldest first.
  std::vector<std::string> lookups() const;

private:
  GResolver* resolver = nullptr;
  GResolver* previous = nullptr;
};

} // namespace testsupport
