#pragma once
// One HTTP request as the Wi-Fi server reads it, and the reader that builds it
// from the bytes of one connection. Pure: no I/O, any thread.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "reader/transfer/ReaderWifiImportError.h"

using ReaderWifiHeaders = std::map<std::string, std::string>; // names lower-cased

// The header's value, or "" when absent.
std::string_view readerWifiHeader(const ReaderWifiHeaders& headers, std::string_view name);

struct ReaderWifiRequest {
  std::string method;        // upper-cased
  std::string path;          // the target up to its first "?"
  ReaderWifiHeaders headers; // the last of a repeated one
  std::string body;          // exactly content-length bytes

  // The header's value, or "" when absent.
  std::string_view header(std::string_view name) const { return readerWifiHeader(headers, name); }
  bool operator==(const ReaderWifiRequest&) const = default;
};

// A request head without its body: what the first CR LF CR LF closes.
struct ReaderWifiRequestHead {
  std::string method;
  std::string path;
  ReaderWifiHeaders headers;
  std::size_t contentLength = 0;
};

// The head's text (without the blank line). None when it is not UTF-8, the
// request line has fewer than two words, or a content length is there and is
// not decimal digits only (no sign, no spaces inside). An absent length is 0;
// one too large for any number reads as the largest.
std::optional<ReaderWifiRequestHead> parseReaderWifiRequestHead(std::string_view head);

// Gathers one request from the bytes of a connection as they arrive. The
// search for the head's end resumes where the last one stopped, so a request
// costs one pass over its bytes however it is cut.
class ReaderWifiRequestReader {
public:
  struct NeedMore {};
  using Outcome = std::variant<NeedMore, ReaderWifiRequest, ReaderWifiImportError>;

  // A head that has not ended within `maximumHeadBytes` is refused as too large.
  ReaderWifiRequestReader(std::size_t maximumBytes, std::size_t maximumHeadBytes);
  explicit ReaderWifiRequestReader(std::size_t maximumBytes) : ReaderWifiRequestReader(maximumBytes, maximumBytes) {}

  // Appends the bytes and says whether a request is complete. The request
  // comes out once; after it, further bytes are ignored (NeedMore). After an
  // error, every call gives the error again.
  Outcome append(std::string_view bytes);
  // The peer finished sending: what it sent is all there is.
  Outcome finish();
  std::size_t bufferedBytes() const { return buffer.size(); }
  // The head once it has arrived and passed, until the request comes out;
  // lets the owner refuse a request before reading its body.
  const ReaderWifiRequestHead* arrivedHead() const { return head && !failure && !handedOut ? &*head : nullptr; }
  // The head as it was read, also when it was refused: whom an answer is for.
  const ReaderWifiRequestHead* parsedHead() const { return head ? &*head : nullptr; }
  // Up to `maximum` of the body's first bytes while it arrives.
  std::string_view bodyPrefix(std::size_t maximum) const {
    if (!bodyStart || failure || handedOut || buffer.size() < *bodyStart) return {};
    return std::string_view(buffer).substr(*bodyStart, maximum);
  }
  // After a refusal for the length its head announced: the body's first bytes that came with the head,
  // where the owner may look for the file's name.
  std::string_view refusedBodyStart() const { return oversizedBodyStart; }
  // The owner wants the body the head announced: room for all of it at once
  // (nothing is set aside before the owner has looked at the head).
  void expectBody();

private:
  Outcome evaluate();
  Outcome fail(ReaderWifiImportError error);

  std::size_t maximumBytes;
  std::size_t maximumHeadBytes;
  std::string buffer;
  std::size_t headSearchFrom = 0;
  std::optional<std::size_t> bodyStart;
  std::optional<ReaderWifiRequestHead> head;
  std::optional<ReaderWifiImportError> failure;
  std::string oversizedBodyStart;
  bool handedOut = false;
};
