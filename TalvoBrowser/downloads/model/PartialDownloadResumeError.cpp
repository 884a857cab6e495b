/*
 * Maps resume errors to the raw text a failed record keeps, and HTTP client errors to resume
 * errors. The raw strings match the enumerator names, and the two functions share no state.
 */
#include "downloads/model/PartialDownloadResumeError.h"

std::string_view toRaw(PartialDownloadResumeError error) {
  switch (error) {
  case PartialDownloadResumeError::incompleteDownload: return "incompleteDownload";
  case PartialDownloadResumeError::invalidResponse: return "invalidResponse";
  case PartialDownloadResumeError::missingPartialFile: return "missingPartialFile";
  case PartialDownloadResumeError::cannotConnect: return "cannotConnect";
  case PartialDownloadResumeError::timedOut: return "timedOut";
  case PartialDownloadResumeError::connectionLost: return "connectionLost";
  case PartialDownloadResumeError::diskFull: return "diskFull";
  case PartialDownloadResumeError::fileWriteFailed: return "fileWriteFailed";
  case PartialDownloadResumeError::destinationUnavailable: return "destinationUnavailable";
  }
  // Each enumerator has its own case above, so only a value outside the enum gets here.
  return "fileWriteFailed";
}

PartialDownloadResumeError resumeErrorFromHttp(runtime::HttpError error) {
  switch (error) {
  case runtime::HttpError::cannotConnect: return PartialDownloadResumeError::cannotConnect;
  case runtime::HttpError::timedOut: return PartialDownloadResumeError::timedOut;
  case runtime::HttpError::invalidURL: return PartialDownloadResumeError::invalidResponse;
  // HTTP errors not named above count as a lost connection.
  default: return PartialDownloadResumeError::connectionLost;
  }
}
