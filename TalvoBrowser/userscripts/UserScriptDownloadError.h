#pragma once
// Why a script could not be fetched from an address.
#include <string_view>

#include "runtime/HttpClient.h"

enum class UserScriptDownloadError {
  cannotParseResponse,  // not a 2xx answer, over the size cap, not UTF-8 or no metadata block
  invalidURL,
  cannotConnect,
  timedOut,
  secureConnectionFailed,
  tooManyRedirects,
  connectionLost,
  cancelled,
};

// The text key of the message shown for the error.
std::string_view localizationKey(UserScriptDownloadError error);
UserScriptDownloadError userScriptDownloadError(runtime::HttpError error);
