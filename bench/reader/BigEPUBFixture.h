#pragma once
// Writes EPUBs of many chapter files for the benchmarks: each chapter in a file
// of its own, a navigation document naming each, the package, the container
// and the mimetype.
#include <filesystem>
#include <functional>
#include <string>

namespace benchfixture {

// `chapterBody(number)` gives chapter `number`'s body markup (numbers from 1).
void writeManyChapterEPUB(const std::filesystem::path& file, const std::string& title, int chapters,
                          const std::function<std::string(int)>& chapterBody);

// The big book: 2,016 chapters of about 17.7 KB of XHTML each (35.7 MB in all;
// random words, so the file is about 19 MB where a real book of as much text
// takes 11): 2,020 files.
constexpr int bigBookChapters = 2'016;
constexpr std::size_t bigBookChapterBytes = 17'700;

void writeBigEPUB(const std::filesystem::path& file);

} // namespace benchfixture
