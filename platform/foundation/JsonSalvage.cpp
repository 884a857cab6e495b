#include "foundation/JsonSalvage.h"

#include <string>
#include <utility>
#include <vector>

namespace foundation {
namespace {

// Deeper than any store nests; a deeper text is treated as spoilt there.
constexpr std::size_t maximumDepth = 256;

class SalvageBuilder {
public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return add(Json()); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
  bool string(string_t& value) { return add(Json(std::move(value))); }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(string_t& name) {
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // The document once reading stopped, complete or not.
  std::optional<Json> finish() {
    while (!open_.empty()) {
      Frame frame = std::move(open_.back());
      open_.pop_back();
      if (open_.empty()) {
        root = std::move(frame.value);
        break;
      }
      if (frame.value.is_array()) {
        add(std::move(frame.value));
      } else {
        open_.back().key.reset(); // the entry cut in half goes with its name
      }
    }
    return std::move(root);
  }

private:
  struct Frame {
    Json value;
    std::optional<std::string> key; // an object's member waiting for its value
  };

  bool open(Json container) {
    if (open_.size() >= maximumDepth) return false;
    if (open_.empty() && !container.is_object()) return false;
    open_.push_back({std::move(container), std::nullopt});
    return true;
  }

  bool close() {
    Frame frame = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) {
      root = std::move(frame.value);
      return true;
    }
    return add(std::move(frame.value));
  }

  bool add(Json value) {
    if (open_.empty()) return false; // a bare value at the top is no object
    Frame& top = open_.back();
    if (top.value.is_array()) {
      top.value.push_back(std::move(value));
    } else if (top.key) {
      top.value[*top.key] = std::move(value);
      top.key.reset();
    }
    return true;
  }

  std::vector<Frame> open_;
  std::optional<Json> root;
};

std::size_t entriesOf(const Json& document) {
  std::size_t inside = 0;
  bool anyContainer = false;
  for (const auto& member : document) {
    if (!member.is_array() && !member.is_object()) continue;
    anyContainer = true;
    inside += member.size();
  }
  return anyContainer ? inside : document.size();
}

} // namespace

std::optional<SalvagedJson> salvageJsonObject(std::string_view text) {
  SalvageBuilder builder;
  const bool complete = Json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, /*strict=*/true,
                                        /*ignore_comments=*/false);
  if (!complete && !text.empty() && std::string_view("0123456789.eE+-").find(text.back()) != std::string_view::npos) {
    // A number at the very end may be cut short and still read as a number:
    // the text before it is read instead.
    const auto end = text.find_last_not_of("0123456789.eE+-");
    auto before = salvageJsonObject(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
    if (before) before->complete = false;
    return before;
  }
  auto document = builder.finish();
  if (!document || !document->is_object()) return std::nullopt;
  const std::size_t entries = entriesOf(*document);
  return SalvagedJson{std::move(*document), entries, complete};
}

} // namespace foundation
