/*
 * Reads typed values out of a JSON tree and builds JSON values from numbers and dates. A decoder
 * carries its position as a path; stepping into a member or element makes a child decoder with a
 * longer path, so a failure deep inside says where it happened. Failures travel as thrown
 * DecodingFailure or EncodingFailure objects, except in parseJsonText, which returns its error.
 * The date coding in the options picks the form of an instant, and the decoder and encoder must
 * use the same one for dates to survive.
 */
#include "foundation/JsonCoding.h"

#include <cmath>

#include <fmt/core.h>
#include <glib.h>

#include "foundation/DateRange.h"

namespace foundation {

namespace {
const char* kindName(DecodingError::Kind kind) {
  switch (kind) {
  case DecodingError::Kind::keyNotFound: return "key not found";
  case DecodingError::Kind::valueNotFound: return "value not found";
  case DecodingError::Kind::typeMismatch: return "type mismatch";
  case DecodingError::Kind::dataCorrupted: return "data corrupted";
  }
  // Reached only by a value outside the enumerators.
  return "error";
}

const char* typeName(const Json& j) { return j.type_name(); }
} // namespace

// A missing key "id" in the first of "books" reads "key not found at books[0].id: required key is
// missing".
std::string DecodingError::description() const {
  return fmt::format("{} at {}: {}", kindName(kind), path.empty() ? "top level" : path, message);
}

std::string EncodingError::description() const {
  return fmt::format("cannot encode {}: {}", path.empty() ? "top level" : path, message);
}

namespace detail {
// Joins with a dot, so "window" and "title" give "window.title"; at the top level the key stands
// alone. Dots inside a key are not escaped, so a path is for messages, not for looking values up.
std::string childPath(const std::string& path, std::string_view key) {
  if (path.empty()) return std::string(key);
  std::string out = path;
  out.push_back('.');
  out.append(key);
  return out;
}
std::string indexPath(const std::string& path, std::size_t index) { return fmt::format("{}[{}]", path, index); }
} // namespace detail

// Throws with this decoder's own path. The decode methods rely on it not returning: the lines
// after a failed check use the value as if the check had passed.
void JsonDecoder::fail(DecodingError::Kind kind, std::string message) const {
  throw detail::DecodingFailure{DecodingError{kind, path_, std::move(message)}};
}

std::string JsonDecoder::decodeString() const {
  // Null is tested ahead of the type in each decode method, so that it is reported as
  // valueNotFound and not as a type mismatch.
  if (isNull()) fail(DecodingError::Kind::valueNotFound, "expected a string, found null");
  if (!value_->is_string())
    fail(DecodingError::Kind::typeMismatch, fmt::format("expected a string, found {}", typeName(*value_)));
  return value_->get_ref<const std::string&>();
}

bool JsonDecoder::decodeBool() const {
  if (isNull()) fail(DecodingError::Kind::valueNotFound, "expected a boolean, found null");
  if (!value_->is_boolean())
    fail(DecodingError::Kind::typeMismatch, fmt::format("expected a boolean, found {}", typeName(*value_)));
  return value_->get<bool>();
}

std::int64_t JsonDecoder::decodeInt64() const {
  if (isNull()) fail(DecodingError::Kind::valueNotFound, "expected an integer, found null");
  // The unsigned case has to come first: the JSON library's is_number_integer is also true for
  // unsigned numbers, and reading those as signed would turn values above 9223372036854775807
  // negative.
  if (value_->is_number_unsigned()) {
    const auto v = value_->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail(DecodingError::Kind::dataCorrupted, "number does not fit a 64-bit integer");
    }
    return static_cast<std::int64_t>(v);
  }
  if (value_->is_number_integer()) return value_->get<std::int64_t>();
  if (value_->is_number_float()) {
    // A number written with a fraction part counts when its value is whole (2.0, 1e3).
    const double d = value_->get<double>();
    // The lower bound is inclusive because -2^63 is a valid result, the upper one exclusive
    // because 2^63 is one too many. The largest int64_t has no exact double, so comparing against
    // it would really compare against 2^63. 2.0 passes; 2.5 is a type mismatch.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      return static_cast<std::int64_t>(d);
    }
    fail(DecodingError::Kind::typeMismatch, fmt::format("expected an integer, found {}", value_->dump()));
  }
  fail(DecodingError::Kind::typeMismatch, fmt::format("expected an integer, found {}", typeName(*value_)));
}

