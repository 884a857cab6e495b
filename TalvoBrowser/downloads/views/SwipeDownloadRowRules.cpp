/*
 * Decides what a swipeable download row shows and how it reacts, without touching widgets. The
 * badge and byte texts are pure functions of their input. The offsets keep a settled position and
 * a live drag apart: dragChanged moves the drag, dragEnded folds it into one of two resting
 * positions, and tap reads their sum.
 */
#include "downloads/views/SwipeDownloadRowRules.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/GLibOwnership.h"

namespace {

constexpr std::size_t badgeLength = 3;
constexpr double unitStep = 1024;
constexpr const char* units[] = {"B", "KB", "MB", "GB"};
constexpr double openShare = 0.5;

std::string upper(std::string_view text) {
  if (text.empty()) return {};
  const runtime::GLibText raised(g_utf8_strup(text.data(), static_cast<gssize>(text.size())));
  return raised.str();
}

} // namespace

SwipeDownloadBadge SwipeDownloadRowRules::fileBadge(std::string_view fileName) {
  std::string_view last;
  for (std::size_t start = 0; start <= fileName.size();) {
    const auto dot = std::min(fileName.find('.', start), fileName.size());
    // Empty parts are skipped, so "notes." still yields "notes", and a name without a dot is its
    // own last part.
    if (dot > start) last = fileName.substr(start, dot - start);
    start = dot + 1;
  }
  if (!g_utf8_validate_len(last.data(), last.size(), nullptr)) last = {};
  // The first three characters.
  const char* end = last.data();
  // Steps by whole characters, so a multibyte one is not split.
  for (std::size_t i = 0; i < badgeLength && end < last.data() + last.size(); ++i) end = g_utf8_next_char(end);
  const std::string form = upper(last.substr(0, static_cast<std::size_t>(end - last.data())));
  // WEB is what remains of "webp" after the cut; "jpeg" would be cut to JPE, so it is compared
  // whole.
  const bool isImage = form == "PNG" || form == "JPG" || form == "WEB" || form == "GIF" || upper(last) == "JPEG";
  if (isImage) return {true, ""};
  return {false, form.empty() ? "FILE" : form};
}

std::optional<std::string> SwipeDownloadRowRules::byteCountText(std::optional<std::int64_t> count) {
  if (!count || *count < 1) return std::nullopt;
  double value = static_cast<double>(*count);
  std::size_t index = 0;
  // 1536 becomes 1.5 KB. The index stops at GB, so larger values keep growing there.
  while (value >= unitStep && index < std::size(units) - 1) {
    value *= 1 / unitStep;
    ++index;
  }
  if (index == 0) return std::to_string(*count) + " B";
  // g_ascii_formatd: a full stop whatever the locale.
  char number[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(number, sizeof number, "%.1f", value);
  return std::string(number) + " " + units[index];
}

bool SwipeDownloadRowRules::isLongPress(double heldSeconds, double movement) {
  return heldSeconds >= longPressSeconds && movement <= longPressMaximumMovement;
}

double SwipeDownloadRowOffsets::currentOffset() const {
  return std::min(std::max(settledOffset + dragOffset, -revealedWidth), 0.0);
}

bool SwipeDownloadRowOffsets::isDrag(double dx, double dy) {
  return std::hypot(dx, dy) >= SwipeDownloadRowRules::minimumDragDistance;
}

void SwipeDownloadRowOffsets::dragChanged(double dx, double dy) {
  // A mostly vertical movement leaves the last horizontal offset in place.
  if (std::abs(dx) > std::abs(dy)) dragOffset = dx;
}

void SwipeDownloadRowOffsets::dragEnded(double dx, double dy) {
  dragOffset = 0;
  if (std::abs(dy) >= std::abs(dx)) return;
  const double resting = std::min(std::max(settledOffset + dx, -revealedWidth), 0.0);
  // With a width of 108, resting at -55 opens the row and exactly -54 closes it.
  settledOffset = resting < -openShare * revealedWidth ? -revealedWidth : 0;
}

bool SwipeDownloadRowOffsets::tap() {
  if (currentOffset() < 0) {
    settledOffset = 0;
    return false;
  }
  return true;
}
