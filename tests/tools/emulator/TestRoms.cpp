#include "TestRoms.h"

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testroms {
namespace {

void put(std::string& rom, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) rom[offset++] = static_cast<char>(b);
}

void putWord(std::string& rom, std::size_t offset, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) rom[offset + i] = static_cast<char>(word >> (8 * i));
}

void putText(std::string& rom, std::size_t offset, std::string_view text) {
  for (char c : text) rom[offset++] = c;
}

// The logo every Game Boy cartridge carries at 0x104.
constexpr std::array<std::uint8_t, 48> kGameBoyLogo{
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

// The logo every Game Boy Advance cartridge carries at 0x04.
constexpr std::array<std::uint8_t, 156> kGameBoyAdvanceLogo{
    0x24, 0xFF, 0xAE, 0x51, 0x69, 0x9A, 0xA2, 0x21, 0x3D, 0x84, 0x82, 0x0A, 0x84, 0xE4, 0x09, 0xAD,
    0x11, 0x24, 0x8B, 0x98, 0xC0, 0x81, 0x7F, 0x21, 0xA3, 0x52, 0xBE, 0x19, 0x93, 0x09, 0xCE, 0x20,
    0x10, 0x46, 0x4A, 0x4A, 0xF8, 0x27, 0x31, 0xEC, 0x58, 0xC7, 0xE8, 0x33, 0x82, 0xE3, 0xCE, 0xBF,
    0x85, 0xF4, 0xDF, 0x94, 0xCE, 0x4B, 0x09, 0xC1, 0x94, 0x56, 0x8A, 0xC0, 0x13, 0x72, 0xA7, 0xFC,
    0x9F, 0x84, 0x4D, 0x73, 0xA3, 0xCA, 0x9A, 0x61, 0x58, 0x97, 0xA3, 0x27, 0xFC, 0x03, 0x98, 0x76,
    0x23, 0x1D, 0xC7, 0x61, 0x03, 0x04, 0xAE, 0x56, 0xBF, 0x38, 0x84, 0x00, 0x40, 0xA7, 0x0E, 0xFD,
    0xFF, 0x52, 0xFE, 0x03, 0x6F, 0x95, 0x30, 0xF1, 0x97, 0xFB, 0xC0, 0x85, 0x60, 0xD6, 0x80, 0x25,
    0xA9, 0x63, 0xBE, 0x03, 0x01, 0x4E, 0x38, 0xE2, 0xF9, 0xA2, 0x34, 0xFF, 0xBB, 0x3E, 0x03, 0x44,
    0x78, 0x00, 0x90, 0xCB, 0x88, 0x11, 0x3A, 0x94, 0x65, 0xC0, 0x7C, 0x63, 0x87, 0xF0, 0x3C, 0xAF,
    0xD6, 0x25, 0xE4, 0x8B, 0x38, 0x0A, 0xAC, 0x72, 0x21, 0xD4, 0xF8, 0x07,
};

} // namespace

