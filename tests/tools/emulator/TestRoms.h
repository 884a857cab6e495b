#pragma once
// Small ROMs made from each console's header rules, for tests, probes and
// benchmarks. Every ROM's program reads the pad in a loop and writes what it
// sees into battery memory, so a battery save shows which keys the game got:
//   NES: one byte per button (1 = held) in the order A, B, Select, Start, Up, Down, Left, Right.
//   Game Boy: byte 0 = held directions (Right 1, Left 2, Up 4, Down 8), byte 1 = held
//             buttons (A 1, B 2, Select 4, Start 8).
//   Game Boy Advance: bytes 0 and 1 = the held keys in key-register order, low byte first.
// The NES and Game Boy Advance programs also paint the whole screen red.
#include <cstdint>
#include <string>

namespace testroms {

struct NesOptions {
  std::uint8_t programBanks = 1;  // 16 KiB units
  std::uint8_t characterBanks = 1; // 8 KiB units
  bool battery = true;
  bool trainer = false;
  bool tone = false; // a steady square wave of about 440 Hz on the first pulse channel
};
std::string nesRom(const NesOptions& options = {});

struct GameBoyOptions {
  std::uint8_t colorFlag = 0x00;      // 0x80: colour-enhanced, 0xC0: colour only
  std::uint8_t cartridgeType = 0x03;  // MBC1 with RAM and battery
  std::uint8_t romSizeCode = 0x00;    // 32 KiB << code
  std::uint8_t ramSizeCode = 0x02;    // 8 KiB
};
std::string gameBoyRom(const GameBoyOptions& options = {});

struct GameBoyAdvanceOptions {
  std::size_t size = 0x400;
  bool sram = true; // names its save memory so the core knows it at once
  bool busy = false; // runs its loop from work memory: the core emulates every cycle, milliseconds per frame
};
std::string gameBoyAdvanceRom(const GameBoyAdvanceOptions& options = {});

// Header checksums, for tests that edit a header and want it valid again.
void fixGameBoyHeaderChecksum(std::string& rom);
void fixGameBoyAdvanceComplement(std::string& rom);

} // namespace testroms
