#pragma once
// Plain geometry shared by the read-aloud views: points, sizes, rectangles
// and the insets of the area a view is placed in.
namespace readaloud {

struct ReaderTTSPoint {
  double x = 0, y = 0;
  bool operator==(const ReaderTTSPoint&) const = default;
};

struct ReaderTTSSize {
  double width = 0, height = 0;
  bool operator==(const ReaderTTSSize&) const = default;
};

struct ReaderTTSRect {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool operator==(const ReaderTTSRect&) const = default;
};

struct ReaderTTSInsets {
  double top = 0, leading = 0, bottom = 0, trailing = 0;
  bool operator==(const ReaderTTSInsets&) const = default;
};

// The area a view lays itself out in: its size and its safe-area insets.
struct ReaderTTSArea {
  ReaderTTSSize size;
  ReaderTTSInsets insets;
};

} // namespace readaloud
