/*
 * Runs an EmulatorSaveStore against a temporary folder and checks where its files go, what the
 * JSON envelopes contain and which of them a read refuses. The fixture gives each test its own
 * store and payload, and a test copies that store and changes romHash or coreVersion to act as
 * another game or core. The refusal tests start from an envelope the store wrote, alter one thing
 * and write it back, so that a failure points at that one thing. Errors come in two groups: an
 * EmulatorFailure for a missing or unfitting file, and an EmulatorEnvelopeDecodingError for text
 * that is not a well-formed envelope.
 */
#include <gtest/gtest.h>

#include "emulator/EmulatorSaveStore.h"
#include "runtime/AppFolders.h"
#include "support/TempTalvoHome.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>

namespace emulator {
namespace {
namespace fs = std::filesystem;

const std::string kHash(64, 'a');

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of its statement, so the text is complete on
// disk before the caller's next read.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Wraps a bare failure in the error type that read and write return. fileURL reports the bare
// EmulatorFailure, so its results are compared without this.
EmulatorSaveError failure(EmulatorFailure f) { return EmulatorSaveError(f); }

class EmulatorSaveStoreTest : public ::testing::Test {
protected:
  // Must stay declared before the store, whose initializer takes the root from folder.path().
  testsupport::TempFolder folder;
  EmulatorSaveStore store{EmulatorSystem::gba, kHash, "mGBA 0.10.1", folder.path() / "EmulatorSaves"};
  // Payload bytes whose Base64 has slashes and plus signs.
  EmulatorBytes payload{0xFF, 0xFE, 0xFD, 0x3F, 0xBF, 0x00, 0x01, 0x02, 0xFB, 0xEF};
};

TEST_F(EmulatorSaveStoreTest, FilePathsAndTheirChecks) {
  EXPECT_EQ(*store.fileURL(2), store.root / "gba" / kHash / "slot-2.json");
  EXPECT_EQ(*store.fileURL(std::nullopt), store.root / "gba" / kHash / "battery.json");
  using Slot = EmulatorSaveStore::Slot;
  constexpr Slot aboveThirtyTwoBits = (Slot(1) << 32) + 1; // slot 1 once narrowed to 32 bits
  // Slots 1 to 3 are the valid ones. Both neighbours, a negative, the smallest value and
  // 4294967297 must all be refused, and by write and read with the same failure as fileURL.
  for (Slot slot : {Slot(0), Slot(4), Slot(-1), aboveThirtyTwoBits, std::numeric_limits<Slot>::min()}) {
    EXPECT_EQ(store.fileURL(slot).error(), EmulatorFailure::invalidState) << slot;
    EXPECT_EQ(store.write(payload, slot).error(), failure(EmulatorFailure::invalidState)) << slot;
    EXPECT_EQ(store.read(slot).error(), failure(EmulatorFailure::invalidState)) << slot;
  }
  // One digit too short, one too long, a letter outside hex and a slash, which would add a level
  // to the path. Only the 64 capitals pass, so digits of either case are accepted.
  for (const std::string& hash : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g",
                                  std::string(63, 'a') + "/", std::string(64, 'A')}) {
    EmulatorSaveStore other = store;
    other.romHash = hash;
    EXPECT_EQ(other.fileURL(1).has_value(), hash == std::string(64, 'A')) << hash;
  }
  EXPECT_EQ(EmulatorSaveStore::defaultRoot(), runtime::AppFolders::data() / "EmulatorSaves");
}

TEST_F(EmulatorSaveStoreTest, HashesAsLowerCaseHex) {
  const EmulatorBytes abc{'a', 'b', 'c'};
  EXPECT_EQ(EmulatorSaveStore::hexString(EmulatorSaveStore::sha256(abc)),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Each byte gives two digits even when the first is zero; without the padding these three would
  // come out as "0fa0".
  EXPECT_EQ(EmulatorSaveStore::hexString(std::vector<std::uint8_t>{0x00, 0x0F, 0xA0}), "000fa0");
}

TEST_F(EmulatorSaveStoreTest, WritesEnvelopesAndReadsThemBack) {
  EXPECT_EQ(store.read(1).error(), failure(EmulatorFailure::noState));
  EXPECT_EQ(store.read(std::nullopt).error(), failure(EmulatorFailure::noState));

  ASSERT_TRUE(store.write(payload, 1)); // creates root, console and ROM folders
  ASSERT_TRUE(store.write(EmulatorBytes{1, 2, 3}, std::nullopt));
  EXPECT_EQ(*store.read(1), payload);
  EXPECT_EQ(*store.read(std::nullopt), (EmulatorBytes{1, 2, 3}));
  EXPECT_EQ(store.read(2).error(), failure(EmulatorFailure::noState));

  const std::string text = readText(*store.fileURL(1));
  // Only line breaks and spaces after a colon or comma are ruled out, because the core version
  // itself contains a space.
  EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
  EXPECT_EQ(text.find("\": "), std::string::npos);
  EXPECT_EQ(text.find(", "), std::string::npos);
  // The payload starts with FF FE FD, whose Base64 is "//79", so there are slashes to escape.
  // Parsing turns them back, which is why the payload is compared with plain slashes below.
  EXPECT_NE(text.find("\\/"), std::string::npos) << "slashes written as \\/";
  const auto json = nlohmann::json::parse(text);
  EXPECT_EQ(json["version"], 1);
  EXPECT_EQ(json["system"], 3);
  EXPECT_EQ(json["romHash"], kHash);
  EXPECT_EQ(json["coreVersion"], "mGBA 0.10.1");
  EXPECT_EQ(json["checksum"], EmulatorSaveStore::hexString(EmulatorSaveStore::sha256(payload)));
  EXPECT_EQ(json["payload"], "//79P78AAQL77w==");
  // GLib gives microseconds since the Unix epoch, while the envelope counts seconds from a point
  // 978307200 seconds later. The tolerance of 60 seconds leaves room for a slow run.
  const double sinceReference = static_cast<double>(g_get_real_time()) / 1e6 - 978307200.0;
  EXPECT_NEAR(json["created"].get<double>(), sinceReference, 60);

  // Writing the slot again leaves one newer file.
  const double firstCreated = json["created"].get<double>();
  ASSERT_TRUE(store.write(EmulatorBytes{9}, 1));
  EXPECT_EQ(*store.read(1), EmulatorBytes{9});
  // Equal times are allowed, since two quick writes may read the same clock value.
  EXPECT_GE(nlohmann::json::parse(readText(*store.fileURL(1)))["created"].get<double>(), firstCreated);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(store.fileURL(1)->parent_path())) ++files;
  EXPECT_EQ(files, 2u) << "slot-1.json and battery.json, no temporary files";
}

TEST_F(EmulatorSaveStoreTest, RefusesFilesOfOtherGamesCoresAndDamagedOnes) {
  ASSERT_TRUE(store.write(payload, 1));
  const fs::path path = *store.fileURL(1);
  const auto original = nlohmann::json::parse(readText(path));

  // The checksum is compared as text, so the same digits in capitals do not match.
  std::string upperChecksum = original["checksum"];
  for (char& c : upperChecksum) c = static_cast<char>(g_ascii_toupper(c));
  // These envelopes all decode, but none fits this store, so the answer is invalidState and not a
  // decoding error.
  for (auto [field, value] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"version", 2}, {"system", 2}, {"coreVersion", "mGBA 0.10.2"}, {"checksum", upperChecksum}}) {
    auto changed = original;
    changed[field] = value;
    writeText(path, changed.dump());
    EXPECT_EQ(store.read(1).error(), failure(EmulatorFailure::invalidState)) << field;
  }

  // Another ROM hash: a store of another game reads its own folder; a file
  // copied from it is refused.
  EmulatorSaveStore other = store;
  other.romHash = std::string(64, 'b');
  ASSERT_TRUE(other.write(payload, 1));
  // The copied file is intact and lies in the right folder; only the romHash inside it gives it
  // away.
  writeText(path, readText(*other.fileURL(1)));
  EXPECT_EQ(store.read(1).error(), failure(EmulatorFailure::invalidState));

  // A payload edited so it still decodes fails the checksum; one that does not decode fails decoding.
  auto edited = original;
  std::string base64 = edited["payload"];
  // The first character is '/', so it becomes 'A'. The text is still valid Base64 of the same
  // length, but the bytes differ, and only the checksum can tell.
  base64[0] = base64[0] == 'A' ? 'B' : 'A';
  edited["payload"] = base64;
  writeText(path, edited.dump());
  EXPECT_EQ(store.read(1).error(), failure(EmulatorFailure::invalidState));

  // Characters outside the alphabet, a length that is not a multiple of four, and padding in the
  // middle.
  for (const std::string& bad : {std::string("not base64!"), std::string("AAA"), std::string("A=AA")}) {
    auto broken = original;
    broken["payload"] = bad;
    writeText(path, broken.dump());
    EXPECT_TRUE(std::holds_alternative<EmulatorEnvelopeDecodingError>(store.read(1).error())) << bad;
  }
  for (const char* key : {"created", "payload", "checksum"}) {
    auto missing = original;
    missing.erase(key);
    writeText(path, missing.dump());
    EXPECT_TRUE(std::holds_alternative<EmulatorEnvelopeDecodingError>(store.read(1).error())) << key;
  }
  // A value of the wrong type, or a system number that stands for no system, already fails
  // decoding. System 2 above is a known number and gets as far as the comparison with the store.
  for (auto [key, value] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"system", 7}, {"system", "3"}, {"version", 1.5}, {"created", "now"}, {"romHash", 5}}) {
    auto wrong = original;
    wrong[key] = value;
    writeText(path, wrong.dump());
    EXPECT_TRUE(std::holds_alternative<EmulatorEnvelopeDecodingError>(store.read(1).error())) << key << value;
  }
  writeText(path, "{\"version\":");
  EXPECT_TRUE(std::holds_alternative<EmulatorEnvelopeDecodingError>(store.read(1).error()));

  // Extra keys, unescaped slashes and any key order are fine.
  auto extra = original;
  extra["note"] = "kept by another writer";
  writeText(path, extra.dump());
  EXPECT_EQ(*store.read(1), payload);
}

