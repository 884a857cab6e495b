#include "reader/transfer/ReaderWifiHTTPResponse.h"

#include <fmt/format.h>

#include "foundation/AsciiText.h"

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

bool prefersChinese(std::string_view acceptLanguage) {
  return foundation::asciiLowercased(acceptLanguage.substr(0, 2)) == "zh";
}

} // namespace readerwifihttp
