// libFuzzer harness for addresses handed to a window from outside (a desktop
// link, another program, the command line): where each is routed, the control
// items of "talvo://open?url=…" and the address its link loads. Input: the
// address's text. Aborts on a broken promise:
// - a file goes to the reader only as a file address, a page only as an
//   absolute http(s) address with a host;
// - the own scheme keeps only the known control items, with their values, and
//   a link trimmed of blanks;
// - a link from outside never loads anything but an http(s) address (no local
//   file, inline data or script).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "browser-model/BrowserInputResolver.h"
#include "foundation/AsciiText.h"
#include "foundation/URL.h"
#include "fuzz/FuzzCheck.h"
#include "window/IncomingURLRoute.h"

namespace {

bool isWebScheme(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme && (*scheme == "http" || *scheme == "https");
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = foundation::URL::parse(text);
  if (!url) return 0;
  const auto route = routeIncomingURL(*url);
  switch (route.kind) {
  case IncomingURLRoute::Kind::ignored:
    fuzzCheck(!route.url && !route.link && route.controls.empty(), "an ignored address carries something");
    break;
  case IncomingURLRoute::Kind::file:
    fuzzCheck(route.url && route.url->isFileURL(), "a file routed from an address that is not a file's");
    break;
  case IncomingURLRoute::Kind::webPage:
    fuzzCheck(route.url && isWebScheme(*route.url) && !route.url->host().value_or("").empty(),
              "a page routed from an address that is not an http(s) one with a host");
    break;
  case IncomingURLRoute::Kind::ownScheme: {
    fuzzCheck(!route.url, "the own scheme carries an address of its own");
    for (const auto& [name, value] : route.controls)
      fuzzCheck(std::find(urlControlNames.begin(), urlControlNames.end(), name) != urlControlNames.end(),
                "an unknown control item kept");
    (void)urlControlEffects(route.controls);
    if (!route.link || route.link->empty()) break;
    fuzzCheck(!isBlank(route.link->front()) && !isBlank(route.link->back()), "a link keeps its blanks");
    // What the address bar loads for it, with the search's own template and with a base.
    const ostrel::BrowserInputResolver resolver("https://search.example/find?x=1");
    for (const auto& loaded : {resolver.resolve(*route.link), resolver.resolve(*route.link, "https://s.example/?q=%s")})
      if (loaded) fuzzCheck(isWebScheme(*loaded), "a link from outside loads an address that is not http(s)");
    break;
  }
  }
  return 0;
}
