/*
 * Picks a console from a file name, and reads a ROM file into memory, accepting it if its header
 * fits that console. readROM bounds the size before and during the read, then hands the bytes to
 * validateROM, which sends them to the checker for the console. The checkers read fixed offsets,
 * so they test the length before they index.
 */
#include "emulator/EmulatorGame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace emulator {
namespace {

using Check = std::expected<void, EmulatorFailure>;
constexpr auto invalid = [] { return std::unexpected(EmulatorFailure::invalidROM); };

Check validateNES(const EmulatorBytes& rom) {
  if (rom.size() < 16) return invalid();
  if (rom[0] != 0x4E || rom[1] != 0x45 || rom[2] != 0x53 || rom[3] != 0x1A) return invalid();
  if (rom[4] == 0) return invalid();
  if ((rom[7] & 0x0C) == 0x08) return {}; // NES 2.0 sizes are not checked
  const std::size_t trainer = (rom[6] & 0x04) ? 512 : 0;
  // With rom[4] = 2, rom[5] = 1 and no trainer, the file needs 16 + 32768 + 8192 = 40976 bytes.
  // Extra bytes at the end are accepted.
  const std::size_t needed = 16 + trainer + std::size_t(rom[4]) * 16384 + std::size_t(rom[5]) * 8192;
  if (rom.size() < needed) return invalid();
  return {};
}

std::optional<std::size_t> gameBoyMinimumSize(std::uint8_t code) {
  // Code 0 gives 32768 bytes and each step doubles it, so code 5 gives 1048576. The three codes
  // below do not follow the doubling.
  if (code <= 8) return std::size_t(32768) << code;
  switch (code) {
  case 0x52: return 1179648;
  case 0x53: return 1310720;
  case 0x54: return 1572864;
  default: return std::nullopt;
  }
}

Check validateGameBoy(const EmulatorBytes& rom, EmulatorSystem system) {
  if (rom.size() < 32768) return invalid();
  const auto minimum = gameBoyMinimumSize(rom[0x148]);
  if (!minimum || rom.size() < *minimum) return invalid();
  std::uint8_t checksum = 0;
  // Arithmetic wraps at 256. The range holds 25 bytes, so if all were zero the result would be 256
  // - 25 = 231, or 0xE7.
  for (std::size_t i = 0x134; i <= 0x14C; ++i) checksum = static_cast<std::uint8_t>(checksum - rom[i] - 1);
  if (checksum != rom[0x14D]) return invalid();
  const std::uint8_t color = rom[0x143];
  // 0x80 passes for both systems, while 0xC0 passes for gbc alone.
  if (system == EmulatorSystem::gb && color == 0xC0) return std::unexpected(EmulatorFailure::unsupportedROM);
  if (system == EmulatorSystem::gbc && !(color & 0x80)) return invalid();
  return {};
}

Check validateGameBoyAdvance(const EmulatorBytes& rom) {
  if (rom.size() < 192 || rom.size() > 33554432) return invalid();
  if (rom[0xB2] != 0x96) return invalid();
  unsigned sum = 0x19;
  for (std::size_t i = 0xA0; i <= 0xBC; ++i) sum += rom[i];
  // The sum and the byte at 0xBD must add up to a multiple of 256. If 0x96 were the one nonzero
  // byte summed, 0x19 + 0x96 = 0xAF would need 0x51 there.
  if ((sum & 0xFF) != ((0x100 - rom[0xBD]) & 0xFF)) return invalid();
  return {};
}

} // namespace

// The name alone decides the console; the content is not looked at until readROM.
std::optional<EmulatorGame> EmulatorGame::make(foundation::URL url, std::string fileName) {
  const auto system = emulatorSystemForFileName(fileName);
  if (!system) return std::nullopt;
  return EmulatorGame{foundation::UUID::random(), std::move(url), std::move(fileName), *system};
}

std::expected<void, EmulatorFailure> EmulatorGame::validateROM(const EmulatorBytes& rom, EmulatorSystem system) {
  if (rom.size() > kMaxROMBytes) return invalid();
  switch (system) {
  case EmulatorSystem::nes: return validateNES(rom);
  case EmulatorSystem::gb:
  case EmulatorSystem::gbc: return validateGameBoy(rom, system);
  case EmulatorSystem::gba: return validateGameBoyAdvance(rom);
  }
  return invalid();
}

std::expected<EmulatorBytes, EmulatorROMError> EmulatorGame::readROM() const {
  if (!url.isFileURL()) return std::unexpected(EmulatorFailure::invalidROM);
  const auto path = url.filePath();
  if (!path || path->empty()) return std::unexpected(EmulatorFailure::invalidROM);

  // Size and kind come from the opened file itself, so a file swapped in
  // between the check and the read is still the one checked.
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(errno == ENOENT ? runtime::FileError::notFound : runtime::FileError::ioFailure);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return std::unexpected(runtime::FileError::ioFailure);
  }
  // O_NONBLOCK lets the open of a FIFO return at once, so it is refused here, as are directories
  // and empty files.
  if (!S_ISREG(info.st_mode) || info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) > kMaxROMBytes) {
    ::close(fd);
    return std::unexpected(EmulatorFailure::invalidROM);
  }
  EmulatorBytes rom;
  rom.reserve(static_cast<std::size_t>(info.st_size));
  std::array<std::uint8_t, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal that interrupts the read is no failure; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::unexpected(runtime::FileError::ioFailure);
    }
    if (n == 0) break;
    if (rom.size() + static_cast<std::size_t>(n) > kMaxROMBytes) {
      ::close(fd);
      return std::unexpected(EmulatorFailure::invalidROM); // grew past the limit while read
    }
    rom.insert(rom.end(), buffer.data(), buffer.data() + n);
  }
  ::close(fd);
  // The rules see the bytes that were read, so a file cut short after fstat is judged by its
  // shorter length.
  if (auto valid = validateROM(rom, system); !valid) return std::unexpected(valid.error());
  return rom;
}

} // namespace emulator
