// The agent's local-network guard: host texts, addresses in every form and
// names resolved through a fake resolver (no name is ever really resolved).
#include <gtest/gtest.h>

#include "aiagent/FakeResolver.h"
#include "ai/agent/TalvoAgentNetworkGuard.h"
#include "support/MainLoopWait.h"

namespace {

TEST(AIAgentNetworkGuard, HostsJudgedByTextAndAsAddresses) {
  const struct {
    const char* host;
    bool local;
  } cases[] = {
      {"localhost", true},
      {"printer.local", true},
      {"::1", true},
      {"[::1]", true},
      {"fdab::1", true},
      {"fde.example", false},
      {"fe80::1", true},
      {"192.168.1.1", true},
      {"10.0.0.5", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.15.0.1", false},
      {"172.32.0.1", false},
      {"169.254.1.1", true},
      {"169.253.1.1", false},
      {"0.0.0.0", true},
      {"127.1", true},
      {"2130706433", true},
      {"0x7f000001", true},
      {"0177.0.0.1", true},
      {"[::ffff:7f00:1]", true},
      {"::ffff:10.1.2.3", true},
      {"[::]", true},
      {"8.8.8.8", false},
      {"example.com", false},
      {"134744072", false},
      {"[2001:db8::1]", false},
      {"", false},
      // Names are no addresses, whatever letters they start with.
      {"fda.gov", false},
      {"fc.example", false},
      {"fe80.example", false},
      {"[fc00::1]", true},
      {"[fe80::1]", true},
      {"0x7f.1", true},
      {"0300.0250.1.1", true},
      {"my.localhost", true},
      {"localhost.", true},
  };
  for (const auto& each : cases) EXPECT_EQ(talvoagent::isLocalNetworkHost(std::string(each.host)), each.local) << each.host;
  EXPECT_FALSE(talvoagent::isLocalNetworkHost(std::nullopt));
}

TEST(AIAgentNetworkGuard, NamesAreResolvedAndLocalAnswersRefused) {
  aiagenttest::FakeResolver resolver({{"inside.example", {"93.184.216.34", "10.1.1.1"}},
                                      {"outside.example", {"93.184.216.34"}},
                                      {"v6.example", {"fd00::5"}}});
  const struct {
    const char* host;
    std::optional<bool> local;
  } cases[] = {{"inside.example", true}, {"outside.example", false}, {"v6.example", true}, {"unknown.example", std::nullopt}};
  for (const auto& each : cases) {
    bool done = false;
    std::optional<bool> answer;
    talvoagent::resolvesToLocalNetwork(each.host, nullptr, [&](std::optional<bool> local) {
      answer = local;
      done = true;
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; })) << each.host;
    EXPECT_EQ(answer, each.local) << each.host;
  }
  EXPECT_EQ(resolver.lookups(), 4);
}

TEST(AIAgentNetworkGuard, AGuardJudgesFromItsStartAndResolvesNames) {
  aiagenttest::FakeResolver resolver({{"inside.example", {"10.1.1.1"}}, {"outside.example", {"93.184.216.34"}}});
  using Verdict = talvoagent::NetworkGuard::Verdict;
  auto url = [](const char* text) { return *foundation::URL::parse(text); };
  auto judged = [&](const talvoagent::NetworkGuard& guard, const char* target) {
    std::optional<Verdict> verdict;
    guard.judge(url(target), nullptr, [&](Verdict value) { verdict = value; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return verdict.has_value(); })) << target;
    return verdict.value_or(Verdict::unknown);
  };
  const talvoagent::NetworkGuard fromPublic(url("https://fda.gov/recalls"));
  EXPECT_FALSE(fromPublic.startIsLocal());
  EXPECT_EQ(judged(fromPublic, "http://192.168.0.1/"), Verdict::local);
  EXPECT_EQ(judged(fromPublic, "http://[::ffff:192.168.0.1]/"), Verdict::local);
  EXPECT_EQ(judged(fromPublic, "https://inside.example/"), Verdict::local);
  EXPECT_EQ(judged(fromPublic, "https://outside.example/"), Verdict::allowed);
  EXPECT_EQ(judged(fromPublic, "https://unknown.example/"), Verdict::unknown);
  EXPECT_FALSE(fromPublic.immediateVerdict(url("https://outside.example/")).has_value());
  // A local start goes anywhere without asking the resolver.
  const talvoagent::NetworkGuard fromLocal(url("http://10.0.0.2/status"));
  EXPECT_EQ(fromLocal.immediateVerdict(url("https://unknown.example/")), Verdict::allowed);
  // A rule of its own: here only port 9 is local, on any address.
  const talvoagent::NetworkGuard byPort(url("http://127.0.0.1:8/"),
                                        [](GInetAddress*, std::uint16_t port) { return port == 9; });
  EXPECT_FALSE(byPort.startIsLocal());
  EXPECT_EQ(byPort.immediateVerdict(url("http://127.0.0.1:8/x")), Verdict::allowed);
  EXPECT_EQ(byPort.immediateVerdict(url("http://0x7f000001:9/x")), Verdict::local);
}

} // namespace
