#pragma once
// Writes a big EPUB for the benchmarks: 2,016 chapters of about 17.7 KB of
// XHTML each (35.7 MB in all, varied words, about 11 MB in the file), a
// navigation document naming each, the package, the container and the
// mimetype: 2,020 files.
#include <filesystem>

namespace benchfixture {

constexpr int bigBookChapters = 2'016;
constexpr std::size_t bigBookChapterBytes = 17'700;

void writeBigEPUB(const std::filesystem::path& file);

} // namespace benchfixture
