/*
 * Converts C++ values to JSON and back, picking the conversion for each type at compile time.
 * encodeToJson and decodeFromJson start an encoder or decoder at the top level, whose templates
 * recurse through optionals, vectors, maps and the jsonEncode or jsonDecode functions of other
 * types. A failure thrown anywhere on that path is caught at the entry point and returned as the
 * error of a std::expected. A decoder only points at its Json, and an object encoder at its
 * encoder, so what they point at must outlive them.
 */
#pragma once
// Typed JSON coding over nlohmann::ordered_json.
//
// A type T takes part by declaring, beside itself (found by argument-dependent lookup):
//   foundation::Json jsonEncode(const foundation::JsonEncoder&, const T&);
//   T jsonDecode(const foundation::JsonDecoder&, std::type_identity<T>);
// Strings, bools, integers, doubles, UUID, URL, Date, std::optional, std::vector and
// maps keyed by strings or int64 are built in.
//
// Decoders check types exactly: 1.5 is not an integer, "3" is not a number, a
// missing required key fails, and an optional key that is absent or null gives
// nullopt. Errors name the key path ("rules[2].attemptCount"). Encoders write
// object keys in call order and leave absent optionals out.
#include <charconv>
#include <cstdint>
#include <limits>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Date.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

namespace foundation {

using Json = nlohmann::ordered_json;

// How dates are written; each store chooses its own.
enum class DateCoding {
  secondsSinceReferenceDate, // number of seconds since 2001-01-01 00:00:00 UTC
  secondsSince1970,
  millisecondsSince1970,
  iso8601, // "2026-03-10T09:00:00Z", whole seconds
};

// The reader of a document must use the options it was written with, since a bare number does not
// say which coding it has. The number 0 is 2001-01-01 under the default but 1970-01-01 under
// secondsSince1970, which is 978307200 seconds earlier.
struct CodingOptions {
  DateCoding dates = DateCoding::secondsSinceReferenceDate;
};

struct DecodingError {
  enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
  Kind kind = Kind::dataCorrupted;
  std::string path; // "" for the top level
  std::string message;

  std::string description() const;
  bool operator==(const DecodingError&) const = default;
};

struct EncodingError {
  std::string path;
  std::string message;

  std::string description() const;
  bool operator==(const EncodingError&) const = default;
};

namespace detail {
// Carries an error up through nested jsonDecode calls; decodeFromJson catches it. Code that uses a
// JsonDecoder directly has no such catch around it.
struct DecodingFailure {
  DecodingError error;
};
struct EncodingFailure {
  EncodingError error;
};
// These traits match the exact type only. Another container, such as std::unordered_map, is no
// IsMap and falls through to a jsonDecode or jsonEncode lookup.
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class K, class V, class C, class A> struct IsMap<std::map<K, V, C, A>> : std::true_type {};
std::string childPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t index);
} // namespace detail

class JsonDecoder {
public:
  JsonDecoder(const Json& value, CodingOptions options = {}, std::string path = {})
      : value_(&value), options_(options), path_(std::move(path)) {}

  const Json& json() const { return *value_; }
  const std::string& path() const { return path_; }
  const CodingOptions& options() const { return options_; }
  bool isNull() const { return value_->is_null(); }

  std::string decodeString() const;
  bool decodeBool() const;
  std::int64_t decodeInt64() const;
  double decodeDouble() const;
  UUID decodeUUID() const;
  URL decodeURL() const;
  Date decodeDate() const;

  template <class T> T decode() const;

  // Keyed access; the value must be an object.
  bool contains(std::string_view key) const; // present and not null
  JsonDecoder at(std::string_view key) const; // missing → keyNotFound, null → valueNotFound
  std::optional<JsonDecoder> ifPresent(std::string_view key) const; // missing or null → nullopt
  // Goes through at(), where null counts as a failure, so asking for a std::optional here does not
  // make the key optional; decodeIfPresent does that.
  template <class T> T decode(std::string_view key) const { return at(key).template decode<T>(); }
  // Only a missing or null key gives nullopt. A value that is there but has the wrong type still
  // fails in decode, so bad data does not pass for absent data.
  template <class T> std::optional<T> decodeIfPresent(std::string_view key) const {
    const auto child = ifPresent(key);
    if (!child) return std::nullopt;
    return child->template decode<T>();
  }

  // The value must be an array / an object.
  std::vector<JsonDecoder> elements() const;
  std::vector<std::pair<std::string, JsonDecoder>> members() const;

