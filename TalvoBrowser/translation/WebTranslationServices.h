#pragma once
// Where the two translation services are and how the web-translate service is
// asked. All four are settings with these defaults; tests point them at
// loopback servers.
#include <optional>
#include <string>

namespace runtime {
class UserDefaults;
}

struct WebTranslationServices {
  static constexpr const char* webTranslateBaseKey = "talvo.translation.web-translate-base.v1";
  static constexpr const char* translationMemoryBaseKey = "talvo.translation.memory-base.v1";
  static constexpr const char* webTranslateUserAgentKey = "talvo.translation.web-translate-user-agent.v1";
  static constexpr const char* webTranslateRefererKey = "talvo.translation.web-translate-referer.v1";

  // A public web page translation service answering GET "/translate_a/single".
  static constexpr const char* defaultWebTranslateBase = "https://translate.google.com";
  // A public translation memory answering GET "/get" with "q" and "langpair".
  static constexpr const char* defaultTranslationMemoryBase = "https://api.mymemory.translated.net";
  static constexpr const char* defaultWebTranslateUserAgent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_4) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/83.0.4103.116 Safari/537.36";

  // https addresses; only their scheme, host and port are used.
  std::string webTranslateBase = defaultWebTranslateBase;
  std::string translationMemoryBase = defaultTranslationMemoryBase;
  std::string webTranslateUserAgent = defaultWebTranslateUserAgent;
  // None: the web-translate service's own address with path "/".
  std::optional<std::string> webTranslateReferer;

  // Empty or missing stored values give the defaults.
  static WebTranslationServices load(const runtime::UserDefaults& defaults);
  bool operator==(const WebTranslationServices&) const = default;
};
