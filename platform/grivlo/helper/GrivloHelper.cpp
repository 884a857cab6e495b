// talvo-grivlo: runs one game's core for the browser. Started by Grivlo with
// its socket and the shared block at fixed descriptor numbers; reads one
// command at a time and answers it; ends when the browser says so, closes the
// socket, or dies (the kernel ends it then). It shuts itself in
// (HelperConfinement) once the core is loaded, before the core starts.
#include "grivlo/CoreDirectory.h"
#include "grivlo/HelperProtocol.h"
#include "grivlo/LocalCore.h"
#include "helper/HelperConfinement.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace grivlo::helper;
namespace local = grivlo::local;

namespace {

constexpr int exitBadStart = 2;
static_assert(SharedLayout::frameBytes >= local::largestPictureBytes, "a core's picture fits the shared block");
constexpr std::uint32_t statusFailed = 0;
constexpr std::uint32_t statusDone = 1;

// send may take only part of the data, so each round goes on from where the last one stopped.
// MSG_NOSIGNAL makes a closed peer an error return, which ends in false.
bool writeAll(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(channelDescriptor, data, size, MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// Answers up to this size leave in one write, so the browser wakes once for them.
constexpr std::size_t singleWriteBytes = 4096;

// The result tells whether the answer could be sent, not whether the command worked; that is what
// done carries to the browser. A payload of 4096 bytes still shares the header's buffer, one of
// 4097 goes out in a second write.
bool answer(Command command, bool done, const std::uint8_t* payload = nullptr, std::size_t length = 0) {
  std::uint8_t message[headerSize + singleWriteBytes];
  writeHeader({std::uint32_t(command), done ? statusDone : statusFailed, length}, message);
  if (length > singleWriteBytes) return writeAll(message, headerSize) && writeAll(payload, length);
  if (length > 0) std::memcpy(message + headerSize, payload, length);
  return writeAll(message, headerSize + length);
}

// Longer text is cut at the limit rather than refused.
bool answerText(Command command, bool done, const std::string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), PayloadLimits::text);
  return answer(command, done, reinterpret_cast<const std::uint8_t*>(text.data()), length);
}

// Owns the core, which is destroyed with the session, but not the shared block, which main maps
// and which must outlive it. The picture fields describe the picture published last and are copied
// into the reports.
class Session {
public:
  explicit Session(std::uint8_t* shared) : shared(shared) {}
  ~Session() { local::destroy(emu); }

