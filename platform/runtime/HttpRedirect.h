#pragma once
// Where a redirect leads: the server's Location resolved against the address
// that answered, kept only when it is an absolute http(s) address with a host.
// Pure; any thread.
#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

namespace runtime {

struct HttpRedirectHop {
  std::string url;
  // Credentials meant for one host go to no other, nor leave https.
  bool keepsCredentials = false;
};

std::optional<HttpRedirectHop> httpRedirectHop(const std::string& answeredURL, const char* location);

bool isHttpRedirectStatus(unsigned status);

// A parsed absolute http(s) address with a host (a new reference), or null.
GUri* parseWebURL(const std::string& text);

} // namespace runtime
