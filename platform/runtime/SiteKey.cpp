#include "runtime/SiteKey.h"

#include <glib.h>
#include <libpsl.h>

#include <memory>

#include "foundation/AsciiText.h"
#include "foundation/HostName.h"
#include "runtime/GLibOwnership.h"

namespace runtime {
namespace {

const psl_ctx_t* suffixList() {
  // The newest of the system's list and the one built into the library; kept for the process.
  static const psl_ctx_t* const list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

// A host written with percent escapes ("m%C3%BCnchen.de") read as its UTF-8 name.
std::optional<std::string> unescaped(const std::string& host) {
  const GLibText decoded(g_uri_unescape_string(host.c_str(), nullptr));
  if (!decoded || !g_utf8_validate(decoded.get(), -1, nullptr)) return std::nullopt;
  return std::string(decoded.get());
}

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

} // namespace

std::optional<std::string> siteKeyOfHost(std::string_view rawHost) {
  std::string_view trimmed = foundation::trimmingCharacters(rawHost, " \t\r\n.");
  if (trimmed.empty()) return std::nullopt;
  std::string host = foundation::asciiLowercased(trimmed);
  if (host.front() == '[') return host;
  if (host.find('%') != std::string::npos) {
    if (auto decoded = unescaped(host)) host = std::move(*decoded);
  }
  if (g_hostname_is_ip_address(host.c_str())) return host;
  if (!isAscii(host)) {
    // The engine's addresses carry the punycode form: both spellings give one key.
    if (auto ascii = foundation::asciiHostName(host)) host = std::move(*ascii);
  }
  if (host.find('.') == std::string::npos) return host;
  const psl_ctx_t* list = suffixList();
  const char* registrable = list ? psl_registrable_domain(list, host.c_str()) : nullptr;
  return registrable ? std::string(registrable) : host;
}

} // namespace runtime
