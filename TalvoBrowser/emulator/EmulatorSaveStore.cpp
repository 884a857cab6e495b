/*
 * Stores a game's battery memory and save slots as JSON envelopes, one file each, under root, the
 * console's short name and the ROM hash. write wraps the payload with its checksum and the
 * identity of game and core, then replaces the file atomically. read goes the other way: size cap,
 * decodeEnvelope for the shape, then a comparison of every identity field with this store. Both
 * ask fileURL first, so a bad hash or slot number fails before the disk is touched. write also
 * uses read to judge an existing battery file.
 */
#include "emulator/EmulatorSaveStore.h"

#include "foundation/Base64.h"
#include "foundation/Date.h"
#include "language/AppLanguage.h"
#include "runtime/AppFolders.h"

#include <glib.h>
#include <nlohmann/json.hpp>

namespace emulator {
namespace fs = std::filesystem;
namespace {

// Written into each file and compared for equality in read. Raising it makes all existing saves
// unusable: slots then read as invalidState, and the next battery write moves the old battery file
// aside.
constexpr std::int64_t kEnvelopeVersion = 1;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A reader of other writers' files may see "\/": JSON allows both forms.
std::string escapeSlashes(const std::string& json) {
  std::string out;
  // The Base64 payload can itself contain slashes, so room for one extra character in sixteen is
  // set aside. It is only a reservation; text with more slashes still grows correctly.
  out.reserve(json.size() + json.size() / 16);
  for (char c : json) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

struct Envelope {
  std::int64_t version;
  EmulatorSystem system;
  std::string romHash;
  std::string coreVersion;
  std::string checksum;
  double created;
  EmulatorBytes payload;
};

// Checks only the shape of the envelope. Whether it belongs to this game, core and envelope
// version, and whether the checksum holds, is left to read.
std::expected<Envelope, EmulatorEnvelopeDecodingError> decodeEnvelope(const std::string& text) {
  const auto fail = [](std::string reason) {
    return std::unexpected(EmulatorEnvelopeDecodingError{std::move(reason)});
  };
  // With exceptions turned off, malformed text gives a discarded value instead of throwing, so the
  // failure can travel in the returned expected.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return fail("not JSON");
  if (!json.is_object()) return fail("not an object");
  // Must come before the lookups below: operator[] on a const JSON object has undefined behaviour
  // for a missing key.
  for (const char* key : {"version", "system", "romHash", "coreVersion", "checksum", "created", "payload"})
    if (!json.contains(key)) return fail(std::string("missing ") + key);
  const auto& version = json["version"];
  const auto& system = json["system"];
  // Accepts signed and unsigned integers alike, but not a number written as 1.0, which parses as
  // floating point.
  if (!version.is_number_integer()) return fail("version is not an integer");
  if (!system.is_number_integer()) return fail("system is not an integer");
  if (!json["romHash"].is_string() || !json["coreVersion"].is_string() || !json["checksum"].is_string() ||
      !json["payload"].is_string())
    return fail("a text field is not a string");
  if (!json["created"].is_number()) return fail("created is not a number");
  // An unsigned number above 3 is passed on as -1, so a huge one such as 2^63 is never converted
  // to a signed value first.
  const auto decodedSystem = emulatorSystemFromRaw(
      system.is_number_unsigned() && system.get<std::uint64_t>() > 3 ? -1 : system.get<std::int64_t>());
  if (!decodedSystem) return fail("system out of range");
  auto payload = foundation::strictBase64Decode(json["payload"].get<std::string>());
  if (!payload) return fail("payload is not Base64");
  // A version too large for a signed 64-bit integer becomes -1. That still decodes, but cannot
  // equal kEnvelopeVersion, so read answers invalidState rather than a decoding error.
  return Envelope{
      version.is_number_unsigned() && version.get<std::uint64_t>() > INT64_MAX ? -1 : version.get<std::int64_t>(),
      *decodedSystem,
      json["romHash"].get<std::string>(),
      json["coreVersion"].get<std::string>(),
      json["checksum"].get<std::string>(),
      json["created"].get<double>(),
      EmulatorBytes(payload->begin(), payload->end())};
}

} // namespace

fs::path EmulatorSaveStore::defaultRoot() { return runtime::AppFolders::data() / "EmulatorSaves"; }

// Two digits per byte, high half first: 0xAF gives 10 and 15, so "af". The digits must stay lower
// case, because read compares checksums as plain strings.
std::string EmulatorSaveStore::hexString(std::span<const std::uint8_t> digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

std::string EmulatorSaveStore::jsonText(const nlohmann::json& json) {
  // Indent -1 keeps the text on one line, and the replace handler puts U+FFFD in place of invalid
  // UTF-8, where the default handler would throw.
  return escapeSlashes(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string EmulatorSaveStore::jsonText(const nlohmann::ordered_json& json) {
  return escapeSlashes(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::array<std::uint8_t, 32> EmulatorSaveStore::sha256(std::span<const std::uint8_t> bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  constexpr std::size_t piece = 1u << 30;
  // The length parameter is signed, so input is fed in pieces of at most 2^30 bytes, which fit
  // even a 32-bit gssize. Empty input skips the loop and gives the digest of no bytes.
  for (std::size_t offset = 0; offset < bytes.size(); offset += piece)
    g_checksum_update(checksum, bytes.data() + offset, static_cast<gssize>(std::min(piece, bytes.size() - offset)));
  std::array<std::uint8_t, 32> digest{};
  // In and out: it goes in as the buffer's capacity and comes back as the bytes written, 32 for
  // SHA-256.
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  return digest;
}

std::expected<fs::path, EmulatorFailure> EmulatorSaveStore::fileURL(std::optional<Slot> slot) const {
  // The hash becomes a folder name. Exactly 64 hex digits leave no room for a separator or a dot,
  // and an empty hash is refused too.
  if (romHash.size() != 64 || !std::all_of(romHash.begin(), romHash.end(), isHexDigit))
    return std::unexpected(EmulatorFailure::invalidState);
  if (slot && (*slot < 1 || *slot > slotCount)) return std::unexpected(EmulatorFailure::invalidState);
  const std::string name = slot ? fmt::format("slot-{}.json", *slot) : std::string("battery.json");
  return root / shortName(system) / romHash / name;
}

std::expected<void, EmulatorSaveError> EmulatorSaveStore::write(const EmulatorBytes& payload,
                                                                std::optional<Slot> slot) const {
  const auto url = fileURL(slot);
  if (!url) return std::unexpected(url.error());

  // A battery file this game cannot use (damaged, another core version) is
  // kept aside rather than replaced: it may be all the user has of that game.
  if (!slot) {
    // The complete read is the test here, so a file with a wrong checksum counts as unusable just
    // as a malformed one does. noState means there is nothing to keep, and a usable battery file
    // is simply replaced. If moving aside fails for any reason but a file already gone, the write
    // is given up and the old file stays.
    const auto existing = read(std::nullopt);
    if (!existing) {
      const auto* failure = std::get_if<EmulatorFailure>(&existing.error());
      if (!failure || *failure != EmulatorFailure::noState) {
        if (auto moved = runtime::moveAsideUnreadable(*url); !moved && moved.error() != runtime::FileError::notFound)
          return std::unexpected(moved.error());
      }
    }
  }

  // The ordered type keeps the keys in the order they are set here, whereas plain nlohmann::json
  // would sort them. decodeEnvelope looks keys up by name and does not depend on it.
  nlohmann::ordered_json json;
  json["version"] = kEnvelopeVersion;
  json["system"] = toRaw(system);
  json["romHash"] = romHash;
  json["coreVersion"] = coreVersion;
  json["checksum"] = hexString(sha256(payload));
  json["created"] = foundation::Date::now().timeIntervalSinceReferenceDate();
  json["payload"] =
      foundation::base64Encode(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
  const std::string text = jsonText(json);
  if (auto written = runtime::writeFileAtomically(*url, text); !written) return std::unexpected(written.error());
  return {};
}

std::expected<EmulatorBytes, EmulatorSaveError> EmulatorSaveStore::read(std::optional<Slot> slot) const {
  const auto url = fileURL(slot);
  if (!url) return std::unexpected(url.error());
  // The cap counts the JSON text, not the payload. Base64 spends 4 characters on 3 bytes, so a
  // payload that passes is below 18,874,368 bytes.
  auto text = runtime::readWholeFile(*url, maxFileBytes);
  if (!text) {
    // noState is kept apart from the other failures because callers treat it as an ordinary empty
    // slot or a game without a battery file, not as an error to show.
    switch (text.error()) {
    case runtime::FileError::notFound: return std::unexpected(EmulatorFailure::noState);
    case runtime::FileError::tooLarge:
    case runtime::FileError::notRegular: return std::unexpected(EmulatorFailure::invalidState);
    default: return std::unexpected(text.error());
    }
  }
  auto envelope = decodeEnvelope(*text);
  if (!envelope) return std::unexpected(envelope.error());
  // The checksum comes last so that the payload is hashed only when the cheaper comparisons have
  // all matched.
  if (envelope->version != kEnvelopeVersion || envelope->system != system || envelope->romHash != romHash ||
      envelope->coreVersion != coreVersion || envelope->checksum != hexString(sha256(envelope->payload)))
    return std::unexpected(EmulatorFailure::invalidState);
  return std::move(envelope->payload);
}

std::string localizedDescription(const EmulatorSaveError& error) {
  if (const auto* failure = std::get_if<EmulatorFailure>(&error)) return localizedDescription(*failure);
  // Files that cannot be read or decoded are, to the user, a save that cannot be used.
  return localizedDescription(EmulatorFailure::invalidState);
}

std::string localizedWriteFailure(const EmulatorSaveError& error) {
  if (const auto* failure = std::get_if<EmulatorFailure>(&error)) return localizedDescription(*failure);
  return AppLanguage::localized(l10nKey("emulator.saveNotWritten"));
}

} // namespace emulator
