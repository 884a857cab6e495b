/*
 * Packs and checks the 88 bytes that stand in front of a saved state. writeHeader fills the fields
 * in order and hashes the payload; checkedPayload compares the same fields and hashes last, once
 * the declared length is known to match. Both share the offsets below, so a change in one needs
 * the same change in the other.
 */
#include "grivlo/StateEnvelope.h"

#include <glib.h>

#include <cstring>

namespace grivlo::StateEnvelope {
namespace {

constexpr std::uint8_t kMagic[4] = {'G', 'R', 'V', 'S'};
constexpr std::uint32_t kFormatVersion = 1;

// Low byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void putU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void putU64(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t getU32(const std::uint8_t* in) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}
std::uint64_t getU64(const std::uint8_t* in) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

void digest(const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, data, static_cast<gssize>(size));
  // Room offered on the way in, bytes written on the way out; a SHA-256 fills all 32.
  gsize length = 32;
  g_checksum_get_digest(checksum, out, &length);
  g_checksum_free(checksum);
}

} // namespace

void writeHeader(std::uint8_t* out, std::uint32_t system, const std::uint8_t* romDigest,
                 const std::uint8_t* payload, std::size_t payloadSize) {
  std::memcpy(out, kMagic, 4);
  putU32(out + 4, kFormatVersion);
  putU32(out + 8, system);
  putU32(out + 12, 0);
  std::memcpy(out + 16, romDigest, 32);
  putU64(out + 48, payloadSize);
  digest(payload, payloadSize, out + 56);
}

std::optional<Payload> checkedPayload(const std::uint8_t* bytes, std::uint64_t length, std::uint32_t system,
                                      const std::uint8_t* romDigest, std::uint64_t maxPayload) {
  if (!bytes || length <= headerSize) return std::nullopt;
  if (std::memcmp(bytes, kMagic, 4) != 0 || getU32(bytes + 4) != kFormatVersion || getU32(bytes + 8) != system)
    return std::nullopt;
  if (std::memcmp(bytes + 16, romDigest, 32) != 0) return std::nullopt;
  const std::uint64_t payloadSize = getU64(bytes + 48);
  // 100 bytes in all must declare exactly 12. The subtraction cannot wrap, since length is above
  // headerSize here.
  if (payloadSize == 0 || payloadSize > maxPayload || payloadSize != length - headerSize) return std::nullopt;
  std::uint8_t actual[32];
  digest(bytes + headerSize, static_cast<std::size_t>(payloadSize), actual);
  if (std::memcmp(actual, bytes + 56, 32) != 0) return std::nullopt;
  // Points into the caller's bytes, so it lasts only as long as they do.
  return Payload{bytes + headerSize, static_cast<std::size_t>(payloadSize)};
}

} // namespace grivlo::StateEnvelope
