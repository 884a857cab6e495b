#pragma once
// What the browser reads of and does to the engine's downloads.
#include "foundation/URL.h"

#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace nembra {

// The address the download was asked for; none when it has no usable one.
std::optional<foundation::URL> downloadAddress(WebKitDownload* download);
// Stops the download; the engine then reports it failed as cancelled.
void cancelDownload(WebKitDownload* download);

// What the server answered for a download, once it has answered.
struct DownloadResponse {
  std::optional<foundation::URL> address;
  std::optional<std::string> mimeType;
  // 0 when the answer announced no length.
  std::uint64_t contentLength = 0;
  // The answer's header fields, owned by the download; null without them.
  SoupMessageHeaders* headers = nullptr;
};
std::optional<DownloadResponse> downloadResponse(WebKitDownload* download);

// The file the engine writes the download to once it was told one.
std::optional<std::filesystem::path> downloadDestination(WebKitDownload* download);
// The engine writes the download to the file, over the empty file claimed for it.
void writeDownloadTo(WebKitDownload* download, const std::filesystem::path& file);
std::uint64_t downloadReceivedBytes(WebKitDownload* download);
// The engine's estimate of the part received, from 0 to 1.
double downloadEstimatedProgress(WebKitDownload* download);
// The download's failure was its cancelling, by the browser or the network layer.
bool isDownloadCancellation(const GError* error);
// The download failed writing its file; the error's message carries the system's reason.
bool isDownloadWriteFailure(const GError* error);
// The private session the download's page browses on; null for a download of the standard session.
WebKitNetworkSession* privateSessionOfDownload(WebKitDownload* download);

} // namespace nembra
