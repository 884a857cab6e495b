/*
 * Turns a playback fraction and an "elapsed/total" text into what the bar draws, and a pointer
 * position back into a fraction. The functions are pure and share no state. A drag's fraction
 * takes precedence over the controller's, both in the drawn fraction and in the label, which
 * parses the total out of the text to work out the previewed time.
 */
#include "readaloud/views/ReaderTTSProgressText.h"

#include "browser-model/UnicodeText.h"
#include "readaloud/controller/ReaderSpeechController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace readaloud {

namespace {

constexpr int secondsPerMinute = 60;
constexpr int secondsPerHour = 3600;

// The pieces are views into text and live only as long as its buffer. "1:" gives "1" and an empty
// piece with keepEmpty, only "1" without.
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (keepEmpty || !piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

} // namespace

double clampedProgress(double progress) {
  // std::clamp only compares, so it would hand a NaN through.
  if (std::isnan(progress)) return 0;
  return std::clamp(progress, 0.0, 1.0);
}

double displayedProgress(double progress, std::optional<double> dragProgress) {
  return clampedProgress(dragProgress.value_or(progress));
}

ReaderTTSProgressGeometry progressGeometry(double displayed, double barWidth, double labelWidth) {
  const double p = clampedProgress(displayed);
  // The pill travels the bar less its own width, so at 1 it ends flush with the bar: for a bar of
  // 200, a label of 50 and 0.5, the fill is 100 and the offset 75.
  const double track = std::max(barWidth - labelWidth, 0.0);
  return {p * barWidth, p * track};
}

double fractionAt(double x, double barWidth) {
  if (barWidth <= 0) return 0;
  return clampedProgress(x / barWidth);
}

std::optional<int> clockSeconds(std::string_view text) {
  std::vector<int> numbers;
  for (auto piece : split(ostrel::text::trimmingWhiteSpace(text), ':', false)) {
    int value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error == std::errc() && end == piece.data() + piece.size()) numbers.push_back(value);
  }
  if (numbers.size() == 2) return numbers[0] * secondsPerMinute + numbers[1];
  // "1:02:03" gives 3600 + 120 + 3 = 3723.
  if (numbers.size() == 3) return numbers[0] * secondsPerHour + numbers[1] * secondsPerMinute + numbers[2];
  return std::nullopt;
}

std::optional<int> totalSeconds(std::string_view progressText) {
  const auto pieces = split(progressText, '/', true);
  if (pieces.size() != 2) return std::nullopt;
  const auto total = clockSeconds(pieces[1]);
  if (!total || *total <= 0) return std::nullopt;
  return total;
}

std::string timeLabelText(const std::string& progressText, std::optional<double> dragProgress, double displayed) {
  if (!dragProgress) return progressText;
  const auto total = totalSeconds(progressText);
  if (!total) return progressText;
  // Half way through "0:10/3:00" this is 90 seconds of 180.
  const int at = static_cast<int>(std::round(clampedProgress(displayed) * *total));
  return ReaderSpeechProgress::timeText(at) + "/" + ReaderSpeechProgress::timeText(*total);
}

} // namespace readaloud
