#pragma once
// Whole-file reads and atomic writes for the program's stores.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

enum class FileError {
  notFound,        // nothing at the path
  notRegular,      // a directory, FIFO, socket, device or dangling link is in the way
  tooLarge,        // over the caller's size cap
  ioFailure,       // the system refused the read or write
  diskFull,        // no space left (or over quota)
  readOnly,        // the file system is mounted read-only
  notPermitted,    // the folder or file may not be written
  folderNotLocked, // the data folder allowed no lock: it is used read-only
};

std::string_view toRaw(FileError error);
// What a failed system call's errno says about a write.
FileError writeFailure(int error);

// Reads a whole regular file into memory, refusing anything over maxBytes.
// Never waits on what is not a regular file (a FIFO without a writer).
std::expected<std::string, FileError> readWholeFile(const std::filesystem::path& path,
                                                    std::uintmax_t maxBytes = UINTMAX_MAX);

// Opens a regular file (or a link to one) for reading: notRegular otherwise,
// without waiting on a FIFO. The caller closes the descriptor.
std::expected<int, FileError> openRegularFile(const std::filesystem::path& path);

// The first bytes of a regular file, at most `bytes` of them, however large the file.
std::expected<std::string, FileError> readFileHead(const std::filesystem::path& path, std::size_t bytes);

// Writes through a temporary file in the same folder, flushed and renamed over
// the target, so readers see the old or the new file, never half of one.
// Missing parent folders are created. Anything but a regular file (or a link
// to one) at the path is left alone: notRegular. A link is written through:
// the file it leads to is replaced and the link stays.
std::expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Copies a regular file over the target the same way, a block at a time, so a
// large file is never held in memory. The source must be a regular file (or a
// link to one): notRegular otherwise, without waiting on a FIFO.
std::expected<void, FileError> copyFileAtomically(const std::filesystem::path& source,
                                                  const std::filesystem::path& target);

// Moves a file that could not be read out of the way (".unreadable-<time>")
// so the next save does not overwrite what the user had. Returns the new path.
std::expected<std::filesystem::path, FileError> moveAsideUnreadable(const std::filesystem::path& path);

// Removes the temporary files writeFileAtomically left beside `file` when its
// process was killed mid-write ("<name>.XXXXXX"). Only for a file no one else
// writes meanwhile. Returns how many went.
int removeLeftoverTemporaries(const std::filesystem::path& file);

// Refuses every write, copy and move aside into `folder` from now on
// (folderNotLocked), for a data folder a second program could be writing.
void refuseWritesInto(const std::filesystem::path& folder);

} // namespace runtime
