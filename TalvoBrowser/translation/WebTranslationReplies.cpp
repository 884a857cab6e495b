/*
 * Builds the requests for the two translation services and reduces their replies to plain text or
 * one error code. A caller makes an address, hands it to translationRequest, sends that elsewhere,
 * then passes the outcome through replyBody and the body to the parser for the same service.
 * Nothing is kept between calls, so the functions can be used in any order and for several pieces
 * at once. A base that is not https gives no address, and bad JSON comes back as an error value
 * rather than an exception.
 */
#include "translation/WebTranslationReplies.h"

#include "foundation/URLComponents.h"

#include <nlohmann/json.hpp>

std::string_view toRaw(WebTranslationClientError error) {
  switch (error) {
  case WebTranslationClientError::invalidResponse: return "invalidResponse";
  case WebTranslationClientError::emptyTranslation: return "emptyTranslation";
  case WebTranslationClientError::malformedReply: return "malformedReply";
  case WebTranslationClientError::transportFailed: return "transportFailed";
  }
  return "invalidResponse";
}

namespace {

// A largest reply far beyond what a 1200-character piece translates to.
constexpr std::uint64_t maximumReplyBytes = 4 * 1024 * 1024;

// Credentials, query and fragment of the configured base are dropped here, so they reach neither a
// request address nor the derived Referer. Port and path pass through untouched, and callers
// replace the path themselves.
std::optional<foundation::URLComponents> httpsBase(std::string_view base) {
  auto components = foundation::URLComponents::parse(base);
  if (!components || !components->percentEncodedHost || components->percentEncodedHost->empty()) return std::nullopt;
  if (!components->scheme || *components->scheme != "https") return std::nullopt;
  components->percentEncodedUser.reset();
  components->percentEncodedPassword.reset();
  components->setQuery(std::nullopt);
  components->setFragment(std::nullopt);
  return components;
}

// The path replaces the base's own instead of being appended: a base path of /x with path /get
// ends as /get, not /x/get.
std::optional<std::string> addressOf(std::string_view base, std::string_view path,
                                     std::vector<foundation::URLQueryItem> items) {
  auto components = httpsBase(base);
  if (!components) return std::nullopt;
  components->setPath(path);
  components->setQueryItems(std::move(items));
  return components->string();
}

} // namespace

std::optional<std::string> webTranslateAddress(const WebTranslationServices& services, std::string_view piece,
                                               std::string_view targetCode) {
  return addressOf(services.webTranslateBase, "/translate_a/single",
                   {{"dj", "1"},
                    {"sl", "auto"},
                    {"tl", std::string(targetCode)},
                    {"ie", "UTF-8"},
                    {"oe", "UTF-8"},
                    {"client", "at"},
                    {"dt", "t"},
                    {"otf", "2"},
                    {"q", std::string(piece)}});
}

runtime::HttpHeaders webTranslateHeaders(const WebTranslationServices& services) {
  runtime::HttpHeaders headers;
  // A configured referer is sent as it stands. Otherwise it is the root of the service's base, and
  // a base that httpsBase rejects leaves the headers empty.
  if (services.webTranslateReferer) {
    headers.emplace_back("Referer", *services.webTranslateReferer);
  } else if (auto origin = httpsBase(services.webTranslateBase)) {
    origin->setPath("/");
    if (auto referer = origin->string()) headers.emplace_back("Referer", *referer);
  }
  return headers;
}

WebTranslationResult parseWebTranslateReply(std::string_view body) {
  // The false argument turns parse exceptions off, so broken JSON arrives as a discarded value and
  // must be tested for before anything else.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return std::unexpected(WebTranslationClientError::malformedReply);
  std::string joined;
  if (json.is_object()) {
    auto sentences = json.find("sentences");
    if (sentences == json.end() || !sentences->is_array())
      return std::unexpected(WebTranslationClientError::invalidResponse);
    // The shapes are checked in a pass of their own before joining, so one entry that is not an
    // object rejects the reply instead of yielding part of the text.
    for (const auto& sentence : *sentences)
      if (!sentence.is_object()) return std::unexpected(WebTranslationClientError::invalidResponse);
    for (const auto& sentence : *sentences) {
      auto trans = sentence.find("trans");
      // Objects without a string "trans" add nothing: [{"trans":"Good
      // "},{"other":1},{"trans":"day"}] joins to "Good day". No separator is added, so spacing has
      // to come from the service.
      if (trans != sentence.end() && trans->is_string()) joined += trans->get_ref<const std::string&>();
    }
  } else if (json.is_array()) {
    if (json.empty() || !json.front().is_array()) return std::unexpected(WebTranslationClientError::invalidResponse);
    // Looser than the object form, as parts of another shape are skipped: [[["Good
    // ","a"],[null,"b"],["day","c"]]] also gives "Good day".
    for (const auto& part : json.front()) {
      if (part.is_array() && !part.empty() && part.front().is_string())
        joined += part.front().get_ref<const std::string&>();
    }
  } else {
    return std::unexpected(WebTranslationClientError::invalidResponse);
  }
  // A well-formed reply without text counts as invalidResponse here; emptyTranslation is not
  // produced by this parser.
  if (joined.empty()) return std::unexpected(WebTranslationClientError::invalidResponse);
  return joined;
}

std::string_view translationMemorySourceLanguage(std::string_view targetCode) {
  return targetCode == "en" ? "zh-CN" : "en";
}

std::optional<std::string> translationMemoryAddress(const WebTranslationServices& services, std::string_view piece,
                                                    std::string_view targetCode) {
  // Target "ja" gives "en|ja", and target "en" gives "zh-CN|en".
  const std::string pair = std::string(translationMemorySourceLanguage(targetCode)) + "|" + std::string(targetCode);
  return addressOf(services.translationMemoryBase, "/get", {{"q", std::string(piece)}, {"langpair", pair}});
}

WebTranslationResult parseTranslationMemoryReply(std::string_view body) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return std::unexpected(WebTranslationClientError::malformedReply);
  if (!json.is_object()) return std::unexpected(WebTranslationClientError::invalidResponse);
  auto data = json.find("responseData");
  if (data == json.end() || !data->is_object()) return std::unexpected(WebTranslationClientError::invalidResponse);
  auto text = data->find("translatedText");
  // The order of the tests matters: get_ref may be called only once the member is known to exist
  // and to be a string.
  if (text == data->end() || !text->is_string() || text->get_ref<const std::string&>().empty())
    return std::unexpected(WebTranslationClientError::invalidResponse);
  return text->get<std::string>();
}

runtime::HttpRequest translationRequest(std::string address, const runtime::HttpHeaders& headers) {
  runtime::HttpRequest request;
  request.url = std::move(address);
  request.headers = headers;
  request.timeout = translationRequestTimeout;
  request.connectTimeout = translationConnectTimeout;
  request.maxBodyBytes = maximumReplyBytes;
  return request;
}

// Keeps "no answer" apart from "a bad answer". The runs show the unreachable message only for
// transportFailed, so a refused status must not map to it.
WebTranslationResult replyBody(const runtime::HttpResult& result) {
  if (!result) return std::unexpected(WebTranslationClientError::transportFailed);
  if (!result->isSuccess()) return std::unexpected(WebTranslationClientError::invalidResponse);
  return result->body;
}
