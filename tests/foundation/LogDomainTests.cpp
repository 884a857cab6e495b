/*
 * Checks how a log domain is derived from a source path, mostly while compiling. The static
 * assertions call talvolog::domainOf in a consteval helper, so a wrong mapping stops the build
 * before a test can run. The one runtime test then logs through GLib and reads back the domain
 * that arrived with the message.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <string>

namespace {

consteval bool domainIs(std::string_view file, std::string_view expected) {
  return std::string_view(talvolog::domainOf(file)) == expected;
}

// The innermost listed folder wins, whatever the checkout's own path holds.
static_assert(domainIs("/src/TalvoBrowser/window/BrowserRootView.cpp", "Talvo-Window"));
static_assert(domainIs("/src/TalvoBrowser/web/find/FindInPageBar.cpp", "Talvo-Web"));
// A folder with no entry of its own falls back to the listed folder around it.
static_assert(domainIs("/src/TalvoBrowser/newarea/Thing.cpp", "Talvo-Browser"));
static_assert(domainIs("/home/me/TalvoBrowser/TalvoBrowser/workspace/BrowserWorkspace.cpp", "Talvo-Workspace"));
static_assert(domainIs("/platform/runtime/checkout/platform/nembra/WebPageModel.cpp", "Talvo-Nembra"));
// Here window sits under tests, and the result is the tests domain.
static_assert(domainIs("/home/me/TalvoBrowser/tests/window/RootViewTests.cpp", "Talvo-Tests"));
static_assert(domainIs("/src/browser-model/BrowserSession.cpp", "Talvo-Ostrel"));
static_assert(domainIs("/usr/include/glib-2.0/glib/gmessages.h", "Talvo"));

struct CapturedMessage {
  std::string domain;
  std::string text;
};

} // namespace

// GLib's own macros pick the domain up, so G_MESSAGES_DEBUG can name it.
TEST(LogDomain, MessagesCarryTheDomainOfTheirSourceFolder) {
  CapturedMessage captured;
  // The handler writes through a raw pointer to captured, so it has to be removed before that
  // local goes away.
  const auto handler = g_log_set_handler(
      "Talvo-Tests", G_LOG_LEVEL_MESSAGE,
      [](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer data) {
        *static_cast<CapturedMessage*>(data) = {domain ? domain : "", message};
      },
      &captured);
  g_message("traced");
  g_log_remove_handler("Talvo-Tests", handler);
  EXPECT_EQ(captured.domain, "Talvo-Tests");
  EXPECT_EQ(captured.text, "traced");
}
