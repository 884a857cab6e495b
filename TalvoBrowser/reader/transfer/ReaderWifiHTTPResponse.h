#pragma once
// What the Wi-Fi server answers, as bytes: the status line, the fixed headers
// (no caching, no sniffing, no referrer, a policy that allows only the page's
// own inline style and script and requests to itself, Connection: close) and
// the page. Pure.
#include <string>
#include <string_view>

namespace readerwifihttp {

inline constexpr std::string_view ok = "200 OK";
inline constexpr std::string_view badRequest = "400 Bad Request";
inline constexpr std::string_view forbidden = "403 Forbidden";
inline constexpr std::string_view notFound = "404 Not Found";
inline constexpr std::string_view methodNotAllowed = "405 Method Not Allowed";

inline constexpr std::string_view notFoundPage =
    "<!doctype html><meta charset=\"utf-8\"><title>Not Found</title>\n<p>Not Found</p>";
inline constexpr std::string_view forbiddenPage =
    "<!doctype html><meta charset=\"utf-8\"><title>Forbidden</title>\n<p>Forbidden</p>";

std::string response(std::string_view status, std::string_view body);

// The app language the visiting browser asks for: the first entry of the
// Accept-Language value that names one of AppLanguage::choices(), else "en".
std::string pageLanguage(std::string_view acceptLanguage);

} // namespace readerwifihttp
