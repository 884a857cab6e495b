#pragma once
// Strict field readers for the controller's JSON records. A missing required
// key or a value of the wrong JSON type throws ControllerDecodeError; callers
// that read outside input catch it at the file boundary.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct ControllerDecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace controllerjson {

using nlohmann::json;

[[noreturn]] void fail(std::string_view what);

const json& object(const json& value);
const json& required(const json& object, std::string_view key);
// Null when the key is absent or holds null.
const json* optional(const json& object, std::string_view key);

std::string string(const json& value);
double number(const json& value);
std::int64_t integer(const json& value);
bool boolean(const json& value);

inline std::string requireString(const json& o, std::string_view key) { return string(required(o, key)); }
inline double requireNumber(const json& o, std::string_view key) { return number(required(o, key)); }
inline std::int64_t requireInteger(const json& o, std::string_view key) { return integer(required(o, key)); }

} // namespace controllerjson
