#pragma once
// A compiled regular expression (PCRE2 through GRegex) for the agent's text
// rules. An expression that does not compile matches nothing, and nothing
// matches in text that is not UTF-8.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

typedef struct _GRegex GRegex;

namespace talvoagent {

class Regex {
public:
  Regex(std::string_view pattern, bool caseless);

  bool isValid() const { return regex != nullptr; }
  // A match anywhere in the text.
  bool search(std::string_view text) const;
  // The first match starts at 0 and ends at the text's end ("$" also matches
  // before a final line feed, so the end is compared, not trusted).
  bool matchesWhole(std::string_view text) const;
  // Every match replaced; "\1" in the replacement is the first group. On
  // failure (text that is not UTF-8) the text comes back unchanged.
  std::string replaceAll(std::string_view text, const char* replacement) const;
  // Every match replaced by what `replacement` makes of it (the whole match);
  // text that is not UTF-8 comes back unchanged.
  std::string replaceEach(std::string_view text, const std::function<std::string(std::string_view)>& replacement) const;

private:
  std::shared_ptr<GRegex> regex;
};

} // namespace talvoagent
