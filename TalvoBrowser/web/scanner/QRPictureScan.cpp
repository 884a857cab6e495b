/*
 * Reads a picture file under a size limit and hands its bytes to the QR detector on a worker
 * thread. A file passes a check of its metadata before it is opened, and the limit is enforced
 * again while reading. Each failure on the way yields an empty optional, without a reason.
 */
#include "web/scanner/QRPictureScan.h"

#include <gio/gio.h>

#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"
#include "web/contextmenu/QRCodeDetection.h"

namespace {

// Must list each attribute isImageFile reads, as the query fetches no others.
constexpr const char* checkedAttributes =
    G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE;
constexpr std::size_t readChunk = 256 * 1024;

// The sign is tested before the cast, since a negative size would turn into a huge unsigned one. A
// size equal to the limit passes.
bool isImageFile(GFileInfo* info, std::uint64_t maximumBytes) {
  if (g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) return false;
  const goffset size = g_file_info_get_size(info);
  if (size <= 0 || static_cast<std::uint64_t>(size) > maximumBytes) return false;
  const char* type = g_file_info_get_content_type(info);
  return type && g_content_type_is_mime_type(type, "image/*");
}

} // namespace

std::optional<std::string> readQRPicture(const std::filesystem::path& path, std::uint64_t maximumBytes) {
  auto file = runtime::GObjectRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
  // Without the no-follow flag a symbolic link is judged by the file it points to.
  auto info = runtime::GObjectRef<GFileInfo>::adopt(
      g_file_query_info(file.get(), checkedAttributes, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  if (!info || !isImageFile(info.get(), maximumBytes)) return std::nullopt;
  auto stream = runtime::GObjectRef<GFileInputStream>::adopt(g_file_read(file.get(), nullptr, nullptr));
  if (!stream) return std::nullopt;
  // The file may have been swapped since it was looked at: read no more than allowed.
  std::string bytes;
  std::string chunk(readChunk, '\0');
  for (;;) {
    const gssize got = g_input_stream_read(G_INPUT_STREAM(stream.get()), chunk.data(), chunk.size(), nullptr, nullptr);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
    // Tested after every chunk, so the buffer never passes the limit by more than one chunk of 256
    // KiB.
    if (bytes.size() > maximumBytes) return std::nullopt;
  }
  g_input_stream_close(G_INPUT_STREAM(stream.get()), nullptr, nullptr);
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

void scanQRPicture(std::filesystem::path file, std::function<void(std::optional<std::string>)> completion,
                   runtime::Cancellable cancellable) {
  // The path is moved into the job, which therefore depends on nothing of the caller's.
  runtime::runInBackground(
      [file = std::move(file)]() -> std::optional<std::string> {
        auto bytes = readQRPicture(file);
        if (!bytes) return std::nullopt;
        return detectQRPayload(*bytes);
      },
      std::move(completion), std::move(cancellable));
}
