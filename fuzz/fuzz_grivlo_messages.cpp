// libFuzzer harness for what a game's helper process sends the browser (and
// what the browser sends it): a helper runs a core on a ROM from anywhere, so
// its answers are outside input. The input is the command asked (first byte),
// the size asked for (next 8 bytes) and then a stream of answers, read as the
// browser reads them. Aborts on a broken promise:
// - an accepted answer never asks to read past its limit or what was asked;
// - an accepted picture and sound fit the shared block (reading them here
//   from a block of exactly that size lets the sanitizer catch the rest).
#include "grivlo/HelperProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace grivlo::helper;

#define GRIVLO_FUZZ_CHECK(condition, message)              \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

constexpr std::uint32_t commandCount = std::uint32_t(Command::quit);

std::vector<std::uint8_t>& sharedBlock() {
  static std::vector<std::uint8_t> block(SharedLayout::totalBytes);
  return block;
}

void useFrame(const FrameReport& report) {
  static std::vector<std::uint8_t> picture;
  static std::vector<std::int16_t> sound;
  const auto& block = sharedBlock();
  if (report.pixelsValid) {
    const std::size_t bytes = std::size_t(report.width) * report.height * 4;
    GRIVLO_FUZZ_CHECK(bytes > 0 && bytes <= SharedLayout::frameBytes, "picture past the block");
    // The browser names the slot; the picture must fit either.
    for (std::uint32_t slot = 0; slot < SharedLayout::pictureSlots; ++slot) {
      const std::size_t start = SharedLayout::slotOffset(slot);
      GRIVLO_FUZZ_CHECK(start + bytes <= SharedLayout::audioOffset, "picture past its slot");
      picture.assign(block.data() + start, block.data() + start + bytes);
    }
  }
  const std::size_t samples = std::size_t(report.audioFrames) * 2;
  GRIVLO_FUZZ_CHECK(samples * sizeof(std::int16_t) <= SharedLayout::audioBytes, "sound past the block");
  sound.resize(samples);
  if (samples) std::memcpy(sound.data(), block.data() + SharedLayout::audioOffset, samples * sizeof(std::int16_t));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 9) return 0;
  const auto asked = Command(1 + data[0] % commandCount);
  std::uint64_t requested;
  std::memcpy(&requested, data + 1, sizeof requested);
  std::size_t at = 9;

  while (size - at >= headerSize) {
    const Header header = readHeader(std::span<const std::uint8_t, headerSize>(data + at, headerSize));
    at += headerSize;

    // The helper's side reads the same bytes as a request.
    if (const auto request = checkedRequest(header))
      GRIVLO_FUZZ_CHECK(request->length <= PayloadLimits::rom, "request past every limit");

    const auto checked = checkedAnswer(header, asked, requested);
    if (!checked) continue;
    GRIVLO_FUZZ_CHECK(answers(asked), "an answer to a command without one");
    GRIVLO_FUZZ_CHECK(checked->length <= PayloadLimits::rom, "answer past every limit");
    if (asked == Command::saveState || asked == Command::saveBattery)
      GRIVLO_FUZZ_CHECK(checked->length == 0 || checked->length == requested, "not the size asked for");

    const std::size_t length = std::min<std::size_t>(checked->length, size - at);
    const std::span<const std::uint8_t> payload(data + at, length);
    at += length;
    switch (asked) {
    case Command::create:
      if (const auto created = decodeCreateReport(payload))
        GRIVLO_FUZZ_CHECK(created->version.size() <= 3 * PayloadLimits::text, "version past its limit");
      break;
    case Command::loadROM:
      if (checked->value == 1) {
        if (const auto game = decodeGameReport(payload); game && game->pixelsValid)
          useFrame({game->width, game->height, 1, 0});
      } else {
        (void)decodeText(payload);
      }
      break;
    case Command::runFrame:
      if (const auto frame = decodeFrameReport(payload)) useFrame(*frame);
      break;
    case Command::stateSize:
    case Command::batterySize: (void)decodeSize(payload); break;
    default: break;
    }
  }
  return 0;
}
