/*
 * Pins down which names make a game and which ROM bytes each console accepts. The header tests
 * build ROMs in memory, alter a byte or the length, and hand them to the validator with a console,
 * so one ROM can pass for one console and fail for another. The last test starts from files: a
 * game made from a path reads it, and the kind of file, its size and the console rules decide the
 * outcome. Tables compare whole results, so the reason for a refusal counts as much as the
 * refusal.
 */
#include <gtest/gtest.h>

#include "TestRoms.h"
#include "emulator/EmulatorGame.h"
#include "support/TempTalvoHome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace emulator {
namespace {

// Copies by iterators, so zero bytes inside a ROM are kept instead of ending it as in a C string.
EmulatorBytes bytes(const std::string& text) { return EmulatorBytes(text.begin(), text.end()); }

using Check = std::expected<void, EmulatorFailure>;
const Check ok{};
const Check invalid = std::unexpected(EmulatorFailure::invalidROM);
const Check unsupported = std::unexpected(EmulatorFailure::unsupportedROM);

// The console comes from the name's last extension, in either case, not from the URL: the URL ends
// in .gb throughout, yet "Tetris.gb.zip" makes no game.
TEST(EmulatorGameTest, MakesGamesOnlyForConsoleExtensionsEachWithItsOwnId) {
  const auto url = foundation::URL::fileURL("/tmp/x.gb");
  const auto first = EmulatorGame::make(url, "Tetris.GB");
  const auto second = EmulatorGame::make(url, "Tetris.GB");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->system, EmulatorSystem::gb);
  EXPECT_NE(first->id, second->id);
  EXPECT_EQ(first->url, url);
  EXPECT_FALSE(EmulatorGame::make(url, "Tetris.gb.zip"));
}