std::string nesRom(const NesOptions& options) {
  const std::size_t trainerSize = options.trainer ? 512 : 0;
  const std::size_t programSize = std::size_t(options.programBanks) * 16384;
  std::string rom(16 + trainerSize + programSize + std::size_t(options.characterBanks) * 8192, '\0');
  put(rom, 0, {'N', 'E', 'S', 0x1A, options.programBanks, options.characterBanks,
               static_cast<std::uint8_t>((options.battery ? 0x02 : 0) | (options.trainer ? 0x04 : 0)), 0x00});
  if (programSize == 0) return rom;
  const std::size_t programStart = 16 + trainerSize;
  std::size_t program = programStart;
  std::uint8_t loopStart = 0x00; // low byte of the address the main loop jumps back to
  if (options.tone) {
    // Set up once, before the loop: writing $4003 again would restart the wave.
    put(rom, program, {
                          0xA9, 0x01, 0x8D, 0x15, 0x40, // lda #1; sta $4015 (pulse 1 on)
                          0xA9, 0xBF, 0x8D, 0x00, 0x40, // lda #$BF; sta $4000 (half duty, held, volume 15)
                          0xA9, 0xFD, 0x8D, 0x02, 0x40, // lda #$FD; sta $4002 (period 253: about 440 Hz)
                          0xA9, 0x00, 0x8D, 0x03, 0x40, // lda #0; sta $4003
                      });
    constexpr std::uint8_t toneSetupSize = 20;
    program += toneSetupSize;
    loopStart = toneSetupSize;
  }
  put(rom, program, {
                        0xA9, 0x3F, 0x8D, 0x06, 0x20, // lda #$3F; sta $2006
                        0xA9, 0x00, 0x8D, 0x06, 0x20, // lda #$00; sta $2006
                        0xA9, 0x16, 0x8D, 0x07, 0x20, // lda #$16; sta $2007 (backdrop: red)
                        0xA9, 0x00, 0x8D, 0x06, 0x20, // lda #$00; sta $2006
                        0x8D, 0x06, 0x20,             // sta $2006 (address away from the palette)
                        0xA9, 0x01, 0x8D, 0x16, 0x40, // lda #1; sta $4016 (latch the pad)
                        0xA9, 0x00, 0x8D, 0x16, 0x40, // lda #0; sta $4016
                        0xA2, 0x00,                   // ldx #0
                        0xAD, 0x16, 0x40,             // loop: lda $4016
                        0x29, 0x01,                   // and #1
                        0x9D, 0x00, 0x60,             // sta $6000,x
                        0xE8, 0xE0, 0x08, 0xD0, 0xF3, // inx; cpx #8; bne loop
                        0x4C, loopStart, 0x80,        // jmp $8000 (after the tone's setup)
                    });
  // NMI, reset and IRQ vectors at the end of the last bank all point at $8000.
  put(rom, programStart + programSize - 6, {0x00, 0x80, 0x00, 0x80, 0x00, 0x80});
  return rom;
}

void fixGameBoyHeaderChecksum(std::string& rom) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0x134; i <= 0x14C; ++i) sum = static_cast<std::uint8_t>(sum - static_cast<std::uint8_t>(rom[i]) - 1);
  rom[0x14D] = static_cast<char>(sum);
}

std::string gameBoyRom(const GameBoyOptions& options) {
  std::string rom(std::size_t(32768) << (options.romSizeCode <= 8 ? options.romSizeCode : 0), '\0');
  put(rom, 0x100, {0x00, 0xC3, 0x50, 0x01}); // nop; jp $0150
  for (std::size_t i = 0; i < kGameBoyLogo.size(); ++i) rom[0x104 + i] = static_cast<char>(kGameBoyLogo[i]);
  putText(rom, 0x134, "TALVOTEST");
  rom[0x143] = static_cast<char>(options.colorFlag);
  rom[0x147] = static_cast<char>(options.cartridgeType);
  rom[0x148] = static_cast<char>(options.romSizeCode);
  rom[0x149] = static_cast<char>(options.ramSizeCode);
  rom[0x14A] = 0x01;
  put(rom, 0x150, {
                      0x3E, 0x0A, 0xEA, 0x00, 0x00, // ld a,$0A; ld ($0000),a (enable cartridge RAM)
                      0x3E, 0x20, 0xE0, 0x00,       // loop: ld a,$20; ldh ($00),a (select directions)
                      0xF0, 0x00, 0xF0, 0x00,       // ldh a,($00) twice
                      0x2F, 0xE6, 0x0F,             // cpl; and $0F
                      0xEA, 0x00, 0xA0,             // ld ($A000),a
                      0x3E, 0x10, 0xE0, 0x00,       // ld a,$10; ldh ($00),a (select buttons)
                      0xF0, 0x00, 0xF0, 0x00,       // ldh a,($00) twice
                      0x2F, 0xE6, 0x0F,             // cpl; and $0F
                      0xEA, 0x01, 0xA0,             // ld ($A001),a
                      0x18, 0xE2,                   // jr loop
                  });
  fixGameBoyHeaderChecksum(rom);
  return rom;
}

void fixGameBoyAdvanceComplement(std::string& rom) {
  unsigned sum = 0x19;
  for (std::size_t i = 0xA0; i <= 0xBC; ++i) sum += static_cast<std::uint8_t>(rom[i]);
  rom[0xBD] = static_cast<char>(static_cast<std::uint8_t>(-sum));
}