  // False when the browser can no longer be answered.
  bool handle(const Header& header, const std::vector<std::uint8_t>& payload) {
    const auto command = Command(header.command);
    if (command == Command::quit) return false;
    // Without a core, a command that expects an answer gets a failed one, so the browser is not
    // left waiting; one that expects none is passed over. Either way the session goes on.
    if (!emu && command != Command::create && command != Command::setKeys)
      return !answers(command) || answer(command, false);
    switch (command) {
    case Command::create: {
      // A second create keeps the core already running and sends its report again.
      if (!emu) {
        // Working in the core's folder too, so a core writing relative paths stays inside it.
        const std::string folder(payload.begin(), payload.end());
        // Handed to local::create as beforeCoreStarts, while folder is still in scope. It keeps
        // the layers that took hold, for the report below; they stay 0 if it is not run.
        const auto shutIn = [&] {
          confinement = confineHelper({.coreFolder = folder, .coreDirectory = grivlo::coreDirectory()});
        };
        // Pictures are written straight into the shared block.
        if (!folder.empty() && ::chdir(folder.c_str()) == 0)
          emu = local::create(
              static_cast<std::int32_t>(header.value),
              {.privateDir = folder, .beforeCoreStarts = shutIn, .pictureTarget = shared + SharedLayout::frameOffset});
      }
      // Reached by an empty folder name, a folder that cannot be entered and a core that did not
      // load alike.
      if (!emu) return answer(command, false);
      const std::string report = encode(CreateReport{confinement, local::coreVersion(emu)});
      return answer(command, true, reinterpret_cast<const std::uint8_t*>(report.data()), report.size());
    }
    case Command::loadROM: {
      char error[PayloadLimits::text] = {};
      // An empty vector may give a null data(), so an empty ROM is passed as a real address with
      // length 0.
      static const std::uint8_t empty = 0;
      if (!local::loadROM(emu, payload.empty() ? &empty : payload.data(), payload.size(), error, sizeof error))
        return answerText(command, false, error);
      // Has to come before the report, which is built from the fields it sets.
      publishPicture(0);
      GameReport report{
          local::fps(emu), local::displayAspect(emu), local::sampleRate(emu), pictureWidth, pictureHeight, pictureValid,
          pictureFormat};
      std::uint8_t encoded[gameReportSize];
      encode(report, encoded);
      return answer(command, true, encoded, sizeof encoded);
    }
    case Command::setKeys:
      // Never answered, with or without a core: keys are simply stored for the frames that follow,
      // and an answer here would be taken for the next command's.
      if (emu) local::setKeys(emu, header.value);
      return true;
    case Command::runFrame: {
      // The slot the browser named: the other one still shows the frame before.
      const std::uint32_t slot = header.value;
      // Set before the frame runs, so that the core draws straight into this slot and
      // publishPicture has nothing to copy.
      local::setPictureTarget(emu, shared + SharedLayout::slotOffset(slot));
      if (!local::runFrame(emu)) return answer(command, false);
      publishPicture(slot);
      // Samples travel through the shared block as well; the answer carries only how many stereo
      // frames were put there.
      auto* audio = reinterpret_cast<std::int16_t*>(shared + SharedLayout::audioOffset);
      const std::int64_t frames = local::readAudio(emu, audio, SharedLayout::audioFrameCapacity);
      FrameReport report{pictureWidth, pictureHeight, pictureValid, static_cast<std::uint32_t>(frames), pictureFormat};
      std::uint8_t encoded[frameReportSize];
      encode(report, encoded);
      return answer(command, true, encoded, sizeof encoded);
    }
    case Command::stateSize:
    case Command::batterySize: {
      // A negative battery size counts as none: cast as it is, -1 would become the largest 64-bit
      // number.
      const std::uint64_t size = command == Command::stateSize
                                     ? local::stateSize(emu)
                                     : static_cast<std::uint64_t>(std::max<std::int64_t>(local::batterySize(emu), 0));
      std::uint8_t encoded[8];
      encodeSize(size, encoded);
      return answer(command, true, encoded, sizeof encoded);
    }
    case Command::saveState:
    case Command::saveBattery: {
      const auto size = decodeSize(payload);
      const std::uint64_t limit = command == Command::saveState ? PayloadLimits::state : PayloadLimits::battery;
      // Checked before the buffer is allocated, so a size from the request cannot ask for more
      // memory than the limit of its kind.
      if (!size || *size == 0 || *size > limit) return answer(command, false);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
      const bool saved = command == Command::saveState
                             ? local::saveState(emu, bytes.data(), *size)
                             : local::saveBattery(emu, bytes.data(), static_cast<std::int64_t>(*size));
      // The bytes are sent only after a successful save; a failed one is answered without payload.
      return saved ? answer(command, true, bytes.data(), bytes.size()) : answer(command, false);
    }
    case Command::loadState:
    case Command::loadBattery: {
      static const std::uint8_t empty = 0;
      const std::uint8_t* data = payload.empty() ? &empty : payload.data();
      const bool loaded = command == Command::loadState ? local::loadState(emu, data, payload.size())
                                                        : local::loadBattery(emu, data, payload.size());
      // A refused load is an ordinary failed answer and does not end the session.
      return answer(command, loaded);
    }
    case Command::quit: return false;
    }
    // A command number that matches no case ends up here and ends the session.
    return false;
  }

private:
  // Makes the slot hold the current picture and records its size and format. A picture that is
  // missing, empty or larger than a slot's side limit is recorded as invalid with both sides 0,
  // and nothing is copied.
  void publishPicture(std::uint32_t slot) {
    const std::uint8_t* pixels = local::pixels(emu);
    const std::int32_t width = local::width(emu);
    const std::int32_t height = local::height(emu);
    pictureValid = pixels && width > 0 && height > 0 && std::uint32_t(width) <= SharedLayout::maxFrameSide &&
                   std::uint32_t(height) <= SharedLayout::maxFrameSide;
    pictureWidth = pictureValid ? std::uint32_t(width) : 0;
    pictureHeight = pictureValid ? std::uint32_t(height) : 0;
    const grivlo::PictureFormat format = local::pictureFormat(emu);
    pictureFormat = static_cast<std::uint32_t>(format);
    // The core's picture lands in the slot itself; a repeated frame, drawn in the other slot, is copied there.
    std::uint8_t* target = shared + SharedLayout::slotOffset(slot);
    // The sides were checked above, so the product stays small: 240 by 160 at 2 bytes a pixel is
    // 76800 bytes. When the pixels already lie in the slot the copy is left out, as memcpy must
    // not be given overlapping memory.
    if (pictureValid && pixels != target)
      std::memcpy(target, pixels, std::size_t(width) * std::size_t(height) * grivlo::bytesPerPixel(format));
  }

  std::uint8_t* shared;
  local::Emu* emu = nullptr;
  // Confinement bits as confineHelper returned them.
  std::uint32_t confinement = 0;
  std::uint32_t pictureWidth = 0;
  std::uint32_t pictureHeight = 0;
  std::uint32_t pictureValid = 0;
  std::uint32_t pictureFormat = 0;
};

} // namespace

int main(int argc, char** argv) {
  // A probe run only shows that the program can start, so it returns before it looks at the
  // descriptors.
  if (argc == 2 && std::strcmp(argv[1], probeArgument) == 0) return 0;
  ::signal(SIGPIPE, SIG_IGN);
  struct stat channelInfo {
  }, sharedInfo{};
  // The size matters as much as the kind: touching a mapped page beyond the end of the file would
  // kill the process with SIGBUS.
  if (::fstat(channelDescriptor, &channelInfo) != 0 || !S_ISSOCK(channelInfo.st_mode) ||
      ::fstat(sharedDescriptor, &sharedInfo) != 0 ||
      static_cast<std::uint64_t>(sharedInfo.st_size) < SharedLayout::totalBytes) {
    std::fprintf(stderr, "talvo-grivlo: start it from the browser only\n");
    return exitBadStart;
  }
  // The mapping stays valid once its descriptor is closed, so the descriptor is not kept open for
  // the core.
  void* mapping = ::mmap(nullptr, SharedLayout::totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, sharedDescriptor, 0);
  if (mapping == MAP_FAILED) return exitBadStart;
  ::close(sharedDescriptor);

  Session session(static_cast<std::uint8_t*>(mapping));
  std::vector<std::uint8_t> payload;
  // One payload buffer serves all requests, so handle must be done with it before the next read.
  // The loop ends when no request can be read or handle returns false, and the session then
  // destroys the core on the way out.
  while (const auto header = readRequest(channelDescriptor, payload))
    if (!session.handle(*header, payload)) break;
  return 0;
}
