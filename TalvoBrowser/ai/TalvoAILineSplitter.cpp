#include "ai/TalvoAILineSplitter.h"

#include <utility>

namespace {

const char* findLineEnd(const char* begin, const char* end) {
  for (const char* at = begin; at < end; ++at) {
    if (*at == '\n' || *at == '\r') return at;
  }
  return end;
}

} // namespace

TalvoAILineSplitter::Result TalvoAILineSplitter::feed(std::string_view bytes,
                                                      const std::function<bool(std::string_view)>& line) {
  const char* at = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (at < end) {
    const char* lineEnd = findLineEnd(at, end);
    if (partial.size() + static_cast<std::size_t>(lineEnd - at) > maxLineBytes) return Result::tooLarge;
    if (lineEnd == end) {
      partial.append(at, end);
      break;
    }
    // A CR and the LF after it (perhaps in the next piece) make one line end; the
    // empty line between them is passed over like every empty line.
    bool goOn = true;
    if (partial.empty()) {
      if (lineEnd > at) goOn = line(std::string_view(at, static_cast<std::size_t>(lineEnd - at)));
    } else {
      partial.append(at, lineEnd);
      const std::string whole = std::exchange(partial, {});
      goOn = line(whole);
    }
    at = lineEnd + 1;
    if (!goOn) return Result::stopped;
  }
  return Result::reading;
}
