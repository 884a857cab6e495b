#pragma once
// Writes a big EPUB for the benchmarks: 2,016 chapters of about 17.7 KB of
// XHTML each (35.7 MB in all; random words, so the file is about 19 MB where
// a real book of as much text takes 11), a navigation document naming each,
// the package, the container and the mimetype: 2,020 files.
#include <filesystem>

namespace benchfixture {

constexpr int bigBookChapters = 2'016;
constexpr std::size_t bigBookChapterBytes = 17'700;

void writeBigEPUB(const std::filesystem::path& file);

} // namespace benchfixture