TEST_F(EmulatorSaveStoreTest, RefusesOversizedFilesWithoutReadingThem) {
  const fs::path path = *store.fileURL(3);
  ASSERT_TRUE(store.write(payload, 3));
  // Exactly the limit proceeds to decoding (padding after the JSON fails it there).
  std::string text = readText(path);
  text.resize(EmulatorSaveStore::maxFileBytes, ' ');
  writeText(path, text);
  EXPECT_EQ(*store.read(3), payload) << "trailing white space is still JSON";
  // One byte over the limit. The text is still valid JSON, so only its size can be the reason for
  // the refusal.
  text.push_back(' ');
  writeText(path, text);
  EXPECT_EQ(store.read(3).error(), failure(EmulatorFailure::invalidState));

  fs::remove(path);
  // A folder in place of the file counts as something unusable, not as an empty slot, so the
  // failure is not noState.
  fs::create_directory(path);
  EXPECT_EQ(store.read(3).error(), failure(EmulatorFailure::invalidState));
}

TEST_F(EmulatorSaveStoreTest, KeepsAnUnusableBatteryFileAsideBeforeTheFirstWrite) {
  // The copy keeps root and romHash and so writes to the same battery path, but its version makes
  // the file unusable for the store under test.
  EmulatorSaveStore olderCore = store;
  olderCore.coreVersion = "mGBA 0.9.3";
  ASSERT_TRUE(olderCore.write(EmulatorBytes{7, 7, 7}, std::nullopt));
  const fs::path battery = *store.fileURL(std::nullopt);
  const std::string olderText = readText(battery);
  EXPECT_EQ(store.read(std::nullopt).error(), failure(EmulatorFailure::invalidState));

  ASSERT_TRUE(store.write(EmulatorBytes{1}, std::nullopt));
  EXPECT_EQ(*store.read(std::nullopt), EmulatorBytes{1});
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(battery.parent_path()))
    if (entry.path().filename().string().starts_with("battery.json.unreadable-")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readText(kept[0]), olderText);

  // Its own file is simply replaced; a damaged one is kept too.
  ASSERT_TRUE(store.write(EmulatorBytes{2}, std::nullopt));
  writeText(battery, "{garbage");
  ASSERT_TRUE(store.write(EmulatorBytes{3}, std::nullopt));
  std::size_t keptNow = 0;
  for (const auto& entry : fs::directory_iterator(battery.parent_path()))
    if (entry.path().filename().string().starts_with("battery.json.unreadable-")) ++keptNow;
  // Replacing its own file added none, and the garbage added one to the file kept earlier, so each
  // kept file needs a name of its own.
  EXPECT_EQ(keptNow, 2u);
  EXPECT_EQ(*store.read(std::nullopt), EmulatorBytes{3});

  // Slots are the user's explicit choice and are overwritten.
  ASSERT_TRUE(olderCore.write(EmulatorBytes{5}, 2));
  ASSERT_TRUE(store.write(EmulatorBytes{6}, 2));
  EXPECT_EQ(*store.read(2), EmulatorBytes{6});
}

TEST_F(EmulatorSaveStoreTest, LocalizedDescriptionsOfErrors) {
  EXPECT_EQ(localizedDescription(failure(EmulatorFailure::noState)), localizedDescription(EmulatorFailure::noState));
  // A file error has no text of its own and is shown with that of invalidState.
  EXPECT_EQ(localizedDescription(EmulatorSaveError(runtime::FileError::ioFailure)),
            localizedDescription(EmulatorFailure::invalidState));
}

} // namespace
} // namespace emulator
