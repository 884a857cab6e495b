// How engine errors become the kinds the error page words: a row for every
// kind, codes before message text, and the errors that only mean "stopped".
#include "nembra/WebPageLoadErrorTable.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>

namespace {

using Kind = nembra::WebPageErrorKind;

// A row gives mapped() what it needs to build one engine error, plus the kind that should come
// out. The tests that read the kind dereference `expected` without a check, so only a table that
// looks for no result may hold std::nullopt.
struct Case {
  const char* name;
  GQuark domain;
  int code;
  const char* message;
  std::optional<Kind> expected; // none: no error page
  // Last, so that a row can leave it out and count as online; a row that ends in false is mapped
  // as offline.
  bool networkAvailable = true;
};

// Puts a row through the real mapping. The error is freed before the result is returned, so the
// result must hold its own copy of the message: a test compares `detail` after the free. A row
// without words passes "" because g_error_new_literal refuses a null message.
std::optional<nembra::WebPageLoadError> mapped(const Case& c) {
  GError* error = g_error_new_literal(c.domain, c.code, c.message);
  auto result = nembra::webPageLoadError(*error, c.networkAvailable);
  g_error_free(error);
  return result;
}

// Codes are mapped here, and the network flag counts only for an error nothing else explains.
// G_IO_ERROR_FAILED with "Something odd" becomes offline without a network and generic with one,
// while the restricted port, the unknown protocol and the redirect loop stay generic though their
// rows say offline.
TEST(WebPageLoadErrorTable, EveryKindHasItsEngineErrors) {
  // Messages as the engine words them where they came from a real load.
  const Case cases[] = {
      {"resolver", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND,
       "Error resolving \xe2\x80\x9cnothing-here.invalid\xe2\x80\x9d: Name or service not known", Kind::siteNotFound},
      {"resolver, temporary", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, "", Kind::siteNotFound},
      {"host not found", G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, "", Kind::siteNotFound},
      {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Could not connect: Connection refused",
       Kind::connectionRefused},
      {"reset by peer", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "Error receiving data: Connection reset by peer",
       Kind::connectionReset},
      {"host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, "", Kind::unreachable},
      {"network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "", Kind::unreachable},
      {"socket timeout", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Socket I/O timed out", Kind::timedOut},
      {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Unacceptable TLS certificate", Kind::certificate},
      {"client certificate asked", G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED, "", Kind::certificate},
      {"https to plain HTTP", G_TLS_ERROR, G_TLS_ERROR_MISC,
       "Error performing TLS handshake: An unexpected TLS packet was received.", Kind::tlsHandshake},
      {"not TLS", G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, "Peer failed to perform TLS handshake", Kind::tlsHandshake},
      {"handshake", G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, "", Kind::tlsHandshake},
      {"TLS closed early", G_TLS_ERROR, G_TLS_ERROR_EOF, "TLS connection closed unexpectedly", Kind::tlsHandshake},
      {"unknown, offline", G_IO_ERROR, G_IO_ERROR_FAILED, "Something odd", Kind::offline, false},
      {"unknown, online", G_IO_ERROR, G_IO_ERROR_FAILED, "Something odd", Kind::generic},
      {"restricted port, offline", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
       "Not allowed to use restricted network port", Kind::generic, false},
      {"mime type", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, "", Kind::generic},
      {"unknown protocol", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, "", Kind::generic, false},
      {"too many redirects", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS, "Too many redirects",
       Kind::generic, false},
  };
  for (const auto& c : cases) {
    const auto result = mapped(c);
    // ASSERT, since the next lines dereference the result; a row that maps to nothing ends the
    // test here with its name.
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->kind, *c.expected) << c.name;
    EXPECT_EQ(result->detail, c.message) << c.name << ": the engine's words are kept for the logs";
  }
}

// The first three rows pair a known code with words of another kind: "timed out" on a refused
// connection still gives connectionRefused. The others use codes too general to decide, so the
// words do: "TLS certificate has expired" gives certificate and "TLS handshake failed" gives
// tlsHandshake, though both mention TLS. Words that fit nothing leave the decision to the network
// flag.
TEST(WebPageLoadErrorTable, MessageTextDecidesOnlyWhenNoCodeRowFits) {
  const Case cases[] = {
      // The code wins over words that point elsewhere.
      {"refused, worded as timeout", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "timed out", Kind::connectionRefused},
      {"TLS code, worded as certificate", G_TLS_ERROR, G_TLS_ERROR_MISC, "certificate", Kind::tlsHandshake},
      {"resolver, worded as refused", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "refused", Kind::siteNotFound},
      // Codes no row names fall back to the message.
      {"transport: resolve", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "Could not resolve host",
       Kind::siteNotFound},
      {"failed: not found", G_IO_ERROR, G_IO_ERROR_FAILED, "Host not found", Kind::siteNotFound},
      {"failed: refused", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "Connection refused",
       Kind::connectionRefused},
      {"failed: Timeout", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "Timeout was reached", Kind::timedOut},
      {"failed: closed", G_IO_ERROR, G_IO_ERROR_FAILED, "Connection closed", Kind::connectionReset},
      {"failed: unreachable", G_IO_ERROR, G_IO_ERROR_FAILED, "Network is unreachable", Kind::unreachable},
      {"failed: certificate", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "TLS certificate has expired",
       Kind::certificate},
      {"failed: handshake", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "TLS handshake failed",
       Kind::tlsHandshake},
      {"failed: words of no row, offline", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "Odd", Kind::offline,
       false},
  };
  for (const auto& c : cases) {
    const auto result = mapped(c);
    ASSERT_TRUE(result) << c.name;
    // Only the kind is compared; that the message is kept is checked with the code rows.
    EXPECT_EQ(result->kind, *c.expected) << c.name;
  }
}

// An empty result means that no error page is shown. The download row is also offline, so a
// stopped load has to be recognised before a missing network is considered, or cancelling a
// download offline would put up the offline page.
TEST(WebPageLoadErrorTable, LoadsStoppedOnPurposeShowNoError) {
  const Case cases[] = {
      {"cancelled", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "Load request cancelled", std::nullopt},
      {"policy change", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       "Frame load was interrupted", std::nullopt},
      {"another program", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, "", std::nullopt},
      {"media", WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD, "", std::nullopt},
      {"download", WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER, "", std::nullopt, false},
  };
  // Tests only that the optional is empty; `expected` is not read here.
  for (const auto& c : cases) EXPECT_FALSE(mapped(c)) << c.name;
}

// Only GIO's own cancellation is the engine giving up an attempt; its
// "cancelled" for a stop or a newer load must never bring the load back.
TEST(WebPageLoadErrorTable, OnlyTheNetworkLayersOwnCancellationIsADroppedAttempt) {
  // A table of its own, because isDroppedAttempt answers yes or no and needs neither a message nor
  // the network flag.
  const struct {
    const char* name;
    GQuark domain;
    int code;
    bool dropped;
  } cases[] = {
      {"GIO cancelled", G_IO_ERROR, G_IO_ERROR_CANCELLED, true},
      {"stopped or replaced", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false},
      {"refused certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, false},
      {"closed", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, false},
  };
  for (const auto& c : cases) {
    // The rows share one message, so only domain and code can tell them apart:
    // G_IO_ERROR_CANCELLED counts as dropped, WEBKIT_NETWORK_ERROR_CANCELLED does not, although
    // both are worded as cancelled.
    GError* error = g_error_new_literal(c.domain, c.code, "Operation was cancelled");
    EXPECT_EQ(nembra::isDroppedAttempt(*error), c.dropped) << c.name;
    g_error_free(error);
  }
}

} // namespace