double JsonDecoder::decodeDouble() const {
  if (isNull()) fail(DecodingError::Kind::valueNotFound, "expected a number, found null");
  if (!value_->is_number())
    fail(DecodingError::Kind::typeMismatch, fmt::format("expected a number, found {}", typeName(*value_)));
  // Integers are accepted too; above 2^53 they may be rounded to the nearest double.
  return value_->get<double>();
}

UUID JsonDecoder::decodeUUID() const {
  const auto text = decodeString();
  auto id = UUID::parse(text);
  if (!id) fail(DecodingError::Kind::dataCorrupted, "invalid UUID text");
  return *id;
}

URL JsonDecoder::decodeURL() const {
  const auto text = decodeString();
  auto url = URL::parse(text);
  if (!url) fail(DecodingError::Kind::dataCorrupted, "invalid URL text");
  return std::move(*url);
}

// Brings each coding to seconds since 1970. Numeric dates go through the range check, which also
// refuses NaN and infinities; a stored 0 counted from the reference date becomes 978307200.
Date JsonDecoder::decodeDate() const {
  const auto checked = [this](Date date) {
    if (!fitsMilliseconds64(date)) fail(DecodingError::Kind::dataCorrupted, "date is out of range");
    return date;
  };
  switch (options_.dates) {
  case DateCoding::secondsSinceReferenceDate: return checked(Date::sinceReferenceDate(decodeDouble()));
  case DateCoding::secondsSince1970: return checked(Date(decodeDouble()));
  case DateCoding::millisecondsSince1970: return checked(Date(decodeDouble() / 1000.0));
  case DateCoding::iso8601: {
    const auto text = decodeString();
    // With no default zone given, GLib refuses text that names neither "Z" nor an offset.
    GDateTime* parsed = g_date_time_new_from_iso8601(text.c_str(), nullptr);
    if (!parsed) fail(DecodingError::Kind::dataCorrupted, "expected an ISO 8601 date");
    // The Unix count holds whole seconds only, so the microseconds are added back: a time ending
    // in 01.25 keeps its .25.
    const double seconds = static_cast<double>(g_date_time_to_unix(parsed)) +
                           static_cast<double>(g_date_time_get_microsecond(parsed)) / 1e6;
    g_date_time_unref(parsed);
    return Date(seconds);
  }
  }
  fail(DecodingError::Kind::dataCorrupted, "unknown date coding");
}

void JsonDecoder::requireObject() const {
  if (isNull()) fail(DecodingError::Kind::valueNotFound, "expected an object, found null");
  if (!value_->is_object())
    fail(DecodingError::Kind::typeMismatch, fmt::format("expected an object, found {}", typeName(*value_)));
}

// A null member counts as absent, as in ifPresent; a value that is not an object still throws.
bool JsonDecoder::contains(std::string_view key) const {
  requireObject();
  const auto it = value_->find(key);
  return it != value_->end() && !it->is_null();
}

// For required members: missing and null are told apart. Both throw directly instead of through
// fail, whose path would name the enclosing object and not the member.
JsonDecoder JsonDecoder::at(std::string_view key) const {
  requireObject();
  const auto it = value_->find(key);
  if (it == value_->end()) {
    throw detail::DecodingFailure{
        DecodingError{DecodingError::Kind::keyNotFound, detail::childPath(path_, key), "required key is missing"}};
  }
  if (it->is_null()) {
    throw detail::DecodingFailure{
        DecodingError{DecodingError::Kind::valueNotFound, detail::childPath(path_, key), "required value is null"}};
  }
  return JsonDecoder(*it, options_, detail::childPath(path_, key));
}

// Only absence and null give nullopt. A member of the wrong type is still returned and fails when
// it is decoded.
std::optional<JsonDecoder> JsonDecoder::ifPresent(std::string_view key) const {
  requireObject();
  const auto it = value_->find(key);
  if (it == value_->end() || it->is_null()) return std::nullopt;
  return JsonDecoder(*it, options_, detail::childPath(path_, key));
}

