// libFuzzer harness for what AI providers send back: the event-stream reader
// in each dialect (fed whole and fed in small pieces must give the same
// pieces), the fallback rules and the news-anchor reply parser.
// Build it like the harnesses of the shared fuzz tools, linking talvo_ai.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAIEventReader.h"
#include "ai/TalvoNewsAnchorTask.h"

namespace {

#define AI_FUZZ_CHECK(condition)    \
  do {                              \
    if (!(condition)) std::abort(); \
  } while (false)

std::vector<std::string> readInPieces(TalvoAIWireDialect dialect, std::string_view body, std::size_t pieceSize) {
  TalvoAIEventReader reader(dialect);
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < body.size(); at += pieceSize) {
    if (reader.feed(body.substr(at, pieceSize), pieces) != TalvoAIEventReader::State::reading) break;
  }
  (void)reader.finish(pieces);
  return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto dialect = static_cast<TalvoAIWireDialect>(data[0] % 3);
  const std::size_t pieceSize = 1 + data[1] % 16;
  const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);

  const auto whole = readInPieces(dialect, body, body.size() + 1);
  for (const auto& piece : whole) AI_FUZZ_CHECK(!piece.empty());
  AI_FUZZ_CHECK(readInPieces(dialect, body, pieceSize) == whole);

  (void)TalvoAIClient::fallbackText(body, dialect);

  const auto indices = TalvoNewsAnchorTask::parseIndices(body);
  std::set<std::int64_t> seen;
  for (const auto index : indices) {
    AI_FUZZ_CHECK(index >= 0);
    AI_FUZZ_CHECK(seen.insert(index).second);
  }
  return 0;
}
