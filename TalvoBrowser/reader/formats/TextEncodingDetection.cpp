#include "reader/formats/TextEncodingDetection.h"

#include <unicode/ucsdet.h>

#include <array>
#include <memory>

namespace reader {
namespace {

struct DetectorClose {
  void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

struct AcceptedAnswer {
  std::string_view name;
  int minimumConfidence;
  bool western = false; // accented letters stand alone among ASCII ones
};

// Measured on passages of 40 to 600 characters of real text: the multi-byte
// answers score 100 for their own language and at most 10 for other text or
// passages of a few characters; the single-byte ones 25 to 80 for their own
// language, and up to 23 when wrong (Japanese read as Windows-1252).
constexpr std::array acceptedAnswers{
    AcceptedAnswer{"GB18030", 30},          AcceptedAnswer{"Big5", 30},
    AcceptedAnswer{"Shift_JIS", 30},        AcceptedAnswer{"EUC-KR", 30},
    AcceptedAnswer{"windows-1251", 25},     AcceptedAnswer{"windows-1252", 25, true},
    AcceptedAnswer{"ISO-8859-1", 25, true},
};

// The Western single-byte answers score on the ASCII words alone, so a Chinese
// text with English in it can win them ("𠀀 and 中文" in GB 18030: 90). In
// German, French or Spanish most bytes beyond ASCII stand alone ("Größe" has
// one pair); in a multi-byte text none do.
bool mostlyAloneBeyondAscii(std::string_view data) {
  const auto high = [&](std::size_t i) { return i < data.size() && static_cast<unsigned char>(data[i]) >= 0x80; };
  std::size_t total = 0;
  std::size_t alone = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (!high(i)) continue;
    ++total;
    if ((i == 0 || !high(i - 1)) && !high(i + 1)) ++alone;
  }
  return alone * 2 >= total;
}

bool hasBytesBeyondAscii(std::string_view data) {
  for (const char c : data)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

} // namespace

std::optional<std::string_view> detectedLegacyEncoding(std::string_view data) {
  std::string_view sample = data.substr(0, encodingDetectionSampleBytes);
  if (sample.size() < data.size()) {
    // A character cut at the end would count against the right answer.
    if (const auto lastLine = sample.rfind('\n'); lastLine != std::string_view::npos && lastLine > 0)
      sample = sample.substr(0, lastLine + 1);
  }
  if (!hasBytesBeyondAscii(sample)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, DetectorClose> detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return std::nullopt;
  ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
  const UCharsetMatch* best = ucsdet_detect(detector.get(), &status);
  if (U_FAILURE(status) || !best) return std::nullopt;
  const char* name = ucsdet_getName(best, &status);
  const int32_t confidence = ucsdet_getConfidence(best, &status);
  if (U_FAILURE(status) || !name) return std::nullopt;
  for (const auto& accepted : acceptedAnswers)
    if (accepted.name == name && confidence >= accepted.minimumConfidence &&
        (!accepted.western || mostlyAloneBeyondAscii(sample)))
      return accepted.name;
  return std::nullopt;
}

} // namespace reader
