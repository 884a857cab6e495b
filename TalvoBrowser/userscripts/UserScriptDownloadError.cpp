/*
 * Maps failures in two steps: a transport error becomes one of the script download errors, and
 * that error becomes the key of the message text, so the user-facing wording never depends on
 * transport error names.
 */
#include "userscripts/UserScriptDownloadError.h"

std::string_view localizationKey(UserScriptDownloadError error) {
  switch (error) {
    case UserScriptDownloadError::cannotParseResponse: return "script.download.cannotParseResponse";
    case UserScriptDownloadError::invalidURL: return "script.download.invalidURL";
    case UserScriptDownloadError::cannotConnect: return "script.download.cannotConnect";
    case UserScriptDownloadError::timedOut: return "script.download.timedOut";
    case UserScriptDownloadError::secureConnectionFailed: return "script.download.secureConnectionFailed";
    case UserScriptDownloadError::tooManyRedirects: return "script.download.tooManyRedirects";
    case UserScriptDownloadError::connectionLost: return "script.download.connectionLost";
    case UserScriptDownloadError::cancelled: return "script.download.cancelled";
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets the
  // compiler warn when a new enumerator gets no key.
  return "script.download.cannotParseResponse";
}

// Several transport errors may share one result, so the mapping can't be reversed.
UserScriptDownloadError userScriptDownloadError(runtime::HttpError error) {
  switch (error) {
    case runtime::HttpError::invalidURL: return UserScriptDownloadError::invalidURL;
    case runtime::HttpError::cannotConnect: return UserScriptDownloadError::cannotConnect;
    case runtime::HttpError::timedOut: return UserScriptDownloadError::timedOut;
    case runtime::HttpError::tlsFailure: return UserScriptDownloadError::secureConnectionFailed;
    case runtime::HttpError::tooManyRedirects: return UserScriptDownloadError::tooManyRedirects;
    // The size cap and the hops' addresses belong to the answer's check, not to the transport.
    case runtime::HttpError::invalidRedirect:
    case runtime::HttpError::redirectRefused:
    case runtime::HttpError::tooLarge: return UserScriptDownloadError::cannotParseResponse;
    case runtime::HttpError::cancelled: return UserScriptDownloadError::cancelled;
    case runtime::HttpError::transferFailed: return UserScriptDownloadError::connectionLost;
  }
  // An out-of-range value counts as a lost connection here, while localizationKey falls back to
  // the cannotParseResponse key.
  return UserScriptDownloadError::connectionLost;
}
