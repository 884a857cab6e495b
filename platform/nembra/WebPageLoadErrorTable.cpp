/*
 * Sorts a GError from the engine into one of the error page's kinds, or into none when the load
 * was merely stopped. The table is a flat list read from top to bottom. A first pass compares
 * error domains and codes, and a second compares message text only if the first found no row. The
 * first row that fits decides, so the order of the rows is part of the result.
 */
#include "nembra/WebPageLoadErrorTable.h"

#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <string>

namespace nembra {

namespace {

using Kind = WebPageErrorKind;
using Row = WebPageLoadErrorRow;

Row stopped(GQuark domain, int code) { return Row{domain, code, {}, std::nullopt}; }
Row codeRow(GQuark domain, int code, Kind kind) { return Row{domain, code, {}, kind}; }
Row domainRow(GQuark domain, Kind kind) { return Row{domain, std::nullopt, {}, kind}; }
Row messageRow(std::string_view part, Kind kind) { return Row{0, std::nullopt, part, kind}; }

// Rows with a code must stand above the row for their whole domain. With the general G_TLS_ERROR
// row first, a bad certificate would come out as tlsHandshake instead of certificate.
std::vector<Row> makeTable() {
  return {
      // Stopped on purpose: no error page.
      stopped(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED),
      stopped(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE),
      stopped(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI),
      stopped(WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD),
      stopped(WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER),

      domainRow(G_RESOLVER_ERROR, Kind::siteNotFound),

      codeRow(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, Kind::connectionRefused),
      codeRow(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Kind::timedOut),
      codeRow(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, Kind::connectionReset), // also the broken-pipe code
      codeRow(G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, Kind::unreachable),
      codeRow(G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, Kind::unreachable),
      codeRow(G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, Kind::siteNotFound),

      // A certificate the site presented (or one it asked of us) is the
      // problem; every other TLS failure means no secure connection came about,
      // as when an https address reaches a plain HTTP server.
      codeRow(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, Kind::certificate),
      codeRow(G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED, Kind::certificate),
      codeRow(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD, Kind::certificate),
      domainRow(G_TLS_ERROR, Kind::tlsHandshake),

      // Not the network's state: never worded as offline.
      codeRow(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, Kind::generic),
      codeRow(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, Kind::generic),
      domainRow(WEBKIT_POLICY_ERROR, Kind::generic),
      domainRow(SOUP_SESSION_ERROR, Kind::generic),

      messageRow("resolve", Kind::siteNotFound),
      messageRow("not found", Kind::siteNotFound),
      messageRow("Name or service", Kind::siteNotFound),
      messageRow("refused", Kind::connectionRefused),
      messageRow("timed out", Kind::timedOut),
      messageRow("Timeout", Kind::timedOut),
      messageRow("reset", Kind::connectionReset),
      messageRow("closed", Kind::connectionReset),
      messageRow("unreachable", Kind::unreachable),
      messageRow("certificate", Kind::certificate),
      messageRow("handshake", Kind::tlsHandshake),
      messageRow("TLS", Kind::tlsHandshake),
  };
}

bool matchesCode(const Row& row, const GError& error) {
  return row.domain != 0 && row.domain == error.domain && (!row.code || *row.code == error.code);
}

// The comparison is case-sensitive, hence both "timed out" and "Timeout". A message with several
// of the words takes the earliest row: "TLS connection closed" gives connectionReset, because
// "closed" stands before "TLS".
bool matchesMessage(const Row& row, std::string_view message) {
  return row.domain == 0 && !row.messagePart.empty() && message.find(row.messagePart) != std::string_view::npos;
}

} // namespace

const std::vector<WebPageLoadErrorRow>& webPageLoadErrorTable() {
  // Built at the first call, because the error domains are quarks obtained from functions at run
  // time. The returned reference stays valid for later callers.
  static const std::vector<Row> table = makeTable();
  return table;
}

std::optional<WebPageLoadError> webPageLoadError(const GError& error, bool networkAvailable) {
  const std::string detail = error.message ? error.message : "";
  const auto& table = webPageLoadErrorTable();
  // A G_IO_ERROR_FAILED saying "Connection refused" fits no domain row here, so the second pass
  // finds it through "refused".
  auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return matchesCode(r, error); });
  if (row == table.end())
    row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return matchesMessage(r, detail); });
  if (row != table.end()) {
    // A row without a kind ends the search with no error. It must not fall through to the offline
    // or generic answer below.
    if (!row->kind) return std::nullopt;
    return WebPageLoadError{*row->kind, detail, std::nullopt};
  }
  return WebPageLoadError{networkAvailable ? Kind::generic : Kind::offline, detail, std::nullopt};
}

bool isDroppedAttempt(const GError& error) { return g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

} // namespace nembra
