// The redaction and context hash of one page inspection: 6,000 characters of
// text and 8,000 of HTML, full of the kinds of things the redaction masks.
// Target: under 3 ms per inspection.
#include <chrono>
#include <cstdio>
#include <string>

#include "ai/agent/TalvoAgentMasking.h"
#include "ai/agent/TalvoAgentText.h"
#include "ai/agent/TalvoBrowserAgentToolbox.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 200;

std::string pageText(std::size_t length) {
  const std::string pieces[] = {"The harbour at dusk. ", "Call +1 (555) 123-4567 today. ",
                                "mail a.b@example.org ", "password = hunter22, ",
                                "Bearer abc.DEF-123 ",   "On 2024-01-15 we met. "};
  std::string text;
  for (std::size_t index = 0; text.size() < length; ++index) text += pieces[index % std::size(pieces)];
  return text.substr(0, length);
}

} // namespace

int main() {
  const auto text = pageText(6000);
  const auto html = "<p>" + pageText(7993) + "</p>";
  std::size_t sink = 0;
  const auto start = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    const auto redactedText = TalvoBrowserAgentToolbox::redactSecrets(text);
    const auto redactedHTML = talvoagent::maskedHTML(html);
    sink += talvoagent::sha256Text("session\nhttps://example.test/\n1\n" + redactedText + "\n" + redactedHTML).size();
  }
  const double each = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
  std::printf("inspect redaction and hash: %.3f ms per inspection (target < 3 ms)%s\n", each, sink ? "" : " ");
  return each < 3.0 ? 0 : 1;
}
