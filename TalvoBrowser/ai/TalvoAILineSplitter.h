#pragma once
// Splits a body that arrives in pieces into lines: LF, CR or CRLF end a line,
// also across pieces; empty lines are passed over. A line over the cap stops
// the reading. Pure: no I/O.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class TalvoAILineSplitter {
public:
  enum class Result { reading, stopped, tooLarge };

  explicit TalvoAILineSplitter(std::size_t maxLineBytes) : maxLineBytes(maxLineBytes) {}

  // Hands each complete, non-empty line to `line`, which returns false to stop.
  Result feed(std::string_view bytes, const std::function<bool(std::string_view line)>& line);
  // The last line, which no line end followed; empty when there is none.
  std::string takeRest() { return std::exchange(partial, {}); }

private:
  std::size_t maxLineBytes;
  std::string partial; // the line still waiting for its end
};