TEST(EmulatorGameTest, NesHeaderRules) {
  // Just a 16-byte header with one program bank; 0x08 in byte 7 marks it as NES 2.0.
  std::string nes2(16, '\0');
  nes2.replace(0, 4, "NES\x1A");
  nes2[4] = 1;
  nes2[7] = 0x08;
  std::string ines = nes2;
  // With byte 7 cleared the same bytes are an iNES header, whose sizes count: 16 + 1 x 16,384 =
  // 16,400.
  ines[7] = 0;
  std::string trainer = testroms::nesRom({.programBanks = 2, .characterBanks = 1, .battery = false, .trainer = true});
  // 16 header + 512 trainer + 2 x 16,384 program + 8,192 character bytes. The cases below cut one
  // byte off this or add to it: too short fails, extra bytes at the end do not.
  ASSERT_EQ(trainer.size(), 41488u);
  std::string badMagic = testroms::nesRom();
  badMagic[3] = 0x1B;
  std::string noProgram = testroms::nesRom();
  noProgram[4] = 0;

  const std::vector<std::pair<std::string, Check>> cases{
      {testroms::nesRom(), ok},
      {nes2, ok},                                         // NES 2.0: sizes not checked
      {ines, invalid},                                    // needs 16,400 bytes
      {trainer, ok},
      {trainer.substr(0, 41487), invalid},
      {trainer + std::string(100, '\0'), ok},
      {badMagic, invalid},
      {noProgram, invalid},
      {"NES\x1A", invalid},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(EmulatorGame::validateROM(bytes(cases[i].first), EmulatorSystem::nes), cases[i].second) << i;
}

TEST(EmulatorGameTest, GameBoyHeaderRules) {
  struct Case {
    std::string rom;
    EmulatorSystem system;
    Check result;
  };
  // The header checksum covers bytes 0x134 to 0x14C, so changing the length afterwards leaves it
  // valid and only the size rule is tried.
  auto sized = [](std::uint8_t code, std::size_t size) {
    std::string rom = testroms::gameBoyRom({.romSizeCode = code});
    rom.resize(size, '\0');
    return rom;
  };
  // The checksum is made right again after the size code changes; otherwise it could be the cause
  // of the refusal.
  auto withCode = [](std::uint8_t code) {
    std::string rom = testroms::gameBoyRom();
    rom[0x148] = static_cast<char>(code);
    testroms::fixGameBoyHeaderChecksum(rom);
    return rom;
  };
  std::string badChecksum = testroms::gameBoyRom();
  badChecksum[0x14D] = static_cast<char>(badChecksum[0x14D] + 1);
  const std::string colorOnly = testroms::gameBoyRom({.colorFlag = 0xC0});
  const std::string colorEnhanced = testroms::gameBoyRom({.colorFlag = 0x80});
  const std::string mono = testroms::gameBoyRom();

  // Code 0x01 stands for four 16 KiB banks, hence 65,536 bytes as the smallest size that passes.
  const std::vector<Case> cases{
      {mono, EmulatorSystem::gb, ok},
      {mono.substr(0, 32767), EmulatorSystem::gb, invalid},
      {sized(0x01, 65535), EmulatorSystem::gb, invalid},
      {sized(0x01, 65536), EmulatorSystem::gb, ok},
      {withCode(0x09), EmulatorSystem::gb, invalid},
      {withCode(0x55), EmulatorSystem::gb, invalid},
      {withCode(0x52), EmulatorSystem::gb, invalid}, // 72 banks needed, 2 given
      {badChecksum, EmulatorSystem::gb, invalid},
      {colorOnly, EmulatorSystem::gb, unsupported},
      {colorOnly, EmulatorSystem::gbc, ok},
      {colorEnhanced, EmulatorSystem::gb, ok},
      {colorEnhanced, EmulatorSystem::gbc, ok},
      {mono, EmulatorSystem::gbc, invalid},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(EmulatorGame::validateROM(bytes(cases[i].rom), cases[i].system), cases[i].result) << i;
  // The code refused above for want of banks passes with all of them: 72 x 16,384 = 1,179,648.
  std::string big = sized(0x52, 1179648);
  EXPECT_EQ(EmulatorGame::validateROM(bytes(big), EmulatorSystem::gb), ok);
}

TEST(EmulatorGameTest, GameBoyAdvanceHeaderRules) {
  // The complement is recomputed, so the wrong fixed byte at 0xB2 is the one fault left; the next
  // ROM has only the complement wrong.
  std::string fixedByte = testroms::gameBoyAdvanceRom();
  fixedByte[0xB2] = static_cast<char>(0x95);
  testroms::fixGameBoyAdvanceComplement(fixedByte);
  std::string complement = testroms::gameBoyAdvanceRom();
  complement[0xBD] = static_cast<char>(complement[0xBD] + 1);

  // The edges are the 192-byte header and 32 MiB, 33,554,432 bytes, both included.
  const std::vector<std::pair<std::string, Check>> cases{
      {testroms::gameBoyAdvanceRom(), ok},
      {testroms::gameBoyAdvanceRom({.size = 192}), ok},
      {testroms::gameBoyAdvanceRom({.size = 191}), invalid},
      {testroms::gameBoyAdvanceRom({.size = 33554432}), ok},
      {testroms::gameBoyAdvanceRom({.size = 33554433}), invalid},
      {fixedByte, invalid},
      {complement, invalid},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(EmulatorGame::validateROM(bytes(cases[i].first), EmulatorSystem::gba), cases[i].second) << i;
}

TEST(EmulatorGameTest, ReadsOnlyRegularFilesOfAllowedSizeThatPassTheRules) {
  testsupport::TempFolder folder;
  // Dereferences without a check, so pass only names with a console extension.
  const auto game = [](const std::filesystem::path& path, const std::string& name) {
    return *EmulatorGame::make(foundation::URL::fileURL(path.string()), name);
  };
  const std::string gba = testroms::gameBoyAdvanceRom();
  const auto good = folder.write("good.gba", gba);
  const auto read = game(good, "good.gba").readROM();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, bytes(gba));

  // A Game Boy Color-only game started as a Game Boy game.
  const auto colorOnly = folder.write("c.gb", testroms::gameBoyRom({.colorFlag = 0xC0}));
  EXPECT_EQ(game(colorOnly, "c.gb").readROM().error(), EmulatorROMError(EmulatorFailure::unsupportedROM));

  const auto empty = folder.write("empty.nes", "");
  EXPECT_EQ(game(empty, "empty.nes").readROM().error(), EmulatorROMError(EmulatorFailure::invalidROM));

  // Exactly 64 MiB passes the size rule (the console rules then fail it); one byte more does not.
  const auto limit = folder.path() / "limit.nes";
  std::filesystem::copy_file(good, limit);
  std::filesystem::resize_file(limit, kMaxROMBytes);
  EXPECT_EQ(game(limit, "limit.nes").readROM().error(), EmulatorROMError(EmulatorFailure::invalidROM));
  std::filesystem::resize_file(limit, kMaxROMBytes + 1);
  EXPECT_EQ(game(limit, "limit.nes").readROM().error(), EmulatorROMError(EmulatorFailure::invalidROM));
  // A real NES ROM padded with zeros to the limit: the header rules allow the extra bytes, so only
  // the size rule could refuse it.
  const auto atLimitNes = folder.path() / "atlimit.nes";
  {
    // The block closes the stream, so the ROM is on disk before the file is resized.
    std::ofstream out(atLimitNes, std::ios::binary);
    out << testroms::nesRom();
  }
  std::filesystem::resize_file(atLimitNes, kMaxROMBytes);
  EXPECT_TRUE(game(atLimitNes, "atlimit.nes").readROM()) << "64 MiB is allowed";

  const auto directory = folder.path() / "dir.gba";
  std::filesystem::create_directory(directory);
  EXPECT_EQ(game(directory, "dir.gba").readROM().error(), EmulatorROMError(EmulatorFailure::invalidROM));

  // Opening a pipe that has no writer can block for good, so this read must also come back at all.
  const auto fifo = folder.path() / "pipe.gba";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(game(fifo, "pipe.gba").readROM().error(), EmulatorROMError(EmulatorFailure::invalidROM));

  // A file that cannot be found keeps its file error and is not turned into a ROM failure.
  EXPECT_EQ(game(folder.path() / "missing.gba", "missing.gba").readROM().error(),
            EmulatorROMError(runtime::FileError::notFound));

  // Making a game does not look at the URL's scheme; a web address is refused only when the ROM is
  // read.
  const auto web = EmulatorGame::make(*foundation::URL::parse("https://talvobrowser.example/game.gba"), "game.gba");
  EXPECT_EQ(web->readROM().error(), EmulatorROMError(EmulatorFailure::invalidROM));
}

} // namespace
} // namespace emulator
