#pragma once
// The swipe download row's rules without widgets: its file badge, its byte
// texts (1024-based, one decimal, a full stop, whatever the process locale),
// and the swipe, tap and long-press decisions over the row's offsets. Mouse
// drags stand in for touch on a desktop.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SwipeDownloadBadge {
  bool isImage = false;
  std::string text; // empty for an image

  bool operator==(const SwipeDownloadBadge&) const = default;
};

struct SwipeDownloadRowRules {
  static constexpr double minimumDragDistance = 12;
  static constexpr double longPressSeconds = 0.5;
  static constexpr double longPressMaximumMovement = 10;

  static SwipeDownloadBadge fileBadge(std::string_view fileName);
  // "512 B", "1.5 KB" ... "2048.0 GB"; none for an absent count or one below 1.
  static std::optional<std::string> byteCountText(std::optional<std::int64_t> count);
  static bool isLongPress(double heldSeconds, double movement);
};

// Where the row's content rests (0 closed, -revealedWidth open) and the drag under way.
struct SwipeDownloadRowOffsets {
  double revealedWidth = 108;
  double settledOffset = 0;
  double dragOffset = 0;

  // Never positive, never further left than revealedWidth.
  double currentOffset() const;
  // A movement of at least 12 is a drag; a shorter one may still end as a tap.
  static bool isDrag(double dx, double dy);
  void dragChanged(double dx, double dy);
  void dragEnded(double dx, double dy);
  // True when the tap opens the download; on an open row it only closes it.
  bool tap();
};
