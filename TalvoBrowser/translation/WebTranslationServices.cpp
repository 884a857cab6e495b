/*
 * Overlays stored settings on the built-in defaults, ignoring empty values. With no stored referer
 * the field stays unset, and webTranslateHeaders then derives one from the base address.
 */
#include "translation/WebTranslationServices.h"

#include "runtime/UserDefaults.h"

WebTranslationServices WebTranslationServices::load(const runtime::UserDefaults& defaults) {
  WebTranslationServices services;
  auto read = [&](const char* key, std::string& field) {
    if (auto stored = defaults.optionalString(key); stored && !stored->empty()) field = *stored;
  };
  read(webTranslateBaseKey, services.webTranslateBase);
  read(translationMemoryBaseKey, services.translationMemoryBase);
  read(webTranslateUserAgentKey, services.webTranslateUserAgent);
  if (auto referer = defaults.optionalString(webTranslateRefererKey); referer && !referer->empty())
    services.webTranslateReferer = *referer;
  return services;
}
