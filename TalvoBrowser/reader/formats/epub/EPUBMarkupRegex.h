#pragma once
// GRegex over chapter markup, compiled once per process. A pattern that does
// not compile, or a match that hits the engine's limits, reports nothing, and
// the step that asked leaves its text unchanged.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GRegex GRegex;

namespace reader {

class EPUBMarkupRegex {
public:
  explicit EPUBMarkupRegex(std::string_view pattern);

  bool isPresent() const { return regex != nullptr; }

  struct Match {
    std::size_t start = 0;
    std::size_t end = 0;
    // Byte ranges of the capture groups; none for a group left out of the match.
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
  };

  // Every match, left to right; none when the pattern is absent or the engine fails.
  std::optional<std::vector<Match>> allMatches(std::string_view text) const;
  std::optional<Match> firstMatch(std::string_view text) const;
  // Every match replaced by `replacement`; none when the step cannot run.
  std::optional<std::string> replaceAll(std::string_view text, std::string_view replacement) const;

  // Regular-expression metacharacters escaped.
  static std::string escaped(std::string_view literal);

private:
  std::shared_ptr<GRegex> regex;
};

// A replacement that leaves the text unchanged when the step cannot run.
inline std::string replacingAll(const EPUBMarkupRegex& regex, std::string text, std::string_view replacement) {
  if (auto replaced = regex.replaceAll(text, replacement)) return std::move(*replaced);
  return text;
}

} // namespace reader