std::string gameBoyAdvanceRom(const GameBoyAdvanceOptions& options) {
  std::string rom(options.size < 0x200 ? 0x200 : options.size, '\0');
  putWord(rom, 0x00, 0xEA00002E); // b $C0
  for (std::size_t i = 0; i < kGameBoyAdvanceLogo.size(); ++i) rom[0x04 + i] = static_cast<char>(kGameBoyAdvanceLogo[i]);
  putText(rom, 0xA0, "TALVOTEST");
  putText(rom, 0xAC, "TTST");
  putText(rom, 0xB0, "00");
  rom[0xB2] = static_cast<char>(0x96);
  const std::uint32_t program[] = {
      0xE3A00404, // mov r0, #0x04000000
      0xE3A02000, // mov r2, #0
      0xE1C020B0, // strh r2, [r0] (display on, no layers: the backdrop fills the screen)
      0xE3A01405, // mov r1, #0x05000000
      0xE3A0201F, // mov r2, #0x1F
      0xE1C120B0, // strh r2, [r1] (backdrop: pure red)
      0xE2800E13, // add r0, r0, #0x130 (key input register)
      0xE3A0140E, // mov r1, #0x0E000000 (save memory)
      0xE1D020B0, // loop: ldrh r2, [r0]
      0xE1E02002, // mvn r2, r2 (the register reads 0 for a held key)
      0xE5C12000, // strb r2, [r1]
      0xE1A03422, // mov r3, r2, lsr #8
      0xE5C13001, // strb r3, [r1, #1]
      0xEAFFFFF9, // b loop
  };
  // The busy game copies the same loop, padded with one-cycle additions, into
  // work memory and runs it there: the core emulates every cycle of the frame.
  const std::uint32_t busyProgram[] = {
      0xE3A00404, // mov r0, #0x04000000
      0xE3A02000, // mov r2, #0
      0xE1C020B0, // strh r2, [r0]
      0xE3A01405, // mov r1, #0x05000000
      0xE3A0201F, // mov r2, #0x1F
      0xE1C120B0, // strh r2, [r1]
      0xE2800E13, // add r0, r0, #0x130
      0xE3A0140E, // mov r1, #0x0E000000
      0xE28F5018, // add r5, pc, #24 (the loop below)
      0xE3A06403, // mov r6, #0x03000000 (work memory)
      0xE3A07026, // mov r7, #38 (the loop's words)
      0xE4958004, // copy: ldr r8, [r5], #4
      0xE4868004, // str r8, [r6], #4
      0xE2577001, // subs r7, r7, #1
      0x1AFFFFFB, // bne copy
      0xE3A0F403, // mov pc, #0x03000000
  };
  constexpr std::uint32_t kBusyAdditions = 32;
  std::vector<std::uint32_t> busyLoop = {
      0xE1D020B0, // loop: ldrh r2, [r0]
      0xE1E02002, // mvn r2, r2
      0xE5C12000, // strb r2, [r1]
      0xE1A03422, // mov r3, r2, lsr #8
      0xE5C13001, // strb r3, [r1, #1]
  };
  busyLoop.insert(busyLoop.end(), kBusyAdditions, 0xE2844001); // add r4, r4, #1
  busyLoop.push_back(0xEAFFFFD9);                               // b loop
  if (options.busy) {
    std::size_t at = 0xC0;
    for (std::uint32_t word : busyProgram) putWord(rom, std::exchange(at, at + 4), word);
    for (std::uint32_t word : busyLoop) putWord(rom, std::exchange(at, at + 4), word);
  } else {
    for (std::size_t i = 0; i < std::size(program); ++i) putWord(rom, 0xC0 + 4 * i, program[i]);
  }
  // After the program: the busy game's loop takes the usual place.
  if (options.sram) putText(rom, options.busy ? 0x1C0 : 0x100, "SRAM_V113");
  fixGameBoyAdvanceComplement(rom);
  if (options.size < rom.size()) rom.resize(options.size);
  return rom;
}

} // namespace testroms
