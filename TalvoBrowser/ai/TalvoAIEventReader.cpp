/*
 * Runs the body's bytes through the line splitter and sorts each line: a data payload is parsed
 * and its text becomes a piece, a line that looks like bare JSON is kept, and other lines are
 * dropped. The state leaves reading at most once, for done or tooLarge, and feed then ignores its
 * input. After the last feed, finish handles the unended line and turns to the kept JSON only if
 * no event gave text.
 */
#include "ai/TalvoAIEventReader.h"

#include "ai/TalvoAIClient.h"
#include "foundation/AsciiText.h"

namespace {

constexpr std::string_view dataPrefix = "data:";
constexpr std::string_view doneMarker = "[DONE]";

// Blanks only (space and tab): a payload never holds a line end.
std::string_view trimmingBlanks(std::string_view text) { return foundation::trimmingCharacters(text, " \t\v\f"); }

} // namespace

TalvoAIEventReader::State TalvoAIEventReader::feed(std::string_view bytes, std::vector<std::string>& pieces) {
  if (current != State::reading) return current;
  const auto result = lines.feed(bytes, [&](std::string_view line) {
    handleLine(line, pieces);
    // Returning false stops the splitter at once, so bytes behind the done marker in the same
    // piece are not looked at.
    return current == State::reading;
  });
  if (result == TalvoAILineSplitter::Result::tooLarge) current = State::tooLarge;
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
    // Parsing with exceptions off gives a discarded value for bad JSON; that event is skipped and
    // reading goes on.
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
    // Checked before appending, so the kept text never grows past the cap.
    if (fallback.size() + line.size() > maxFallbackBytes) {
      current = State::tooLarge;
      return;
    }
    fallback.append(line);
  }
}

std::expected<void, TalvoAIClientError> TalvoAIEventReader::finish(std::vector<std::string>& pieces) {
  if (current == State::tooLarge) return std::unexpected(TalvoAIClientError::invalidResponse());
  if (current == State::reading) {
    if (const auto line = lines.takeRest(); !line.empty()) handleLine(line, pieces);
    if (current == State::tooLarge) return std::unexpected(TalvoAIClientError::invalidResponse());
  }
  // Returning here keeps an answer that already came in pieces from being delivered again through
  // the fallback.
  if (producedText) return {};
  if (auto text = TalvoAIClient::fallbackText(fallback, dialect); text && !text->empty()) {
    pieces.push_back(std::move(*text));
    producedText = true;
    return {};
  }
  return std::unexpected(TalvoAIClientError::emptyResponse());
}
