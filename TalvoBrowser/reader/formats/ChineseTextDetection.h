#pragma once
// Whether a book's text is Chinese, judged from a small sample of its chunks,
// so the reader can offer its simplified/traditional switch.
#include <string>
#include <string_view>
#include <vector>

namespace reader {

// Up to 4,000 characters from the first, middle and last chunk, joined by LF.
std::string chineseDetectionSample(const std::vector<std::string>& chunks);
bool isChineseReaderText(const std::vector<std::string>& chunks);
// The language recogniser's verdict on one text: simplified or traditional Chinese.
bool isDominantlyChinese(std::string_view text);

} // namespace reader
