#pragma once
// 128-bit identifier; text form is the canonical upper-case 8-4-4-4-12 form.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class UUID {
public:
  using Bytes = std::array<std::uint8_t, 16>;

  // Random version-4 identifier.
  UUID();
  explicit UUID(const Bytes& bytes) : bytes_(bytes) {}
  static UUID random() { return UUID(); }
  // Accepts only the 8-4-4-4-12 hex form, in any letter case.
  static std::optional<UUID> parse(std::string_view text);

  std::string uuidString() const;
  const Bytes& bytes() const { return bytes_; }

  auto operator<=>(const UUID&) const = default;
  bool operator==(const UUID&) const = default;

private:
  Bytes bytes_{};
};

} // namespace foundation

template <>
struct std::hash<foundation::UUID> {
  std::size_t operator()(const foundation::UUID& id) const noexcept {
    std::size_t h = 1469598103934665603ull;
    for (auto b : id.bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
