#pragma once
// Reads a provider's server-sent event stream as it arrives: splits the bytes
// into lines (LF, CR or CRLF, also across pieces), takes the text out of each
// "data:" payload by the dialect's rule, and keeps lines that start with "{"
// or "[" for an answer that was not streamed at all. Pure: no I/O.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/TalvoAIClientError.h"
#include "ai/TalvoAILineSplitter.h"
#include "ai/TalvoAIModels.h"

class TalvoAIEventReader {
public:
  static constexpr std::size_t maxLineBytes = 1024 * 1024;
  static constexpr std::size_t maxFallbackBytes = 2 * 1024 * 1024;

  enum class State {
    reading,
    done,     // "[DONE]" was seen: nothing after it is read
    tooLarge, // a line or the fallback body went over its cap
  };

  explicit TalvoAIEventReader(TalvoAIWireDialect dialect) : dialect(dialect) {}

  // Appends the text pieces found in this part of the body to `pieces`.
  State feed(std::string_view bytes, std::vector<std::string>& pieces);
  // The body is complete: a last line without a line end still counts. When
  // no text came, the fallback body's text is the one piece; no text at all
  // is emptyResponse.
  std::expected<void, TalvoAIClientError> finish(std::vector<std::string>& pieces);

  State state() const { return current; }
  bool hasProducedText() const { return producedText; }

private:
  void handleLine(std::string_view line, std::vector<std::string>& pieces);

  TalvoAIWireDialect dialect;
  State current = State::reading;
  TalvoAILineSplitter lines{maxLineBytes};
  std::string fallback; // JSON-looking lines, joined without separator
  bool producedText = false;
};
