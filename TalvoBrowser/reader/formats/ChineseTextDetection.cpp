#include "reader/formats/ChineseTextDetection.h"

#include "reader/text/Unicode.h"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <algorithm>

namespace reader {

namespace {
constexpr std::size_t samplePieceCharacters = 4000;
}

std::string chineseDetectionSample(const std::vector<std::string>& chunks) {
  if (chunks.empty()) return {};
  const std::size_t n = chunks.size();
  std::vector<std::size_t> indices{0, n / 2, n - 1};
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::string sample;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const auto& chunk = chunks[indices[k]];
    if (k > 0) sample.push_back('\n');
    sample.append(chunk, 0, text::advanceGraphemes(chunk, 0, samplePieceCharacters));
  }
  return sample;
}

bool isDominantlyChinese(std::string_view text) {
  if (text.empty()) return false;
  bool reliable = false;
  const CLD2::Language language =
      CLD2::DetectLanguage(text.data(), static_cast<int>(text.size()), true, &reliable);
  return language == CLD2::CHINESE || language == CLD2::CHINESE_T;
}

bool isChineseReaderText(const std::vector<std::string>& chunks) {
  return isDominantlyChinese(chineseDetectionSample(chunks));
}

} // namespace reader