  [[noreturn]] void fail(DecodingError::Kind kind, std::string message) const;

private:
  void requireObject() const;

  const Json* value_;
  CodingOptions options_;
  std::string path_;
};

// Declared ahead because the two encoder classes refer to each other: JsonObjectEncoder keeps a
// pointer, and JsonEncoder::object() returns the other by value. For the same reason
// JsonObjectEncoder::encode is defined only after JsonEncoder is complete.
class JsonEncoder;

class JsonObjectEncoder {
public:
  explicit JsonObjectEncoder(const JsonEncoder& encoder) : encoder_(&encoder), object_(Json::object()) {}

  template <class T> void encode(std::string_view key, const T& value);
  template <class T> void encodeIfPresent(std::string_view key, const std::optional<T>& value) {
    if (value) encode(key, *value);
  }
  // Moves the object out instead of copying it, so call this last and once.
  Json take() { return std::move(object_); }

private:
  const JsonEncoder* encoder_;
  Json object_;
};

class JsonEncoder {
public:
  explicit JsonEncoder(CodingOptions options = {}, std::string path = {}) : options_(options), path_(std::move(path)) {}

  const CodingOptions& options() const { return options_; }
  const std::string& path() const { return path_; }

  Json encodeDouble(double value) const; // fails on NaN and infinity
  Json encodeDate(Date date) const;
  template <class T> Json encode(const T& value) const;

  // The result points back at this encoder. Keep the encoder in a named variable or parameter
  // while the result is in use; one made from a temporary child(...) would point at a destroyed
  // encoder by the next statement.
  JsonObjectEncoder object() const { return JsonObjectEncoder(*this); }
  // Passes the options on, so dates in nested values are written the same way as at the top.
  JsonEncoder child(std::string_view key) const { return JsonEncoder(options_, detail::childPath(path_, key)); }

  [[noreturn]] void fail(std::string message) const;

private:
  CodingOptions options_;
  std::string path_;
};

// The order of the branches matters, as the first match wins. A type that matches none of them
// needs a jsonDecode beside it, or the call does not compile.
template <class T> T JsonDecoder::decode() const {
  if constexpr (std::is_same_v<T, std::string>) {
    return decodeString();
  } else if constexpr (std::is_same_v<T, bool>) {
    // Must come before the integral branch: bool is an integral type too and would otherwise be
    // read as a number.
    return decodeBool();
  } else if constexpr (std::is_integral_v<T>) {
    const std::int64_t v = decodeInt64();
    if constexpr (!std::is_same_v<T, std::int64_t>) {
      // The upper bound is compared as unsigned because the maximum of uint64_t does not fit in
      // int64. The v > 0 test keeps negatives out of that cast, where -1 would become a huge
      // number. For uint8_t, -1 fails the first test, 256 fails the second, and 255 passes.
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        fail(DecodingError::Kind::dataCorrupted, "number does not fit");
      }
    }
    return static_cast<T>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(decodeDouble());
  } else if constexpr (std::is_same_v<T, UUID>) {
    return decodeUUID();
  } else if constexpr (std::is_same_v<T, URL>) {
    return decodeURL();
  } else if constexpr (std::is_same_v<T, Date>) {
    return decodeDate();
  } else if constexpr (std::is_same_v<T, Json>) {
    return *value_;
  } else if constexpr (detail::IsOptional<T>::value) {
    // Lets null stand for an empty element inside a vector or map, where there is no key to leave
    // out.
    if (isNull()) return T{};
    return decode<typename T::value_type>();
  } else if constexpr (detail::IsVector<T>::value) {
    T out;
    for (const auto& element : elements()) out.push_back(element.template decode<typename T::value_type>());
    return out;
  } else if constexpr (detail::IsMap<T>::value) {
    using Key = typename T::key_type;
    T out;
    for (const auto& [name, member] : members()) {
      if constexpr (std::is_same_v<Key, std::string>) {
        out.emplace(name, member.template decode<typename T::mapped_type>());
      } else {
        static_assert(std::is_same_v<Key, std::int64_t>, "map keys are strings or int64");
        std::int64_t key = 0;
        const char* begin = name.data();
        const char* end = name.data() + name.size();
        // std::from_chars accepts a minus sign but no plus sign, so a leading plus is skipped by
        // hand: "+7" gives 7.
        if (begin != end && *begin == '+') ++begin;
        const auto [ptr, ec] = std::from_chars(begin, end, key);
        // Each test covers its own case: an empty name or a lone "+" leaves nothing to read, an
        // overflow sets ec, and "12a" stops with ptr before end.
        if (begin == end || ec != std::errc() || ptr != end) {
          member.fail(DecodingError::Kind::dataCorrupted, "key is not an integer");
        }
        // emplace keeps the first entry, so if both "7" and "+7" occur, the later one is dropped
        // without an error.
        out.emplace(key, member.template decode<typename T::mapped_type>());
      }
    }
    return out;
  } else {
    return jsonDecode(*this, std::type_identity<T>{});
  }
}

