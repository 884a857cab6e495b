#pragma once
// The wrapper around a core's own save state: which console and ROM it
// belongs to, how long it is and a SHA-256 of it. Bytes that fail any of
// these checks never reach the core, whose own loader trusts its input.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace grivlo::StateEnvelope {

// "GRVS", format version, system, reserved, ROM SHA-256, payload length, payload SHA-256.
constexpr std::size_t headerSize = 4 + 4 + 4 + 4 + 32 + 8 + 32;

void writeHeader(std::uint8_t* out, std::uint32_t system, const std::uint8_t* romDigest,
                 const std::uint8_t* payload, std::size_t payloadSize);

struct Payload {
  const std::uint8_t* data;
  std::size_t size;
};

std::optional<Payload> checkedPayload(const std::uint8_t* bytes, std::uint64_t length, std::uint32_t system,
                                      const std::uint8_t* romDigest, std::uint64_t maxPayload);

} // namespace grivlo::StateEnvelope
