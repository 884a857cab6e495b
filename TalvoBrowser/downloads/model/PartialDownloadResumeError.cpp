#include "downloads/model/PartialDownloadResumeError.h"

#include "language/AppLanguage.h"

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
  }
  return "fileWriteFailed";
}

PartialDownloadResumeError resumeErrorFromHttp(runtime::HttpError error) {
  switch (error) {
  case runtime::HttpError::cannotConnect: return PartialDownloadResumeError::cannotConnect;
  case runtime::HttpError::timedOut: return PartialDownloadResumeError::timedOut;
  case runtime::HttpError::invalidURL: return PartialDownloadResumeError::invalidResponse;
  default: return PartialDownloadResumeError::connectionLost;
  }
}

namespace {

// Whole keys, so every key in use can be found in the source.
const char* descriptionKey(PartialDownloadResumeError error) {
  switch (error) {
  case PartialDownloadResumeError::incompleteDownload: return "download.resume.incompleteDownload";
  case PartialDownloadResumeError::invalidResponse: return "download.resume.invalidResponse";
  case PartialDownloadResumeError::missingPartialFile: return "download.resume.missingPartialFile";
  case PartialDownloadResumeError::cannotConnect: return "download.resume.cannotConnect";
  case PartialDownloadResumeError::timedOut: return "download.resume.timedOut";
  case PartialDownloadResumeError::connectionLost: return "download.resume.connectionLost";
  case PartialDownloadResumeError::diskFull: return "download.resume.diskFull";
  case PartialDownloadResumeError::fileWriteFailed: return "download.resume.fileWriteFailed";
  }
  return "download.resume.fileWriteFailed";
}

} // namespace

std::string localizedDescription(PartialDownloadResumeError error) {
  return AppLanguage::localized(descriptionKey(error));
}
