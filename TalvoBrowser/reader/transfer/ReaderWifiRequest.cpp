/*
 * Builds an HTTP request from bytes that arrive in pieces of any size. append and finish both lead
 * to evaluate, which first looks for the blank line after the head, parses the head once and then
 * waits for the announced number of body bytes. The buffer is shared by all these steps, and
 * bodyStart marks the point where head turns into body. A reader ends in one of two states, failed
 * or handed out, and both are checked before new bytes are looked at.
 */
#include "reader/transfer/ReaderWifiRequest.h"

#include <glib.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/AsciiText.h"

namespace {

constexpr std::string_view headEnd = "\r\n\r\n";
constexpr std::string_view lineEnd = "\r\n";

// Spaces and tabs around header names and values.
std::string_view trimmed(std::string_view text) { return foundation::trimmingCharacters(text, " \t"); }

// A length is decimal digits and nothing else. Too many digits for any
// number saturate, so they read as over every cap rather than as garbage.
std::optional<std::size_t> contentLength(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::size_t>(c - '0');
    // Tested before multiplying, as the product itself could wrap around. If the largest number
    // were 255, then 25 followed by 5 gives 255, while 25 followed by 6 is over (249 / 10 = 24)
    // and saturates. A saturated value stays so for the remaining digits.
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10)
      value = std::numeric_limits<std::size_t>::max();
    else
      value = value * 10 + digit;
  }
  return value;
}

} // namespace

// `name` must be lower case, like the keys the parser stores. The view points into `headers` and
// is good for as long as that entry lives.
std::string_view readerWifiHeader(const ReaderWifiHeaders& headers, std::string_view name) {
  const auto found = headers.find(std::string(name));
  return found == headers.end() ? std::string_view() : std::string_view(found->second);
}

std::optional<ReaderWifiRequestHead> parseReaderWifiRequestHead(std::string_view head) {
  if (!g_utf8_validate(head.data(), static_cast<gssize>(head.size()), nullptr)) return std::nullopt;
  ReaderWifiRequestHead parsed;
  std::size_t lineStart = 0;
  bool first = true;
  while (lineStart <= head.size()) {
    auto end = head.find(lineEnd, lineStart);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(lineStart, end - lineStart);
    lineStart = end + lineEnd.size();
    if (first) {
      first = false;
      std::vector<std::string_view> words;
      std::size_t at = 0;
      // Runs of spaces count as one, as empty words are not kept. "get /a?b=1 HTTP/1.1" gives the
      // method "GET" and the path "/a"; the third word is not looked at.
      while (at < line.size()) {
        const auto space = line.find(' ', at);
        const auto stop = space == std::string_view::npos ? line.size() : space;
        if (stop > at) words.push_back(line.substr(at, stop - at));
        at = stop + 1;
      }
      if (words.size() < 2) return std::nullopt;
      parsed.method = foundation::asciiUppercased(words[0]);
      parsed.path = std::string(words[1].substr(0, words[1].find('?')));
      continue;
    }
    const auto colon = line.find(':');
    // A line without a colon is passed over rather than failing the request. Otherwise the first
    // colon splits it, so a value may contain more of them.
    if (colon == std::string_view::npos) continue;
    parsed.headers[foundation::asciiLowercased(trimmed(line.substr(0, colon)))] =
        std::string(trimmed(line.substr(colon + 1)));
  }
  if (first) return std::nullopt;
  if (const auto length = parsed.headers.find("content-length"); length != parsed.headers.end()) {
    const auto value = contentLength(length->second);
    if (!value) return std::nullopt;
    parsed.contentLength = *value;
  }
  return parsed;
}

// The head's limit is held to the whole request's. append stores at most maximumBytes + 1 bytes,
// so with a larger head limit a head without an end would never exceed it and the reader would ask
// for more for ever.
ReaderWifiRequestReader::ReaderWifiRequestReader(std::size_t maximumBytes, std::size_t maximumHeadBytes)
    : maximumBytes(maximumBytes), maximumHeadBytes(std::min(maximumHeadBytes, maximumBytes)) {}