std::vector<JsonDecoder> JsonDecoder::elements() const {
  if (isNull()) fail(DecodingError::Kind::valueNotFound, "expected an array, found null");
  if (!value_->is_array())
    fail(DecodingError::Kind::typeMismatch, fmt::format("expected an array, found {}", typeName(*value_)));
  std::vector<JsonDecoder> out;
  out.reserve(value_->size());
  std::size_t index = 0;
  // The index goes into each child's path, so the second element under "tags" reports as
  // "tags[1]".
  for (const auto& element : *value_) out.emplace_back(element, options_, detail::indexPath(path_, index++));
  return out;
}

std::vector<std::pair<std::string, JsonDecoder>> JsonDecoder::members() const {
  requireObject();
  std::vector<std::pair<std::string, JsonDecoder>> out;
  out.reserve(value_->size());
  // Members come in the order in which the JSON container iterates.
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    out.emplace_back(it.key(), JsonDecoder(it.value(), options_, detail::childPath(path_, it.key())));
  }
  return out;
}

void JsonEncoder::fail(std::string message) const {
  throw detail::EncodingFailure{EncodingError{path_, std::move(message)}};
}

Json JsonEncoder::encodeDouble(double value) const {
  // JSON has no spelling for NaN or infinity, and the library would write null in their place.
  if (!std::isfinite(value)) fail("number is not finite");
  return Json(value);
}

// Numeric codings keep the fraction and refuse non-finite values through encodeDouble. ISO 8601
// text holds whole seconds in UTC, so a date written that way and read back loses its fraction.
Json JsonEncoder::encodeDate(Date date) const {
  switch (options_.dates) {
  case DateCoding::secondsSinceReferenceDate: return encodeDouble(date.timeIntervalSinceReferenceDate());
  case DateCoding::secondsSince1970: return encodeDouble(date.timeIntervalSince1970());
  case DateCoding::millisecondsSince1970: return encodeDouble(date.timeIntervalSince1970() * 1000.0);
  case DateCoding::iso8601: {
    const double t = date.timeIntervalSince1970();
    if (!std::isfinite(t)) fail("date is not finite");
    // Years 1 to 9999, the range a four-digit year can write (checked before
    // the conversion, which would overflow for huge values).
    constexpr double firstSecond = -62135596800.0, lastSecond = 253402300799.0;
    // Rounds down before the range check, so 253402300799.5 still counts as the last second of
    // 9999, and -0.5 is written as 1969-12-31T23:59:59Z.
    const double whole = std::floor(t);
    if (whole < firstSecond || whole > lastSecond) fail("date is out of range");
    GDateTime* utc = g_date_time_new_from_unix_utc(static_cast<gint64>(whole));
    if (!utc) fail("date is out of range");
    int year = 0, month = 0, day = 0;
    g_date_time_get_ymd(utc, &year, &month, &day);
    // Always four year digits: "%Y" writes 999 for the year 999, which no ISO 8601 reader takes.
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, g_date_time_get_hour(utc),
                                  g_date_time_get_minute(utc), g_date_time_get_second(utc));
    g_date_time_unref(utc);
    return Json(out);
  }
  }
  fail("unknown date coding");
}

std::expected<Json, DecodingError> parseJsonText(std::string_view text) {
  // With exceptions turned off, a syntax error comes back as a discarded value, which must be
  // caught here before it is used.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    return std::unexpected(DecodingError{DecodingError::Kind::dataCorrupted, "", "the text is not valid JSON"});
  }
  return json;
}

// Rebuilds the tree recursively, adding object members in ascending byte order of their keys;
// {"b":1,"a":2} is inserted as a, then b. Arrays keep their order, but objects inside them are
// sorted too.
Json withSortedKeys(const Json& json) {
  if (json.is_array()) {
    Json out = Json::array();
    for (const auto& element : json) out.push_back(withSortedKeys(element));
    return out;
  }
  if (!json.is_object()) return json;
  // Holds pointers to the values, which stay valid because the source is not changed while they
  // are in use.
  std::vector<std::pair<std::string, const Json*>> members;
  for (auto it = json.begin(); it != json.end(); ++it) members.emplace_back(it.key(), &it.value());
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json out = Json::object();
  for (const auto& [key, value] : members) out[key] = withSortedKeys(*value);
  return out;
}

// Compact, with non-ASCII text left as UTF-8. Invalid UTF-8 becomes the replacement character,
// where the library's default handler would throw.
std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

} // namespace foundation
