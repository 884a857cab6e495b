/*
 * Turns commands, answers and reports into bytes for the socket and back, and refuses a length or
 * size out of range before it is used. A request goes through readRequest, which reads the header,
 * has checkedRequest judge it and only then makes room for the payload. An answer's header is
 * judged by checkedAnswer against the command that was asked, and its payload then by the matching
 * decode function. Numbers are copied in the machine's own byte order, so both ends must run on
 * the same kind of machine. Nothing is kept between calls.
 */
#include "grivlo/HelperProtocol.h"

#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "grivlo/PictureFormat.h"
#include "runtime/GLibOwnership.h"

namespace grivlo::helper {
namespace {

// Waits for every byte; false at the end of the stream or on an error. The
// wait is a poll for bytes, not a blocking read: a reader asleep in read is
// woken each time the browser takes an answer off the socket (room to write
// came back), once a frame, for nothing.
bool readAll(int socket, std::uint8_t* data, std::size_t size) {
  // A size of 0 succeeds without touching the socket or the pointer, which is how commands without
  // a payload pass.
  while (size > 0) {
    const ssize_t got = ::recv(socket, data, size, MSG_DONTWAIT);
    if (got > 0) {
      data += got;
      size -= static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // No time limit: the reader sleeps until bytes come. When the other end closes, poll wakes
      // too and the next recv returns 0, which ends in the last branch.
      pollfd entry{socket, POLLIN, 0};
      if (::poll(&entry, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

constexpr std::uint32_t statusFailed = 0;
constexpr std::uint32_t statusDone = 1;
constexpr std::size_t sizeFieldBytes = 8;

// put and take copy with memcpy because a field may lie at an unaligned address, and move the
// pointer past it. The order of the calls is therefore the layout on the wire: an encode function
// and its decoder must list the same fields in the same order and types. Neither checks for room,
// so the caller must have done so.
template <typename T>
void put(std::uint8_t*& out, T value) {
  std::memcpy(out, &value, sizeof value);
  out += sizeof value;
}

template <typename T>
T take(const std::uint8_t*& in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

// The format must be known even when there are no pixels. Both sides are held to 512 before they
// are multiplied, so the product cannot overflow; 512 by 512 at 4 bytes a pixel is 1,048,576
// bytes, exactly one slot. An empty picture passes only without pixels.
bool fitsFrame(std::uint32_t width, std::uint32_t height, bool pixelsValid, std::uint32_t format) {
  if (!pictureFormatFromRaw(static_cast<std::int32_t>(format))) return false;
  if (width > SharedLayout::maxFrameSide || height > SharedLayout::maxFrameSide) return false;
  if (!pixelsValid) return true;
  return width > 0 && height > 0 &&
         std::size_t(width) * height * bytesPerPixel(PictureFormat(format)) <= SharedLayout::frameBytes;
}

// A command not listed here may carry no payload at all, so a new command with one needs its own
// case.
std::uint64_t requestLimit(Command command) {
  switch (command) {
  case Command::create: return PayloadLimits::folder;
  case Command::loadROM: return PayloadLimits::rom;
  case Command::saveState:
  case Command::saveBattery: return sizeFieldBytes;
  case Command::loadState: return PayloadLimits::state;
  case Command::loadBattery: return PayloadLimits::battery;
  default: return 0;
  }
}

// Relies on the commands being numbered without gaps from create to quit; a new one has to go
// between those two.
bool knownCommand(std::uint32_t raw) {
  return raw >= std::uint32_t(Command::create) && raw <= std::uint32_t(Command::quit);
}

} // namespace

bool answers(Command command) { return command != Command::setKeys && command != Command::quit; }

void writeHeader(const Header& header, std::uint8_t* out) {
  put(out, header.command);
  put(out, header.value);
  put(out, header.length);
}

Header readHeader(std::span<const std::uint8_t, headerSize> bytes) {
  const std::uint8_t* in = bytes.data();
  Header header;
  header.command = take<std::uint32_t>(in);
  header.value = take<std::uint32_t>(in);
  header.length = take<std::uint64_t>(in);
  return header;
}

std::chrono::milliseconds deadlineFor(Command command) {
  switch (command) {
  case Command::create: return CallDeadlines::start;
  case Command::loadROM: return CallDeadlines::loadROM;
  case Command::setKeys: return CallDeadlines::input;
  case Command::runFrame: return CallDeadlines::frame;
  case Command::stateSize:
  case Command::saveState:
  case Command::loadState: return CallDeadlines::state;
  case Command::batterySize:
  case Command::saveBattery:
  case Command::loadBattery: return CallDeadlines::battery;
  case Command::quit: return CallDeadlines::quit;
  }
  // Reached only by a value outside the enumeration, since every command has its case above.
  return CallDeadlines::input;
}

std::optional<Header> checkedRequest(const Header& header) {
  if (!knownCommand(header.command)) return std::nullopt;
  const auto command = Command(header.command);
  if (header.length > requestLimit(command)) return std::nullopt;
  // The limit above lets shorter payloads through, but the size field must be whole: 7 bytes are
  // refused here.
  if ((command == Command::saveState || command == Command::saveBattery) && header.length != sizeFieldBytes)
    return std::nullopt;
  if (command == Command::runFrame && header.value >= SharedLayout::pictureSlots) return std::nullopt;
  return header;
}

// Each command sets how long its answer may be, and `exact` says whether that is the only length
// or the largest. A done loadROM must bring exactly 36 bytes, a failed one up to 256 bytes of
// text. If saveState asked for 1000 bytes, a done answer must have 1000 and a failed one 0.
std::optional<Header> checkedAnswer(const Header& header, Command asked, std::uint64_t requestedSize) {
  if (header.command != std::uint32_t(asked) || !answers(asked)) return std::nullopt;
  if (header.value != statusFailed && header.value != statusDone) return std::nullopt;
  const bool done = header.value == statusDone;
  std::uint64_t allowed = 0;
  bool exact = false;
  switch (asked) {
  case Command::create: allowed = done ? createReportHeadSize + PayloadLimits::text : 0; break;
  case Command::loadROM:
    allowed = done ? gameReportSize : PayloadLimits::text;
    exact = done;
    break;
  case Command::runFrame:
    allowed = done ? frameReportSize : 0;
    exact = true;
    break;
  case Command::stateSize:
  case Command::batterySize:
    // The size queries have no failed form, so status 0 counts as malformed.
    if (!done) return std::nullopt;
    allowed = sizeFieldBytes;
    exact = true;
    break;
  case Command::saveState:
  case Command::saveBattery: {
    const std::uint64_t limit = asked == Command::saveState ? PayloadLimits::state : PayloadLimits::battery;
    if (done && requestedSize > limit) return std::nullopt;
    allowed = done ? requestedSize : 0;
    exact = true;
    break;
  }
  // loadState and loadBattery end here with a bare status; setKeys and quit were turned away at
  // the top.
  default:
    allowed = 0;
    exact = true;
    break;
  }
  if (exact ? header.length != allowed : header.length > allowed) return std::nullopt;
  return header;
}

std::string encode(const CreateReport& report) {
  std::string bytes(createReportHeadSize, '\0');
  std::memcpy(bytes.data(), &report.confinement, createReportHeadSize);
  // The cut counts bytes and may split a UTF-8 character; decodeText mends that on the other side.
  bytes += report.version.substr(0, PayloadLimits::text);
  return bytes;
}

// `out` must have room for gameReportSize bytes: two doubles and five 32-bit fields, 16 + 20 = 36.
void encode(const GameReport& report, std::uint8_t* out) {
  put(out, report.fps);
  put(out, report.aspect);
  put(out, report.sampleRate);
  put(out, report.width);
  put(out, report.height);
  put(out, report.pixelsValid);
  put(out, report.pictureFormat);
}

void encode(const FrameReport& report, std::uint8_t* out) {
  put(out, report.width);
  put(out, report.height);
  put(out, report.pixelsValid);
  put(out, report.audioFrames);
  put(out, report.pictureFormat);
}

void encodeSize(std::uint64_t size, std::uint8_t* out) { put(out, size); }

std::optional<CreateReport> decodeCreateReport(std::span<const std::uint8_t> payload) {
  if (payload.size() < createReportHeadSize) return std::nullopt;
  CreateReport report;
  std::memcpy(&report.confinement, payload.data(), createReportHeadSize);
  report.version = decodeText(payload.subspan(createReportHeadSize));
  return report;
}

std::optional<GameReport> decodeGameReport(std::span<const std::uint8_t> payload) {
  if (payload.size() != gameReportSize) return std::nullopt;
  const std::uint8_t* in = payload.data();
  GameReport report;
  report.fps = take<double>(in);
  report.aspect = take<double>(in);
  report.sampleRate = take<std::int32_t>(in);
  report.width = take<std::uint32_t>(in);
  report.height = take<std::uint32_t>(in);
  report.pixelsValid = take<std::uint32_t>(in);
  report.pictureFormat = take<std::uint32_t>(in);
  // pixelsValid is tested as a number first, because fitsFrame takes it as a bool and would treat
  // 2 like 1.
  if (report.pixelsValid > 1 || !fitsFrame(report.width, report.height, report.pixelsValid, report.pictureFormat))
    return std::nullopt;
  return report;
}

std::optional<FrameReport> decodeFrameReport(std::span<const std::uint8_t> payload) {
  if (payload.size() != frameReportSize) return std::nullopt;
  const std::uint8_t* in = payload.data();
  FrameReport report;
  report.width = take<std::uint32_t>(in);
  report.height = take<std::uint32_t>(in);
  report.pixelsValid = take<std::uint32_t>(in);
  report.audioFrames = take<std::uint32_t>(in);
  report.pictureFormat = take<std::uint32_t>(in);
  if (report.pixelsValid > 1 || !fitsFrame(report.width, report.height, report.pixelsValid, report.pictureFormat))
    return std::nullopt;
  // A stereo frame is two 16-bit samples, 4 bytes: 16384 frames fill the 65,536 bytes of sound
  // exactly, and one more is refused.
  if (std::size_t(report.audioFrames) * 2 * sizeof(std::int16_t) > SharedLayout::audioBytes) return std::nullopt;
  return report;
}

std::optional<std::uint64_t> decodeSize(std::span<const std::uint8_t> payload) {
  if (payload.size() != sizeFieldBytes) return std::nullopt;
  const std::uint8_t* in = payload.data();
  return take<std::uint64_t>(in);
}

std::string decodeText(std::span<const std::uint8_t> payload) {
  if (payload.empty()) return {};
  const auto* begin = reinterpret_cast<const char*>(payload.data());
  // The payload need not end in a NUL, so the search stops at its size. The mended text can be
  // longer than the payload, as a bad byte becomes a three-byte replacement character.
  const std::size_t length = ::strnlen(begin, payload.size());
  return runtime::GLibText(g_utf8_make_valid(begin, static_cast<gssize>(length))).str();
}

std::optional<Header> readRequest(int socket, std::vector<std::uint8_t>& payload) {
  std::uint8_t raw[headerSize];
  if (!readAll(socket, raw, sizeof raw)) return std::nullopt;
  const auto header = checkedRequest(readHeader(std::span<const std::uint8_t, headerSize>(raw)));
  if (!header) return std::nullopt;
  // Sized only after the check, so a header cannot ask for more than the command's limit, at most
  // 64 MiB. When the read below fails, `payload` may be partly filled and must not be used.
  payload.resize(static_cast<std::size_t>(header->length));
  if (!readAll(socket, payload.data(), payload.size())) return std::nullopt;
  return header;
}

} // namespace grivlo::helper
