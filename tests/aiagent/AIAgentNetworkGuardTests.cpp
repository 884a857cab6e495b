// The agent's local-network guard: host texts, addresses in every form and
// names resolved through a fake resolver (no name is ever really resolved).
#include <gtest/gtest.h>

#include "ai/agent/TalvoAgentNetworkGuard.h"
#include "aiagent/FakeResolver.h"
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
      {"[2001:db8::1]", true},
      {"[2606:4700::1111]", false},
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
  for (const auto& each : cases)
    EXPECT_EQ(talvoagent::isLocalNetworkHost(std::string(each.host)), each.local) << each.host;
  EXPECT_FALSE(talvoagent::isLocalNetworkHost(std::nullopt));
}

// Every special-purpose block, IPv4 and IPv6, is local: its first and last
// address, and a neighbour just outside it that is public.
TEST(AIAgentNetworkGuard, SpecialPurposeBlocksAreLocalAtBothEnds) {
  const struct {
    const char* first;
    const char* last;
    const char* outside; // null: the neighbour is itself special
  } blocks[] = {
      {"0.0.0.0", "0.255.255.255", "1.0.0.0"},
      {"10.0.0.0", "10.255.255.255", "11.0.0.0"},
      {"100.64.0.0", "100.127.255.255", "100.63.255.255"},
      {"100.64.0.0", "100.127.255.255", "100.128.0.0"},
      {"127.0.0.0", "127.255.255.255", "128.0.0.0"},
      {"169.254.0.0", "169.254.255.255", "169.255.0.0"},
      {"172.16.0.0", "172.31.255.255", "172.32.0.0"},
      {"192.0.0.0", "192.0.0.255", "192.0.1.0"},
      {"192.0.2.0", "192.0.2.255", "192.0.3.0"},
      {"192.31.196.0", "192.31.196.255", "192.31.197.0"},
      {"192.52.193.0", "192.52.193.255", "192.52.194.0"},
      {"192.88.99.0", "192.88.99.255", "192.88.100.0"},
      {"192.168.0.0", "192.168.255.255", "192.169.0.0"},
      {"192.175.48.0", "192.175.48.255", "192.175.49.0"},
      {"198.18.0.0", "198.19.255.255", "198.20.0.0"},
      {"198.18.0.0", "198.19.255.255", "198.17.255.255"},
      {"198.51.100.0", "198.51.100.255", "198.51.101.0"},
      {"203.0.113.0", "203.0.113.255", "203.0.114.0"},
      {"224.0.0.0", "239.255.255.255", "223.255.255.255"},
      {"240.0.0.0", "255.255.255.254", nullptr},
      {"255.255.255.255", "255.255.255.255", nullptr},
      {"::", "::", "2000::"},
      {"::1", "::1", nullptr},
      {"::ffff:0.0.0.0", "::ffff:0.255.255.255", "::ffff:1.0.0.0"},
      {"::ffff:100.64.0.0", "::ffff:100.127.255.255", "::ffff:100.128.0.0"},
      {"64:ff9b::", "64:ff9b::0.255.255.255", "64:ff9b::1.0.0.0"},
      {"64:ff9b::c612:0", "64:ff9b::c613:ffff", "64:ff9b::c614:0"},
      {"64:ff9b:1::", "64:ff9b:1:ffff:ffff:ffff:ffff:ffff", nullptr},
      {"100::", "100::ffff:ffff:ffff:ffff", nullptr},
      {"2001::", "2001:1ff:ffff:ffff:ffff:ffff:ffff:ffff", "2001:200::"},
      {"2001:db8::", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", "2001:db9::"},
      {"2002::", "2002:a00:1::", "2002:808:808::"},
      {"2002:c0a8::", "2002:c0a8:ffff:ffff:ffff:ffff:ffff:ffff", "2002:c0a9::"},
      {"3fff::", "3fff:fff:ffff:ffff:ffff:ffff:ffff:ffff", "3ffe:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"5f00::", "5f00:ffff:ffff:ffff:ffff:ffff:ffff:ffff", nullptr},
      {"fc00::", "fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", nullptr},
      {"fe80::", "febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", nullptr},
      {"ff00::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", nullptr},
      // IPv4-compatible addresses, whatever they embed.
      {"::10.0.0.1", "::8.8.8.8", "2001:4860:4860::8888"},
  };
  for (const auto& block : blocks) {
    EXPECT_EQ(talvoagent::isLocalAddress(block.first), true) << block.first;
    EXPECT_EQ(talvoagent::isLocalAddress(block.last), true) << block.last;
    if (block.outside) {
      EXPECT_EQ(talvoagent::isLocalAddress(block.outside), false) << block.outside;
    }
  }
  // The web's other spellings of the same addresses are judged alike.
  for (const char* host : {"100.64.1", "1681915905", "0x64400001", "[::ffff:6440:1]", "[64:ff9b::6440:1]"})
    EXPECT_EQ(talvoagent::isLocalAddress(host), true) << host;
  for (const char* host : {"[::ffff:808:808]", "[64:ff9b::808:808]", "[2002:808:808::1]"})
    EXPECT_EQ(talvoagent::isLocalAddress(host), false) << host;
}

TEST(AIAgentNetworkGuard, NamesAreResolvedAndLocalAnswersRefused) {
  aiagenttest::FakeResolver resolver({{"inside.example", {"93.184.216.34", "10.1.1.1"}},
                                      {"outside.example", {"93.184.216.34"}},
                                      {"v6.example", {"fd00::5"}}});
  const struct {
    const char* host;
    std::optional<bool> local;
  } cases[] = {
      {"inside.example", true}, {"outside.example", false}, {"v6.example", true}, {"unknown.example", std::nullopt}};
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
