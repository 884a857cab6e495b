#pragma once
// Why a download could not be continued from its partial file.
#include <string>
#include <string_view>

#include "runtime/HttpClient.h"

enum class PartialDownloadResumeError {
  incompleteDownload, // the merged file's length is not the announced one
  invalidResponse,    // no usable answer: another status, a range that does not start at the offset, an encoded body
  missingPartialFile, // the partial file (or the merged one) is missing or empty
  cannotConnect,      // the server could not be reached
  timedOut,           // nothing arrived for too long
  connectionLost,     // the transfer broke off or was refused on the way
  diskFull,           // no room for the merged file
  fileWriteFailed,    // any other failure of reading or writing the files
};

std::string_view toRaw(PartialDownloadResumeError error);
PartialDownloadResumeError resumeErrorFromHttp(runtime::HttpError error);
// The text a person reads in the record's error description, in the app language.
std::string localizedDescription(PartialDownloadResumeError error);
