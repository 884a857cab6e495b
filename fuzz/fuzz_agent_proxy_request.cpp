// Built from its sources: TalvoBrowser/ai/agent/TalvoAgentProxyRequest.cpp, with TalvoFoundation.
// Feeds the heads a page's connection sends the agent's connection guard:
// whole, and measured as the guard measures them while they arrive. What is
// read must be a target the guard can judge and a head a server can read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ai/agent/TalvoAgentProxyRequest.h"

namespace {

bool hasLineBreakOrControl(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

void check(std::string_view head) {
  const auto request = talvoagent::readProxyRequest(head);
  if (!request) return;
  fuzzCheck(!request->host.empty() && request->host.size() <= 253, "a host of sane length");
  fuzzCheck(!hasLineBreakOrControl(request->host), "no control bytes in the host");
  fuzzCheck(request->port != 0, "a port");
  if (request->kind == talvoagent::ProxyRequest::Kind::tunnel) {
    fuzzCheck(request->forwardedHead.empty(), "a tunnel forwards no head");
    return;
  }
  const auto& forwarded = request->forwardedHead;
  fuzzCheck(talvoagent::proxyHeadLength(forwarded) == forwarded.size(), "one whole head, ending once");
  fuzzCheck(forwarded.find(" /") != std::string::npos, "an origin-form target");
  std::string lowered(forwarded);
  for (auto& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  fuzzCheck(lowered.find("\nproxy-connection:") == std::string::npos &&
                lowered.find("\nproxy-authorization:") == std::string::npos,
            "no proxy header passed on");
  fuzzCheck(lowered.find("\nhost:") == lowered.rfind("\nhost:"), "one Host header");
  fuzzCheck(forwarded.size() <= head.size() + 64 + request->host.size(), "a head no larger than what came");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  // As the guard reads: the head up to its blank line, the rest relayed.
  if (const auto length = talvoagent::proxyHeadLength(input)) {
    fuzzCheck(*length <= input.size() && input.substr(*length - 4, 4) == "\r\n\r\n", "the head ends at its blank line");
    check(input.substr(0, *length));
  }
  return 0;
}
