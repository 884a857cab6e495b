/*
 * Covers two steps for URLs arriving from outside: a first-in, first-out queue that releases one
 * only when the caller says it is ready, and a check that passes only absolute http or https URLs
 * with a host. The queue itself does not filter by scheme.
 */
#include <gtest/gtest.h>

#include "browser-model/BrowserIncomingURLQueue.h"

using namespace ostrel;
using foundation::URL;

TEST(BrowserIncomingURLQueueTest, HandsOutURLsInOrderOnlyWhenReady) {
  BrowserIncomingURLQueue queue;
  EXPECT_EQ(queue, BrowserIncomingURLQueue());
  const auto one = *URL::parse("https://one.example/");
  const auto two = *URL::parse("talvo://open?url=x");
  queue.append(one);
  queue.append(two);
  queue.append(one);
  // This copy shows that a refused take leaves the queue unchanged.
  const auto waiting = queue;
  EXPECT_FALSE(queue.takeNext(false));
  EXPECT_EQ(queue, waiting);
  EXPECT_EQ(queue.takeNext(true), one);
  EXPECT_NE(queue, waiting);
  EXPECT_EQ(queue.takeNext(true), two);
  EXPECT_EQ(queue.takeNext(true), one); // duplicates are kept
  EXPECT_FALSE(queue.takeNext(true));
}

TEST(BrowserIncomingWebURLTest, AcceptsOnlyAbsoluteWebURLsWithAHost) {
  const auto upper = *URL::parse("HTTPS://Host/path");
  EXPECT_EQ(BrowserIncomingWebURL::validated(upper), upper);
  EXPECT_EQ(BrowserIncomingWebURL::validated(upper)->string(), "HTTPS://Host/path");
  EXPECT_TRUE(BrowserIncomingWebURL::validated(*URL::parse("http://a.b:8080/x?y#z")));
  // Each entry parses as a URL, so the refusal comes from the check and not the parser.
  for (const char* refused : {"talvo://open?url=https%3A%2F%2Fa.b", "file:///tmp/x.html", "ftp://a.b/",
                              "mailto:a@b.c", "about:blank", "http:/path-only", "https:///no-host", "//a.b/x",
                              "/relative"}) {
    EXPECT_FALSE(BrowserIncomingWebURL::validated(*URL::parse(refused))) << refused;
  }
  const auto base = *URL::parse("https://base.example/dir/");
  const auto relative = URL::parse("page.html", base);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->string(), "https://base.example/dir/page.html");
  // Refused although its resolved text looks absolute, because it was built from a relative
  // reference and a base.
  EXPECT_FALSE(BrowserIncomingWebURL::validated(*relative));
}
