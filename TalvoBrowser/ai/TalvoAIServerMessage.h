#pragma once
// What an AI service says when it refuses a request: the "error.message" of a
// JSON body, or a short plain excerpt of an HTML or text body. Only the first
// bytes of such a body are read, so a huge error page costs nothing. Pure.
#include <cstddef>
#include <string>
#include <string_view>

namespace talvoai {

// The most of an error body read before it is judged.
inline constexpr std::size_t serverMessageReadBytes = 64 * 1024;
// The most of the message shown, in bytes (cut before a whole character).
inline constexpr std::size_t serverMessageShownBytes = 400;

// Empty when the body says nothing readable.
std::string serverMessage(std::string_view body);

} // namespace talvoai
