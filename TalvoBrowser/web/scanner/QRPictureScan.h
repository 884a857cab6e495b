#pragma once
// A picture file the user chose, read and searched for a QR code. The file is
// looked at before it is read: only a regular file whose content type is an
// image and whose size is at most maximumQRPictureBytes is opened, so a
// folder, a FIFO or a huge file never blocks or fills memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "runtime/Cancellable.h"

// Far above a phone photo (a 12-megapixel JPEG is a few megabytes).
constexpr std::uint64_t maximumQRPictureBytes = 64ull * 1024 * 1024;

// The picture's bytes; none when it is not a readable, non-empty image file
// within the size limit. Blocking; any thread.
std::optional<std::string> readQRPicture(const std::filesystem::path& file,
                                         std::uint64_t maximumBytes = maximumQRPictureBytes);

// The first QR code's text in the picture, untouched; none as readQRPicture
// and detectQRPayload say. Runs on a worker thread; the completion runs on the
// main loop unless cancelled first.
void scanQRPicture(std::filesystem::path file, std::function<void(std::optional<std::string>)> completion,
                   runtime::Cancellable cancellable = {});
