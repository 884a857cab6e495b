/*
 * Checks which hosts are tried over plain http first and how a scheme is put on an address or
 * swapped. Hosts are sorted into loopback, private network and single-label names, and belonging
 * to one of them is enough for http; others start with https. The text functions then prefix the
 * chosen scheme or turn an https URL into its http twin.
 */
#include <gtest/gtest.h>

#include "browser-model/HostScope.h"
#include "browser-model/TypedAddressScheme.h"

using namespace ostrel;

TEST(HostScope, TellsLoopbackPrivateAndSingleLabelHostsApart) {
  struct Case {
    const char* host;
    bool loopback, privateNetwork, singleLabel;
  };
  const Case cases[] = {
      {"localhost", true, false, true},
      {"LocalHost.", true, false, true},
      {"app.localhost", true, false, false},
      {"127.0.0.1", true, false, false},
      {"127.8.9.10", true, false, false},
      {"[::1]", true, false, false},
      {"::1", true, false, false},
      {"[::ffff:127.0.0.1]", true, false, false},
      {"10.1.2.3", false, true, false},
      {"172.16.0.1", false, true, false},
      {"172.31.255.255", false, true, false},
      {"172.32.0.1", false, false, false},
      {"192.168.1.1", false, true, false},
      {"169.254.10.1", false, true, false},
      {"100.64.0.1", false, true, false},
      {"[fd12::1]", false, true, false},
      {"[fe80::1]", false, true, false},
      {"8.8.8.8", false, false, false},
      {"[2001:db8::1]", false, false, false},
      {"router", false, false, true},
      {"myhost", false, false, true},
      {"123", false, false, false},
      {"example.com", false, false, false},
      {"localhost.example.com", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(isLoopbackHost(c.host), c.loopback);
    EXPECT_EQ(isPrivateNetworkHost(c.host), c.privateNetwork);
    EXPECT_EQ(isSingleLabelHost(c.host), c.singleLabel);
    EXPECT_EQ(startsOverPlainHTTP(c.host), c.loopback || c.privateNetwork || c.singleLabel);
  }
}

TEST(TypedAddressScheme, PutsTheStartingSchemeInFront) {
  EXPECT_EQ(withTypedScheme("example.com/a"), "https://example.com/a");
  EXPECT_EQ(withTypedScheme("127.0.0.1:8731/x?y#z"), "http://127.0.0.1:8731/x?y#z");
  EXPECT_EQ(withTypedScheme("myhost:3000"), "http://myhost:3000");
  EXPECT_EQ(withTypedScheme("[::1]:8080"), "http://[::1]:8080");
  EXPECT_EQ(withTypedScheme("a b"), "https://a b"); // no URL: left to the caller's check

  EXPECT_TRUE(isNameWithPort("myhost:3000"));
  EXPECT_TRUE(isNameWithPort("localhost:1"));
  // Refused in turn for no port, an empty port, no name, a dot in the name, six digits, a letter
  // in the port, and a name made of digits.
  for (const char* text : {"myhost", "myhost:", ":3000", "my.host:3000", "myhost:123456", "myhost:3o", "12:34"})
    EXPECT_FALSE(isNameWithPort(text)) << text;
}

TEST(TypedAddressScheme, PlainFormKeepsEverythingButTheScheme) {
  const auto plain = plainHTTPForm(*foundation::URL::parse("https://Example.com:8443/a?b=1#c"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->string(), "http://Example.com:8443/a?b=1#c");
  // The scheme is matched without regard to case.
  EXPECT_EQ(plainHTTPForm(*foundation::URL::parse("HTTPS://a.b"))->string(), "http://a.b");
  // A URL that is not https has no plain form, so the result is empty.
  EXPECT_FALSE(plainHTTPForm(*foundation::URL::parse("http://a.b")));
  EXPECT_FALSE(plainHTTPForm(*foundation::URL::parse("ftp://a.b")));
}
