#pragma once
// Finds the text of a QR code in an image.
#include <functional>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/Cancellable.h"

// The first QR code's text exactly as encoded; none when the bytes are no
// image, hold no QR code, or the first code's text is empty or only white
// space and line breaks. Blocking; any thread.
std::optional<std::string> detectQRPayload(std::string_view imageBytes);
// The same on grey levels already decoded, one byte a pixel, row after row
// (at least width × height of them).
std::optional<std::string> detectQRPayloadInGrey(std::span<const std::uint8_t> grey, int width, int height);

// The first QR code's text, trimmed of white space and line breaks; none when
// the bytes are no image, hold no QR code or the code has no text. Blocking;
// any thread.
std::optional<std::string> detectQRCode(std::string_view imageBytes);

// detectQRCode on a worker thread; the completion runs on the main loop
// (unless cancelled first). No bytes give no text.
void detectQRText(std::optional<std::string> imageBytes, std::function<void(std::optional<std::string>)> completion,
                  runtime::Cancellable cancellable = {});
