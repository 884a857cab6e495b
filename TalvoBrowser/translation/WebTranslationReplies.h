#pragma once
// The requests the two translation services are asked and the replies they
// give, as plain functions over text (no I/O).
#include "runtime/HttpClient.h"
#include "translation/WebTranslationServices.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

enum class WebTranslationClientError {
  invalidResponse,  // no address, a status outside 200...299, or a reply of the wrong shape or without text
  emptyTranslation, // the translation is empty or the source again
  malformedReply,   // the reply is not JSON
  transportFailed,  // the request did not complete (connection, time-out, TLS)
};

std::string_view toRaw(WebTranslationClientError error);

using WebTranslationResult = std::expected<std::string, WebTranslationClientError>;

// Each request gives up after this long.
inline constexpr std::chrono::seconds translationRequestTimeout{10};
// A service that has not taken the connection by then counts as unreachable, so
// a page with no reachable service says so within seconds.
inline constexpr std::chrono::seconds translationConnectTimeout{4};

// GET <base>/translate_a/single with the fixed query and the piece; none when
// the base is not an https address.
std::optional<std::string> webTranslateAddress(const WebTranslationServices& services, std::string_view piece,
                                               std::string_view targetCode);
// The Referer; the User-Agent is the session's (a session puts its own over a request's).
runtime::HttpHeaders webTranslateHeaders(const WebTranslationServices& services);
// {"sentences": [{"trans": ...}, ...]} or [[["...", ...], ...], ...]: the texts joined.
WebTranslationResult parseWebTranslateReply(std::string_view body);

// The fallback always translates from one fixed language: Chinese into
// English, English into anything else.
std::string_view translationMemorySourceLanguage(std::string_view targetCode);
// GET <base>/get?q=<piece>&langpair=<source>|<target>.
std::optional<std::string> translationMemoryAddress(const WebTranslationServices& services, std::string_view piece,
                                                    std::string_view targetCode);
// {"responseData": {"translatedText": "..."}} with a non-empty text.
WebTranslationResult parseTranslationMemoryReply(std::string_view body);

// One GET of a translation request: its own time-out and headers.
runtime::HttpRequest translationRequest(std::string address, const runtime::HttpHeaders& headers);
// The body of a successful reply, else the error.
WebTranslationResult replyBody(const runtime::HttpResult& result);
