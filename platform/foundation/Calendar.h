#pragma once
// Gregorian calendar in one time zone: splits instants into local date parts
// and builds instants from them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"

typedef struct _GTimeZone GTimeZone;

namespace foundation {

struct DateComponents {
  std::int64_t year = 1970;
  int month = 1;  // 1...12
  int day = 1;    // 1...31
  int hour = 0;
  int minute = 0;
  double second = 0; // with fraction
  int weekday = 5; // 1 = Sunday ... 7 = Saturday

  bool operator==(const DateComponents&) const = default;
};

class Calendar {
public:
  // The process's local time zone.
  static Calendar current();
  static Calendar utc();
  // A named zone ("Asia/Shanghai", "America/New_York") or an offset ("+08:00");
  // nullopt when the name is unknown.
  static std::optional<Calendar> withTimeZone(std::string_view identifier);

  std::string timeZoneIdentifier() const;

  // Nullopt for instants outside years 1...9999 or not finite.
  std::optional<DateComponents> components(Date date) const;
  // Midnight at the start of the local day (the first existing instant of the day).
  std::optional<Date> startOfDay(Date date) const;
  // The instant of a local wall-clock time; a time skipped by a clock change moves forward.
  std::optional<Date> date(std::int64_t year, int month, int day, int hour = 0, int minute = 0,
                           double second = 0) const;
  // Seconds east of UTC in force at the instant.
  std::optional<int> secondsFromGMT(Date date) const;

private:
  explicit Calendar(GTimeZone* zone);
  std::shared_ptr<GTimeZone> zone_;
};

} // namespace foundation
