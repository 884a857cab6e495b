/*
 * Turns a failed AI request into text for the user. Each error kind maps to a localisation key,
 * and the description fills that key with the status code or the service's own words where there
 * are any. For a stream's error the free function hands client errors on to the member function
 * and picks keys for transport errors itself.
 */
#include "ai/TalvoAIClientError.h"

#include "language/AppLanguage.h"

std::string_view TalvoAIClientError::localizationKey() const {
  switch (kind) {
  case Kind::httpStatus: return "ai.error.httpStatus";
  case Kind::invalidBaseURL: return "ai.error.invalidURL";
  case Kind::missingCredential: return "ai.error.missingKey";
  case Kind::invalidResponse: return "ai.error.invalidResponse";
  case Kind::emptyResponse: return "ai.error.emptyResponse";
  case Kind::interrupted: return "ai.error.interrupted";
  // Used when the service gave no words of its own; with a message, localizedDescription takes
  // another key and never asks for this one.
  case Kind::serviceError: return "ai.error.invalidResponse";
  case Kind::answerTooLong: return "ai.error.answerTooLong";
  case Kind::answerTooSlow: return "ai.error.answerTooSlow";
  }
  return "ai.error.invalidResponse";
}

std::string TalvoAIClientError::localizedDescription() const {
  // Has to stand before the plain status check, which would match as well and drop the server's
  // message.
  if (kind == Kind::httpStatus && !serverMessage.empty())
    return AppLanguage::localized("ai.error.httpStatusMessage {} {}", statusCode, serverMessage);
  if (kind == Kind::httpStatus) return AppLanguage::localized(localizationKey(), statusCode);
  if (kind == Kind::serviceError && !serverMessage.empty())
    return AppLanguage::localized("ai.error.serviceSaid {}", serverMessage);
  return AppLanguage::localized(localizationKey());
}

std::string localizedDescription(const TalvoAIStreamError& error) {
  if (const auto* client = std::get_if<TalvoAIClientError>(&error)) return client->localizedDescription();
  switch (std::get<runtime::HttpError>(error)) {
  case runtime::HttpError::timedOut: return AppLanguage::localized("ai.error.timedOut");
  case runtime::HttpError::tlsFailure: return AppLanguage::localized("ai.error.secureConnectionFailed");
  case runtime::HttpError::cancelled: return AppLanguage::localized("ai.error.cancelled");
  default: return AppLanguage::localized("ai.error.cannotConnect");
  }
}
