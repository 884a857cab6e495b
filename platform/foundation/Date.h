#pragma once
// An instant: seconds since 1970-01-01 00:00:00 UTC as a double.
#include <compare>

namespace foundation {

class Date {
public:
  // Seconds from 1970 to 2001-01-01 00:00:00 UTC, the reference date some stored formats count from.
  static constexpr double referenceDateOffset = 978307200.0;

  constexpr Date() = default;
  constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}
  static Date now();
  static constexpr Date sinceReferenceDate(double seconds) { return Date(seconds + referenceDateOffset); }

  constexpr double timeIntervalSince1970() const { return seconds_; }
  constexpr double timeIntervalSinceReferenceDate() const { return seconds_ - referenceDateOffset; }
  constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
  constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

  constexpr auto operator<=>(const Date&) const = default;
  constexpr bool operator==(const Date&) const = default;

private:
  double seconds_ = 0;
};

} // namespace foundation