void ReaderWifiRequestReader::expectBody() {
  // The sum is at most maximumBytes, because evaluate has refused anything larger before
  // arrivedHead gives a head.
  if (const auto* arrived = arrivedHead()) buffer.reserve(*bodyStart + arrived->contentLength);
}

ReaderWifiRequestReader::Outcome ReaderWifiRequestReader::append(std::string_view bytes) {
  if (failure) return *failure;
  if (handedOut) return NeedMore{};
  // Only what can still belong to the request is kept; one byte over the cap is enough to know.
  const std::size_t room = maximumBytes + 1 - std::min(buffer.size(), maximumBytes + 1);
  // Example: with a cap of 100 and 95 bytes held, 6 of 20 new bytes are kept.
  buffer.append(bytes.substr(0, std::min(bytes.size(), room)));
  return evaluate();
}

ReaderWifiRequestReader::Outcome ReaderWifiRequestReader::finish() {
  if (failure) return *failure;
  if (handedOut) return NeedMore{};
  auto outcome = evaluate();
  if (!std::holds_alternative<NeedMore>(outcome)) return outcome;
  // append has already handed out a request that was complete, so still needing more here means
  // the head or body was cut short.
  failure = ReaderWifiImportError::invalidRequest;
  return *failure;
}

// Gives the buffer's memory back at once, as the reader may outlive the refusal. `head` and
// oversizedBodyStart are left alone, so parsedHead and refusedBodyStart can still answer.
ReaderWifiRequestReader::Outcome ReaderWifiRequestReader::fail(ReaderWifiImportError error) {
  failure = error;
  buffer.clear();
  buffer.shrink_to_fit();
  return error;
}

ReaderWifiRequestReader::Outcome ReaderWifiRequestReader::evaluate() {
  if (!bodyStart) {
    // The end may straddle the last cut: the next search starts three bytes back.
    const auto found = buffer.find(headEnd, headSearchFrom);
    if (found == std::string::npos) {
      // Three bytes, one fewer than the pattern, are searched again: when the buffer ends in CR LF
      // CR, the LF that completes it may come with the next bytes.
      headSearchFrom = buffer.size() >= headEnd.size() - 1 ? buffer.size() - (headEnd.size() - 1) : 0;
      if (buffer.size() > maximumHeadBytes) return fail(ReaderWifiImportError::requestTooLarge);
      return NeedMore{};
    }
    // A single large piece can bring the end of a head that is already over its limit, so the
    // limit is checked here as well.
    if (found + headEnd.size() > maximumHeadBytes) return fail(ReaderWifiImportError::requestTooLarge);
    head = parseReaderWifiRequestHead(std::string_view(buffer).substr(0, found));
    if (!head) return fail(ReaderWifiImportError::invalidRequest);
    // The test below subtracts instead of adding, because a saturated content length plus
    // bodyStart would wrap around and look small.
    bodyStart = found + headEnd.size();
    // A request that says it is larger than the cap is refused before its body comes.
    if (*bodyStart > maximumBytes || head->contentLength > maximumBytes - *bodyStart) {
      // Copied before fail, which empties the buffer.
      oversizedBodyStart = buffer.substr(*bodyStart);
      return fail(ReaderWifiImportError::requestTooLarge);
    }
  }
  if (buffer.size() - *bodyStart < head->contentLength) return NeedMore{};
  // The body keeps the buffer: copying tens of megabytes costs more than reading them.
  buffer.erase(*bodyStart + head->contentLength);
  // Front last, since bodyStart and the length above count from the start of the untrimmed buffer.
  // Bytes beyond the announced length are already gone.
  buffer.erase(0, *bodyStart);
  ReaderWifiRequest request{std::move(head->method), std::move(head->path), std::move(head->headers),
                            std::move(buffer)};
  // A moved-from string has no promised content; this makes bufferedBytes report 0.
  buffer = {};
  handedOut = true;
  return request;
}
