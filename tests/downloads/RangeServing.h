/*
 * Builds the answer to a range request from one string, correct or wrong in a chosen way, and runs
 * a small socket server that cuts its connection halfway. Both read the offset through the same
 * parser, which takes only open-ended ranges, and both describe the file with inclusive byte
 * positions. The first returns a response for the loopback server to send; the second writes raw
 * HTTP itself, so that the connection can end before the announced length.
 */
#pragma once
// Answers to range requests for one file's content, in the ways servers get
// them right and wrong, and a server that breaks the connection mid-body.
#include <gio/gio.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "support/BlockingSocketServer.h"
#include "support/LoopbackServer.h"

namespace downloadtest {

enum class RangeAnswer {
  partial,
  ignoresRange,
  notSatisfiable,
  wrongStart,
  unknownTotal,
  wrongTotal,
  // Only the header claims compression; the body stays plain.
  gzip,
  endsEarly,  // a range that stops before the file's last byte
  shortBody,  // a range of the whole rest, with half of it sent (chunked, so no length gives it away)
  pastItsEnd, // the rest, then bytes past the range's end (chunked)
};

// The offset of a "bytes=<offset>-" Range header.
inline std::optional<std::int64_t> requestedOffset(const testsupport::LoopbackRequest& request) {
  const auto range = request.header("Range");
  // A closed range such as "bytes=0-99" or a suffix such as "bytes=-500" counts as no offset, and
  // rangeAnswer() then sends the whole file.
  if (!range || !range->starts_with("bytes=") || !range->ends_with("-")) return std::nullopt;
  std::int64_t offset = 0;
  const char* begin = range->data() + 6;
  const char* end = range->data() + range->size() - 1;
  // Parsing has to stop exactly at the closing dash, so "bytes=90x-" is turned down.
  if (std::from_chars(begin, end, offset).ptr != end) return std::nullopt;
  return offset;
}

inline testsupport::LoopbackResponse rangeAnswer(const std::string& content,
                                                 const testsupport::LoopbackRequest& request,
                                                 RangeAnswer answer = RangeAnswer::partial) {
  testsupport::LoopbackResponse response;
  response.contentType = "application/octet-stream";
  const auto offset = requestedOffset(request);
  if (!offset || answer == RangeAnswer::ignoresRange) {
    response.body = content;
    return response;
  }
  const auto size = static_cast<std::int64_t>(content.size());
  // An offset at or past the end leaves nothing to send, so it gets a 416 whichever answer was
  // asked for, apart from ignoresRange above.
  if (answer == RangeAnswer::notSatisfiable || *offset >= size) {
    response.status = 416;
    response.headers = {{"Content-Range", "bytes */" + std::to_string(size)}};
    return response;
  }
  const std::int64_t start = answer == RangeAnswer::wrongStart ? 0 : *offset;
  // The last position is inclusive, hence size - 1 here and + 1 in the length below. For offset
  // 90,000 of 300,000, the early end is 195,000.
  const std::int64_t last = answer == RangeAnswer::endsEarly ? (start + size) / 2 : size - 1;
  response.status = 206;
  response.body = content.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(last - start + 1));
  // Only the chunks are shortened. The Content-Range below still promises the full range, and that
  // mismatch is the point of this answer.
  if (answer == RangeAnswer::shortBody) response.chunks = {response.body.substr(0, response.body.size() / 2)};
  if (answer == RangeAnswer::pastItsEnd) response.chunks = {response.body + std::string(5000, 'X')};
  std::string total = std::to_string(size);
  if (answer == RangeAnswer::unknownTotal) total = "*";
  if (answer == RangeAnswer::wrongTotal) total = std::to_string(size + 10);
  response.headers = {{"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(last) + "/" + total}};
  if (answer == RangeAnswer::gzip) response.headers.emplace_back("Content-Encoding", "gzip");
  return response;
}

// A server that announces the rest of the file and closes the connection
// after half of it.
class BreakingServer {
public:
  explicit BreakingServer(const std::string& content)
      : count(std::make_shared<std::atomic<int>>(0)),
        server([content, count = count](GSocketConnection* connection) { breakOff(content, *count, connection); }) {}
  std::string url() const { return server.url("/file"); }
  int requestCount() const { return *count; }

private:
  static void breakOff(const std::string& content, std::atomic<int>& count, GSocketConnection* connection) {
    ++count;
    char buffer[4096];
    // One read of up to 4,095 bytes has to contain the Range header, which is enough for the short
    // requests of these tests.
    const gssize got = g_input_stream_read(g_io_stream_get_input_stream(G_IO_STREAM(connection)), buffer,
                                           sizeof buffer - 1, nullptr, nullptr);
    testsupport::LoopbackRequest request;
    const std::string text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (auto at = text.find("Range: "); at != std::string::npos) {
      // The 7 skips "Range: ", and the value runs up to the end of that header line.
      request.headers.emplace_back("Range", text.substr(at + 7, text.find("\r\n", at) - at - 7));
    }
    const std::int64_t offset = requestedOffset(request).value_or(0);
    const std::string rest = content.substr(static_cast<std::size_t>(offset));
    // With offset 90,000 of 300,000, the head announces 210,000 bytes but only 105,000 follow. The
    // client can therefore tell a broken connection from a finished body.
    const std::string head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(offset) + "-" +
                             std::to_string(content.size() - 1) + "/" + std::to_string(content.size()) +
                             "\r\nContent-Length: " + std::to_string(rest.size()) + "\r\n\r\n" +
                             rest.substr(0, rest.size() / 2);
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, head.data(), head.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  }

  // Declared before the server because members are initialised in this order, and the server's
  // handler copies this pointer.
  std::shared_ptr<std::atomic<int>> count;
  testsupport::BlockingSocketServer server;
};

} // namespace downloadtest
