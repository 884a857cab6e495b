/*
 * Checked readers for JSON values: each tests the stored type first and throws
 * ControllerDecodeError on a mismatch, and the two member lookups also require their container to
 * be an object.
 */
#include "controller/ControllerJson.h"

#include <cmath>
#include <fmt/core.h>
#include <limits>

namespace controllerjson {

void fail(std::string_view what) { throw ControllerDecodeError(std::string(what)); }

const json& object(const json& value) {
  if (!value.is_object()) fail("expected an object");
  return value;
}

// A member that is present but null is returned as it is. The reference points into the given
// object, which must outlive it.
const json& required(const json& o, std::string_view key) {
  const json& checked = object(o);
  const auto it = checked.find(key);
  if (it == checked.end()) fail(fmt::format("missing key \"{}\"", key));
  return *it;
}

// Missing and null both give a null pointer.
const json* optional(const json& o, std::string_view key) {
  const json& checked = object(o);
  const auto it = checked.find(key);
  if (it == checked.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string string(const json& value) {
  if (!value.is_string()) fail("expected a string");
  return value.get<std::string>();
}

double number(const json& value) {
  if (!value.is_number()) fail("expected a number");
  return value.get<double>();
}

std::int64_t integer(const json& value) {
  // The library counts unsigned values as integers too, so they are excluded here and
  // range-checked below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail("integer out of range");
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_float()) {
    // A whole number written with a fraction part ("1.0") still reads as an integer.
    const double d = value.get<double>();
    // The bounds stay under 2^63, about 9.22e18, since converting a larger double is undefined.
    // 2.0 gives 2; 2.5 fails.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
  }
  fail("expected an integer");
}

bool boolean(const json& value) {
  if (!value.is_boolean()) fail("expected a boolean");
  return value.get<bool>();
}

} // namespace controllerjson
