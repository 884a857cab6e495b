#pragma once
// A compiled regular expression for heading rules. Patterns are written with
// \uXXXX escapes; GRegex reads \x{XXXX}, so they are converted on compile. A
// pattern that does not compile is kept as absent and never matches, and a
// match that hits the engine's limits, or text that is not UTF-8, counts as no
// match.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GRegex GRegex;

namespace reader::text {

class ReaderRegex {
public:
  struct Options {
    bool caseless = false;
  };

  ReaderRegex() = default;
  ReaderRegex(std::string_view pattern, Options options);
  static ReaderRegex caseless(std::string_view pattern) { return ReaderRegex(pattern, Options{true}); }

  bool isPresent() const { return regex != nullptr; }
  const std::string& compileError() const { return error; }

  bool matches(std::string_view text) const;
  // Groups of the first match: group 0 the whole match, an empty text for a
  // group that took no part. Absent when the pattern is absent or no match.
  std::optional<std::vector<std::string>> firstMatchGroups(std::string_view text) const;
  // Byte range (start, end) of the first match at or after `from`.
  std::optional<std::pair<std::size_t, std::size_t>> find(std::string_view text, std::size_t from = 0) const;

  // Rewrites \uXXXX escapes as \x{XXXX}; everything else is kept.
  static std::string convertEscapes(std::string_view pattern);

private:
  std::shared_ptr<GRegex> regex;
  std::string error;
};

} // namespace reader::text
