/*
 * Builds the complete bytes of an HTTP answer and picks a page's language from an Accept-Language
 * value. The functions share no state: a caller settles the language, renders the HTML and passes
 * it to response with a status line.
 */
#include "reader/transfer/ReaderWifiHTTPResponse.h"

#include <fmt/format.h>

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"

namespace readerwifihttp {

std::string response(std::string_view status, std::string_view body) {
  std::string bytes = fmt::format(
      "HTTP/1.1 {}\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Length: {}\r\n"
      "Cache-Control: no-store\r\n"
      "X-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n"
      "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
      "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'\r\n"
      "Connection: close\r\n"
      "\r\n",
      status, body.size());
  bytes += body;
  return bytes;
}

// Entries are tried in the order written and weights are ignored, so "fr;q=0.1, de" tries fr
// first. An empty value gives "en".
std::string pageLanguage(std::string_view acceptLanguage) {
  std::size_t start = 0;
  while (start < acceptLanguage.size()) {
    const std::size_t comma = std::min(acceptLanguage.find(',', start), acceptLanguage.size());
    std::string_view entry = acceptLanguage.substr(start, comma - start);
    // After the last entry this lies past the end, which stops the loop.
    start = comma + 1;
    entry = entry.substr(0, std::min(entry.find(';'), entry.size())); // drops ";q=0.8"
    const std::string language(foundation::trimmingCharacters(entry, foundation::asciiWhiteSpace));
    if (language.empty() || language == "*") continue;
    const std::string tag = AppLanguage::resolvedTag("", {language});
    // resolvedTag answers "en" for a language it does not know: look further.
    if (tag != "en" || foundation::hasPrefixIgnoringAsciiCase(language, "en")) return tag;
  }
  return "en";
}

} // namespace readerwifihttp
