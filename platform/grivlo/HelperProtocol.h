#pragma once
// What the browser and a game's helper process say to each other. Commands
// and their answers travel over a stream socket as a 16-byte header and a
// payload; pictures and sound go through one shared memory block the browser
// makes. Everything the helper sends is outside input to the browser: every
// length and size is checked here before anything is read or copied.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grivlo::helper {

// The helper's end of the socket and the shared block, at fixed numbers.
inline constexpr int channelDescriptor = 3;
inline constexpr int sharedDescriptor = 4;
// The helper's only argument, when the browser checks that it starts at all in
// a sandbox: it ends at once with status 0.
inline constexpr const char* probeArgument = "--probe";

enum class Command : std::uint32_t {
  create = 1,  // value: console; payload: the core's private folder. Answer: status, CreateReport
  loadROM,     // payload: ROM. Answer: status, GameReport or the refusal's text
  setKeys,     // value: key mask. No answer
  runFrame,    // value: the picture slot to draw in. Answer: status, FrameReport; picture and sound in the shared block
  stateSize,   // Answer: 8-byte size
  saveState,   // payload: 8-byte size. Answer: status, exactly that many bytes
  loadState,   // payload: state. Answer: status
  batterySize, // Answer: 8-byte size
  saveBattery, // payload: 8-byte size. Answer: status, exactly that many bytes
  loadBattery, // payload: battery. Answer: status
  quit,        // No answer; the helper ends
};
bool answers(Command command);

struct Header {
  std::uint32_t command = 0;
  std::uint32_t value = 0; // the console, a key mask or, in an answer, the status
  std::uint64_t length = 0;
};
inline constexpr std::size_t headerSize = 16;
void writeHeader(const Header& header, std::uint8_t* out);
Header readHeader(std::span<const std::uint8_t, headerSize> bytes);

// The shared block: two picture slots at the largest size, then sound. Each
// frame is drawn in the slot the browser names, in the core's own pixel
// format, the other one keeping the frame before, so the browser hands
// pictures on without copying or converting them.
struct SharedLayout {
  static constexpr std::uint32_t maxFrameSide = 512;
  static constexpr std::uint32_t pictureSlots = 2;
  static constexpr std::size_t frameOffset = 0;
  static constexpr std::size_t frameBytes = std::size_t(maxFrameSide) * maxFrameSide * 4;
  static constexpr std::size_t slotOffset(std::uint32_t slot) { return frameOffset + slot * frameBytes; }
  static constexpr std::size_t audioFrameCapacity = 16384; // stereo frames
  static constexpr std::size_t audioOffset = frameOffset + pictureSlots * frameBytes;
  static constexpr std::size_t audioBytes = audioFrameCapacity * 2 * sizeof(std::int16_t);
  static constexpr std::size_t totalBytes = audioOffset + audioBytes;
};

// The largest payloads either side accepts.
struct PayloadLimits {
  static constexpr std::uint64_t rom = 64u * 1024 * 1024;
  static constexpr std::uint64_t state = 16u * 1024 * 1024;
  static constexpr std::uint64_t battery = 16u * 1024 * 1024;
  static constexpr std::uint64_t folder = 4096;
  static constexpr std::uint64_t text = 256;
};

// How long the browser waits for each kind of call before it ends the helper.
// Generous: a helper past one of these is hung, not busy. Starting a core and
// loading a game run off the main thread behind a player that can be closed,
// and on a busy machine they take many times their usual second, so they wait
// a minute rather than fail a game that is merely slow.
struct CallDeadlines {
  static constexpr std::chrono::milliseconds start{60000}; // start, copy and load the core
  static constexpr std::chrono::milliseconds loadROM{60000};
  static constexpr std::chrono::milliseconds input{2000};
  static constexpr std::chrono::milliseconds frame{2000};
  static constexpr std::chrono::milliseconds state{5000};
  static constexpr std::chrono::milliseconds battery{5000};
  static constexpr std::chrono::milliseconds quit{2000};
};
std::chrono::milliseconds deadlineFor(Command command);

// A request header as the helper accepts it: a known command, a length
// within that command's limit. None otherwise.
std::optional<Header> checkedRequest(const Header& header);
// An answer header as the browser accepts it: the command it asked, a status
// of 0 or 1, a length within what that command may answer. `requestedSize`
// is the size a saveState or saveBattery asked for.
std::optional<Header> checkedAnswer(const Header& header, Command asked, std::uint64_t requestedSize = 0);

// The helper's reading of its socket, one request at a time: the checked
// header, with its payload read whole into `payload`. None once the socket
// ends or fails, or a header is malformed (the helper then ends).
std::optional<Header> readRequest(int socket, std::vector<std::uint8_t>& payload);

// What shuts a helper in, as bits: the helper reports the layers it applied
// itself in its CreateReport; the browser adds the namespaces it started it in.
struct Confinement {
  static constexpr std::uint32_t noNewPrivileges = 1u << 0;  // no setuid gains, needed by the two below
  static constexpr std::uint32_t systemCallFilter = 1u << 1; // seccomp: no exec, sockets, namespaces, tracing
  static constexpr std::uint32_t fileRules = 1u << 2;        // Landlock: system libraries read-only, its folder
  static constexpr std::uint32_t networkRules = 1u << 3;     // Landlock: no TCP connect or bind
  static constexpr std::uint32_t namespaces = 1u << 4;       // bubblewrap: its own mounts, network and processes
  static constexpr std::uint32_t helperLayers = noNewPrivileges | systemCallFilter | fileRules | networkRules;
};

// The answer to create: the helper's confinement, then the core's version text.
struct CreateReport {
  std::uint32_t confinement = 0;
  std::string version;
};
inline constexpr std::size_t createReportHeadSize = 4;

struct GameReport {
  double fps = 0;
  double aspect = 0;
  std::int32_t sampleRate = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pixelsValid = 0;
  std::uint32_t pictureFormat = 0; // TQ_EMU_PICTURE_*
};
struct FrameReport {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pixelsValid = 0;
  std::uint32_t audioFrames = 0;
  std::uint32_t pictureFormat = 0;
};
inline constexpr std::size_t gameReportSize = 36;
inline constexpr std::size_t frameReportSize = 20;

// At most createReportHeadSize + PayloadLimits::text bytes.
std::string encode(const CreateReport& report);
void encode(const GameReport& report, std::uint8_t* out);
void encode(const FrameReport& report, std::uint8_t* out);
void encodeSize(std::uint64_t size, std::uint8_t* out);

// Decoded answers; none when the payload has the wrong length, a picture or
// sound size does not fit the shared block or the pixel format is unknown.
std::optional<CreateReport> decodeCreateReport(std::span<const std::uint8_t> payload);
std::optional<GameReport> decodeGameReport(std::span<const std::uint8_t> payload);
std::optional<FrameReport> decodeFrameReport(std::span<const std::uint8_t> payload);
std::optional<std::uint64_t> decodeSize(std::span<const std::uint8_t> payload);
// Text up to its first NUL, made valid UTF-8.
std::string decodeText(std::span<const std::uint8_t> payload);

} // namespace grivlo::helper
