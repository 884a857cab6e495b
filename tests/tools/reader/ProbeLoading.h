#pragma once
// The probe's loading commands: a progressive load as it happens, and the
// listing of an archive book.
#include <filesystem>
#include <string>

namespace readerprobe {

enum class ArchiveKind { zip, rar };

int stream(const std::filesystem::path& file, std::string title);
int listArchive(const std::filesystem::path& file, ArchiveKind kind);

} // namespace readerprobe
