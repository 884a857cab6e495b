#pragma once
// Search suggestions from the selected engine's public suggestion service.
// Three reply formats: a JSONP script, a toolbar-style XML document and the
// OpenSearch suggestions array. Never reports an error: every failure, time-out
// or odd reply gives an empty list. Main thread only (the exchange runs on the
// main loop); replies arrive through the completion.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URL.h"
#include "runtime/Cancellable.h"
#include "runtime/HttpClient.h"
#include "runtime/LifetimeToken.h"

class SearchSuggestionClient {
public:
  enum class ResponseFormat { baiduJSONP, googleXML, openSearchJSON };

  struct Endpoint {
    foundation::URL url;
    ResponseFormat format = ResponseFormat::openSearchJSON;
    bool operator==(const Endpoint&) const = default;
  };

  static constexpr std::uint64_t maximumBodyBytes = 262144;
  static constexpr std::chrono::seconds defaultTimeout{2};
  static constexpr const char* userAgent = "TalvoBrowser/1.0";

  struct Options {
    runtime::HttpClient::Options http;
    // Where a request really goes (tests point the fixed endpoints at a
    // loopback server); none: the endpoint's own address.
    std::function<std::string(const foundation::URL&)> rewriteURL;
    // For the whole request; tests that do not check the limit take a longer one.
    std::chrono::milliseconds timeout = defaultTimeout;
  };

  SearchSuggestionClient();
  explicit SearchSuggestionClient(Options options);
  ~SearchSuggestionClient();
  SearchSuggestionClient(const SearchSuggestionClient&) = delete;
  SearchSuggestionClient& operator=(const SearchSuggestionClient&) = delete;

  using Completion = std::function<void(std::vector<std::string>)>;

  // The completion runs once on the main loop (never synchronously); cancel
  // the returned token to abandon the request, which then completes empty.
  runtime::Cancellable fetchSuggestions(std::string_view query, std::string_view engineID,
                                        std::string_view languageCode, Completion completion);
  // The body of a 2xx answer of at most maximumBodyBytes, reached over https
  // redirects only; nothing otherwise.
  void fetchData(const foundation::URL& url, runtime::Cancellable cancellable,
                 std::function<void(std::optional<std::string>)> completion);

  static std::optional<Endpoint> endpoint(std::string_view engineID, std::string_view query,
                                          std::string_view languageCode);
  static std::optional<Endpoint> baiduEndpoint(std::string_view query);
  static std::optional<Endpoint> googleEndpoint(std::string_view query, std::string_view languageCode);

  // UTF-8, else GB 18030; nothing when neither reads.
  static std::optional<std::string> decodeText(std::string_view bytes);
  static std::vector<std::string> parseBaiduJSONP(std::string_view bytes);
  static std::vector<std::string> parseGoogleXML(std::string_view bytes);
  static std::vector<std::string> parseOpenSearchJSON(std::string_view bytes);
  static std::vector<std::string> parse(ResponseFormat format, std::string_view bytes);

  // Trimmed, non-empty, not the query itself, one per folded form, in order.
  static std::vector<std::string> filtered(const std::vector<std::string>& suggestions, std::string_view trimmedQuery);
  // Case- and diacritic-insensitive key.
  static std::string foldingKey(std::string_view text);

private:
  Options options;
  std::unique_ptr<runtime::HttpClient> client;
  runtime::LifetimeToken lifetime;
};
