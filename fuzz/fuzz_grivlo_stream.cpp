// libFuzzer harness for the game helper's socket framing: the bytes the
// helper reads from its socket (readRequest: a header, checked, then its
// payload), sent through a real socket pair in pieces the input chooses and
// read until the stream ends or is refused. Input: the first byte sets the
// piece size (1 to 256), the rest is the stream. Aborts on a broken promise:
// - every request read is a known command, within its limit, with exactly
//   the payload its header names;
// - the requests read never take more bytes than were sent.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "grivlo/HelperProtocol.h"

using namespace grivlo::helper;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0];
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  // Sent in pieces while the helper's side reads, then the end of the stream;
  // a writer whose reader stopped early ends on the closed socket.
  std::thread writer([&] {
    for (std::size_t at = 1; at < size; at += piece) {
      const std::size_t length = std::min(piece, size - at);
      if (::send(ends[0], data + at, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) break;
    }
    ::shutdown(ends[0], SHUT_WR);
  });

  std::vector<std::uint8_t> payload;
  std::size_t taken = 0;
  while (const auto header = readRequest(ends[1], payload)) {
    fuzzCheck(header->command >= std::uint32_t(Command::create) && header->command <= std::uint32_t(Command::quit),
              "an unknown command read");
    fuzzCheck(checkedRequest(*header).has_value(), "a request read that the check refuses");
    fuzzCheck(payload.size() == header->length, "a payload not of its header's length");
    taken += headerSize + payload.size();
    fuzzCheck(taken <= size - 1, "more read than was sent");
  }
  ::close(ends[1]);
  writer.join();
  ::close(ends[0]);
  return 0;
}