template <class T> Json JsonEncoder::encode(const T& value) const {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
    return Json(value);
  } else if constexpr (std::is_same_v<T, Json>) {
    // A string literal deduces T as a char array, which decays to char*, hence the test for that
    // as well as const char*. The pointer must not be null, since a std::string is built from it.
    return value;
  } else if constexpr (std::is_same_v<T, std::string_view> || std::is_same_v<std::decay_t<T>, const char*> ||
                       std::is_same_v<std::decay_t<T>, char*>) {
    return Json(std::string(value));
  } else if constexpr (std::is_integral_v<T>) {
    return Json(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return encodeDouble(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, UUID>) {
    return Json(value.uuidString());
  } else if constexpr (std::is_same_v<T, URL>) {
    return Json(value.string());
  } else if constexpr (std::is_same_v<T, Date>) {
    return encodeDate(value);
  } else if constexpr (detail::IsOptional<T>::value) {
    // An empty optional becomes null here, which keeps its place in an array. To leave a key out
    // of an object, use encodeIfPresent.
    if (!value) return Json(nullptr);
    return encode(*value);
  } else if constexpr (detail::IsVector<T>::value) {
    Json array = Json::array();
    std::size_t index = 0;
    for (const auto& element : value) {
      // Each element gets an encoder with its own index in the path, so a failure names the
      // element and not just the array.
      array.push_back(JsonEncoder(options_, detail::indexPath(path_, index++)).encode(element));
    }
    return array;
  } else if constexpr (detail::IsMap<T>::value) {
    Json object = Json::object();
    for (const auto& [key, element] : value) {
      std::string name;
      if constexpr (std::is_same_v<typename T::key_type, std::string>) {
        name = key;
      } else {
        // Writes the plain decimal form that the map branch of decode reads back, such as "-5" for
        // -5. Entries follow the order of the map, so int64 keys come out by number, with 2 before
        // 10.
        name = std::to_string(key);
      }
      object[name] = child(name).encode(element);
    }
    return object;
  } else {
    return jsonEncode(*this, value);
  }
}

template <class T> void JsonObjectEncoder::encode(std::string_view key, const T& value) {
  // Encoding a key twice replaces the value, and the key keeps its first position.
  object_[std::string(key)] = encoder_->child(key).encode(value);
}

template <class T> std::expected<Json, EncodingError> encodeToJson(const T& value, CodingOptions options = {}) {
  try {
    // Only EncodingFailure becomes an error result; other exceptions, such as running out of
    // memory, pass through to the caller.
    return JsonEncoder(options).encode(value);
  } catch (const detail::EncodingFailure& failure) {
    return std::unexpected(failure.error);
  }
}

template <class T> std::expected<T, DecodingError> decodeFromJson(const Json& json, CodingOptions options = {}) {
  try {
    return JsonDecoder(json, options).template decode<T>();
  } catch (const detail::DecodingFailure& failure) {
    return std::unexpected(failure.error);
  } catch (const nlohmann::json::exception& e) {
    // An exception from the JSON library does not know the key path, so the path is left empty
    // even when the fault lies deep in the document.
    return std::unexpected(DecodingError{DecodingError::Kind::dataCorrupted, "", e.what()});
  }
}

// Malformed text is a dataCorrupted error at the top level.
std::expected<Json, DecodingError> parseJsonText(std::string_view text);

template <class T> std::expected<T, DecodingError> decodeFromJsonText(std::string_view text, CodingOptions options = {}) {
  auto json = parseJsonText(text);
  if (!json) return std::unexpected(json.error());
  // The parsed document is destroyed on return, so a T must own its data and not keep a decoder or
  // a reference into the Json.
  return decodeFromJson<T>(*json, options);
}

// Object keys sorted by their UTF-8 bytes, recursively.
Json withSortedKeys(const Json& json);

// Compact text, UTF-8 kept as is; numbers are written without the process locale.
std::string jsonText(const Json& json);

} // namespace foundation
