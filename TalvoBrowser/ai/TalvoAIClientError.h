#pragma once
// Why an AI request failed. A stream ends with one of these or with the
// transport's own error (connection, time-out, TLS), passed through.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "runtime/HttpClient.h"

struct TalvoAIClientError {
  enum class Kind {
    httpStatus,        // the server answered outside 200-299
    invalidBaseURL,    // the base address or model cannot make a valid endpoint
    missingCredential, // the key is empty
    invalidResponse,   // not a usable answer (a line or fallback body over its cap)
    emptyResponse,     // the answer held no text
    interrupted,       // the answer stopped part way: what came is kept, the rest never will
    serviceError,      // the service reported a failure inside its answer (serverMessage)
    answerTooLong,     // the answer grew past what one answer may hold, and was stopped
    answerTooSlow,     // the answer was still coming when the time one answer may take ran out
  };

  Kind kind = Kind::invalidResponse;
  int statusCode = 0; // httpStatus only
  // httpStatus, serviceError: what the service itself says, bounded; may be empty.
  std::string serverMessage = {};

  static TalvoAIClientError httpStatus(int code, std::string message = {}) {
    return {Kind::httpStatus, code, std::move(message)};
  }
  static TalvoAIClientError invalidBaseURL() { return {Kind::invalidBaseURL, 0}; }
  static TalvoAIClientError missingCredential() { return {Kind::missingCredential, 0}; }
  static TalvoAIClientError invalidResponse() { return {Kind::invalidResponse, 0}; }
  static TalvoAIClientError emptyResponse() { return {Kind::emptyResponse, 0}; }
  static TalvoAIClientError interrupted() { return {Kind::interrupted, 0}; }
  static TalvoAIClientError serviceError(std::string message) { return {Kind::serviceError, 0, std::move(message)}; }
  static TalvoAIClientError answerTooLong() { return {Kind::answerTooLong, 0}; }
  static TalvoAIClientError answerTooSlow() { return {Kind::answerTooSlow, 0}; }

  std::string_view localizationKey() const;
  std::string localizedDescription() const;
  bool operator==(const TalvoAIClientError&) const = default;
};

using TalvoAIStreamError = std::variant<TalvoAIClientError, runtime::HttpError>;

std::string localizedDescription(const TalvoAIStreamError& error);
