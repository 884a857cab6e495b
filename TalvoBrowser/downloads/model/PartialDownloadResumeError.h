#pragma once
// Why a download stopped or could not be continued from its partial file. A
// failed record keeps the raw value as its reason code; the list words it.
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
  destinationUnavailable, // no folder or free name to write the file under
};

std::string_view toRaw(PartialDownloadResumeError error);
PartialDownloadResumeError resumeErrorFromHttp(runtime::HttpError error);
