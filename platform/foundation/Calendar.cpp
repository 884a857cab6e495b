/*
 * Converts between instants and local date parts through GLib. Reading parts goes by way of
 * localDateTime, which drops the fraction of a second, and components puts it back; date goes the
 * other way and adds the fraction to GLib's whole-second count. The start of a day chains the two.
 */
#include "foundation/Calendar.h"

#include <cmath>

#include <glib.h>

namespace foundation {
namespace {

struct DateTimeDeleter {
  void operator()(GDateTime* d) const { if (d) g_date_time_unref(d); }
};
using DateTimePtr = std::unique_ptr<GDateTime, DateTimeDeleter>;

DateTimePtr localDateTime(GTimeZone* zone, Date date) {
  const double t = date.timeIntervalSince1970();
  // Checked before the cast below, since converting NaN or a huge double to gint64 is undefined.
  if (!std::isfinite(t) || std::abs(t) > 4e11) return nullptr;
  // Rounds down, not towards zero: -0.25 becomes -1, and components then reports 59 + 0.75
  // seconds.
  const double whole = std::floor(t);
  DateTimePtr utc(g_date_time_new_from_unix_utc(static_cast<gint64>(whole)));
  if (!utc) return nullptr;
  return DateTimePtr(g_date_time_to_timezone(utc.get(), zone));
}

} // namespace

// Takes over the caller's reference to the zone; copies of a Calendar share it.
Calendar::Calendar(GTimeZone* zone) : zone_(zone, g_time_zone_unref) {}

Calendar Calendar::current() { return Calendar(g_time_zone_new_local()); }
Calendar Calendar::utc() { return Calendar(g_time_zone_new_utc()); }

std::optional<Calendar> Calendar::withTimeZone(std::string_view identifier) {
  // GLib needs a terminated string, which a view does not promise.
  const std::string name(identifier);
  GTimeZone* zone = g_time_zone_new_identifier(name.c_str());
  if (!zone) return std::nullopt;
  return Calendar(zone);
}

std::string Calendar::timeZoneIdentifier() const { return g_time_zone_get_identifier(zone_.get()); }

std::optional<DateComponents> Calendar::components(Date date) const {
  const auto local = localDateTime(zone_.get(), date);
  if (!local) return std::nullopt;
  DateComponents c;
  c.year = g_date_time_get_year(local.get());
  c.month = g_date_time_get_month(local.get());
  c.day = g_date_time_get_day_of_month(local.get());
  c.hour = g_date_time_get_hour(local.get());
  c.minute = g_date_time_get_minute(local.get());
  const double t = date.timeIntervalSince1970();
  c.second = g_date_time_get_second(local.get()) + (t - std::floor(t));
  // Sunday gives 7 % 7 + 1 = 1 and Monday 1 % 7 + 1 = 2.
  c.weekday = g_date_time_get_day_of_week(local.get()) % 7 + 1; // GLib: Monday 1 ... Sunday 7
  return c;
}

std::optional<Date> Calendar::date(std::int64_t year, int month, int day, int hour, int minute, double second) const {
  if (year < 1 || year > 9999) return std::nullopt;
  DateTimePtr local(g_date_time_new(zone_.get(), static_cast<gint>(year), month, day, hour, minute, second));
  if (!local) return std::nullopt;
  const double whole = static_cast<double>(g_date_time_to_unix(local.get()));
  const double fraction = second - std::floor(second);
  return Date(whole + fraction);
}

std::optional<Date> Calendar::startOfDay(Date date) const {
  const auto c = components(date);
  if (!c) return std::nullopt;
  // The parameter hides the method of the same name, so this-> is needed.
  return this->date(c->year, c->month, c->day);
}

std::optional<int> Calendar::secondsFromGMT(Date date) const {
  const auto local = localDateTime(zone_.get(), date);
  if (!local) return std::nullopt;
  // GLib counts the offset in microseconds: +08:00 is 28800000000, which gives 28800.
  return static_cast<int>(g_date_time_get_utc_offset(local.get()) / G_TIME_SPAN_SECOND);
}

} // namespace foundation
