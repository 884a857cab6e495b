// Library: talvo_ai. Feeds the browsing agent's outside input: provider
// replies with tool calls in the three dialects, tool-call arguments as the
// toolbox reads them, CSS and patch ids through the remix policy, host names
// through the local-network guard and page text, markup and addresses through the
// masking.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ai/agent/TalvoAIAgentClient.h"
#include "ai/agent/TalvoAIRemixPolicy.h"
#include "ai/agent/TalvoAgentMasking.h"
#include "ai/agent/TalvoAgentNetworkGuard.h"
#include "ai/agent/TalvoBrowserAgentToolbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (auto dialect : {TalvoAIWireDialect::chatCompletions, TalvoAIWireDialect::messages,
                       TalvoAIWireDialect::generateContent})
    (void)TalvoAIAgentClient::readReply(200, input, dialect);
  const auto split = input.find('\n');
  const std::string first = input.substr(0, split);
  const std::string rest = split == std::string::npos ? std::string() : input.substr(split + 1);
  (void)TalvoAIRemixPolicy::validate(first, rest);
  if (auto url = foundation::URL::parse("https://example.test/" + first))
    (void)TalvoAIRemixPolicy::userScriptRecord(*url, first, rest);
  (void)TalvoAIRemixPolicy::metadataValue(input);
  (void)talvoagent::isLocalNetworkHost(first);
  (void)TalvoBrowserAgentToolbox::urlKey(input);
  (void)TalvoBrowserAgentToolbox::redactSecrets(input);
  (void)talvoagent::maskedHTML(input);
  (void)talvoagent::maskedAddress(first);
  return 0;
}
