/*
 * Reads and steers WebKitDownload objects, turning the engine's null or empty strings into empty
 * optionals. No state is kept and no references are taken, so the pointers handed out are only
 * borrowed. What can be read depends on how far the download has come: there is no response before
 * the server answers.
 */
#include "nembra/WebDownloads.h"

#include "nembra/UrlText.h"

namespace nembra {

// A null download is accepted and gives none.
std::optional<foundation::URL> downloadAddress(WebKitDownload* download) {
  WebKitURIRequest* request = download ? webkit_download_get_request(download) : nullptr;
  return request ? urlFromEngine(webkit_uri_request_get_uri(request)) : std::nullopt;
}

void cancelDownload(WebKitDownload* download) { webkit_download_cancel(download); }

std::optional<DownloadResponse> downloadResponse(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return std::nullopt;
  DownloadResponse facts;
  // After a redirect this can differ from the address first asked for.
  facts.address = urlFromEngine(webkit_uri_response_get_uri(response));
  if (const char* mime = webkit_uri_response_get_mime_type(response); mime && *mime) facts.mimeType = mime;
  facts.contentLength = webkit_uri_response_get_content_length(response);
  facts.headers = webkit_uri_response_get_http_headers(response);
  return facts;
}

std::optional<std::filesystem::path> downloadDestination(WebKitDownload* download) {
  const char* destination = webkit_download_get_destination(download);
  if (!destination || !*destination) return std::nullopt;
  return std::filesystem::path(destination);
}

void writeDownloadTo(WebKitDownload* download, const std::filesystem::path& file) {
  // The claimed file already exists, and without this the engine would fail the download rather
  // than replace it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, file.c_str());
}

std::uint64_t downloadReceivedBytes(WebKitDownload* download) {
  return webkit_download_get_received_data_length(download);
}

double downloadEstimatedProgress(WebKitDownload* download) { return webkit_download_get_estimated_progress(download); }

// A download tied to no view gives null too, just like one of the standard session.
WebKitNetworkSession* privateSessionOfDownload(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  WebKitNetworkSession* session = view ? webkit_web_view_get_network_session(view) : nullptr;
  return session && webkit_network_session_is_ephemeral(session) ? session : nullptr;
}

// A cancellation can arrive in either error domain, so both are checked; a null error matches
// neither.
bool isDownloadCancellation(const GError* error) {
  return g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
}

bool isDownloadWriteFailure(const GError* error) {
  return g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION);
}

} // namespace nembra
