#include "ai/TalvoAIEventReader.h"

#include <cstring>

#include "ai/TalvoAIClient.h"
#include "foundation/AsciiText.h"

namespace {

constexpr std::string_view dataPrefix = "data:";
constexpr std::string_view doneMarker = "[DONE]";

// Blanks only (space and tab): a payload never holds a line end.
std::string_view trimmingBlanks(std::string_view text) { return foundation::trimmingCharacters(text, " \t\v\f"); }

const char* findLineEnd(const char* begin, const char* end) {
  for (const char* at = begin; at < end; ++at) {
    if (*at == '\n' || *at == '\r') return at;
  }
  return end;
}

} // namespace

TalvoAIEventReader::State TalvoAIEventReader::feed(std::string_view bytes, std::vector<std::string>& pieces) {
  const char* at = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (current == State::reading && at < end) {
    const char* lineEnd = findLineEnd(at, end);
    if (lineEnd == end) {
      if (partial.size() + static_cast<std::size_t>(end - at) > maxLineBytes) {
        current = State::tooLarge;
        break;
      }
      partial.append(at, end);
      break;
    }
    // A CR and the LF after it (perhaps in the next piece) make one line end; the
    // empty line between them is skipped like every empty line.
    if (partial.size() + static_cast<std::size_t>(lineEnd - at) > maxLineBytes) {
      current = State::tooLarge;
      break;
    }
    if (partial.empty()) {
      handleLine(std::string_view(at, static_cast<std::size_t>(lineEnd - at)), pieces);
    } else {
      partial.append(at, lineEnd);
      std::string line = std::move(partial);
      partial.clear();
      handleLine(line, pieces);
    }
    at = lineEnd + 1;
  }
  return current;
}

void TalvoAIEventReader::handleLine(std::string_view line, std::vector<std::string>& pieces) {
  if (line.empty() || current != State::reading) return;
  if (line.starts_with(dataPrefix)) {
    const std::string_view payload = trimmingBlanks(line.substr(dataPrefix.size()));
    if (payload == doneMarker) {
      current = State::done;
      return;
    }
    const auto event = nlohmann::json::parse(payload, nullptr, false);
    if (event.is_discarded() || !event.is_object()) return;
    auto text = TalvoAIClient::delta(event, dialect);
    if (text && !text->empty()) {
      producedText = true;
      pieces.push_back(std::move(*text));
    }
    return;
  }
  if (line.front() == '{' || line.front() == '[') {
    if (fallback.size() + line.size() > maxFallbackBytes) {
      current = State::tooLarge;
      return;
    }
    fallback.append(line);
  }
}

std::expected<void, TalvoAIClientError> TalvoAIEventReader::finish(std::vector<std::string>& pieces) {
  if (current == State::tooLarge) return std::unexpected(TalvoAIClientError::invalidResponse());
  if (current == State::reading && !partial.empty()) {
    std::string line = std::move(partial);
    partial.clear();
    handleLine(line, pieces);
    if (current == State::tooLarge) return std::unexpected(TalvoAIClientError::invalidResponse());
  }
  if (producedText) return {};
  if (auto text = TalvoAIClient::fallbackText(fallback, dialect); text && !text->empty()) {
    pieces.push_back(std::move(*text));
    producedText = true;
    return {};
  }
  return std::unexpected(TalvoAIClientError::emptyResponse());
}
