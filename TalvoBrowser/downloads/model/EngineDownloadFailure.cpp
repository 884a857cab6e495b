/*
 * Sorts a GError into a resume error by its domain first and its code second. GIO's I/O and
 * resolver errors are matched directly, write failures are recognised through nembra, and whatever
 * matches nothing, a null error included, counts as a lost connection.
 */
#include "downloads/model/EngineDownloadFailure.h"

#include <gio/gio.h>

#include <cerrno>

#include "nembra/WebDownloads.h"

PartialDownloadResumeError engineFailureReason(const GError* error) {
  if (!error) return PartialDownloadResumeError::connectionLost;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_PROXY_FAILED: return PartialDownloadResumeError::cannotConnect;
    case G_IO_ERROR_TIMED_OUT: return PartialDownloadResumeError::timedOut;
    case G_IO_ERROR_NO_SPACE: return PartialDownloadResumeError::diskFull;
    case G_IO_ERROR_PERMISSION_DENIED:
    case G_IO_ERROR_READ_ONLY:
    case G_IO_ERROR_NOT_FOUND: return PartialDownloadResumeError::fileWriteFailed;
    default: return PartialDownloadResumeError::connectionLost;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) return PartialDownloadResumeError::cannotConnect;
  if (nembra::isDownloadWriteFailure(error)) {
    // The engine says only that writing failed; its message carries the system's reason.
    const bool noSpace = error->message && g_strstr_len(error->message, -1, g_strerror(ENOSPC));
    // A message without the system's text for ENOSPC, or no message at all, leaves the failure a
    // general write failure.
    return noSpace ? PartialDownloadResumeError::diskFull : PartialDownloadResumeError::fileWriteFailed;
  }
  return PartialDownloadResumeError::connectionLost;
}
