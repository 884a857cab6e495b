// The page function each script is wrapped in: it decides in the page whether
// the script may run there and gives it its script functions.
#include <glib.h>

#include "browser-model/UnicodeText.h"
#include "resources/TalvoResources.h"
#include "userscripts/UserScriptRecord.h"

namespace {

constexpr std::string_view regexSpecials = "\\*?+[(){}^$|./";

// Puts a backslash before each special character, so "a.b/c" becomes "a\.b\/c" and matches just
// that text.
std::string escapedPattern(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (regexSpecials.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Loaded on first use and kept for the life of the process. If the resource can't be found the
// template is empty, and so is every wrapped script.
const std::string& wrapperTemplate() {
  static const std::string text = [] {
    auto bytes = resources::bytes("userscripts/wrapper.js").value_or("");
    if (bytes.ends_with('\n')) bytes.pop_back();
    return bytes;
  }();
  return text;
}

// Fills each "@@NAME@@" marker of the template; inserted text is never scanned.
std::string fillTemplate(const std::string& pattern, const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string out;
  out.reserve(pattern.size() + 256);
  std::size_t position = 0;
  while (position < pattern.size()) {
    const auto open = pattern.find("@@", position);
    // Without a further complete marker the remainder is copied as it stands after the loop.
    if (open == std::string::npos) break;
    const auto close = pattern.find("@@", open + 2);
    if (close == std::string::npos) break;
    const auto name = std::string_view(pattern).substr(open + 2, close - open - 2);
    const auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    out.append(pattern, position, open - position);
    if (it != values.end()) {
      out += it->second;
      position = close + 2;
    } else {
      // Copies just the opening signs of an unknown name and resumes right behind them, so its
      // closing signs can open the next marker. With NAME known, "@@x@@NAME@@" becomes "@@x"
      // followed by the value.
      out.append("@@");
      position = open + 2;
    }
  }
  out.append(pattern, position, std::string::npos);
  return out;
}

} // namespace

std::string UserScriptRecord::globPattern(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto star = text.find('*', start);
    out += escapedPattern(text.substr(start, star == std::string_view::npos ? std::string_view::npos : star - start));
    if (star == std::string_view::npos) break;
    out += ".*";
    start = star + 1;
  }
  return out;
}

std::optional<std::string> UserScriptRecord::matchRegex(std::string_view ruleText) {
  const auto rule = ostrel::text::trimmingWhiteSpace(ruleText);
  if (rule.empty()) return std::nullopt;
  if (rule == "<all_urls>") return "^(?:https?|file)://";
  // A rule between slashes is already a regular expression and is passed on without added anchors:
  // "/x/" gives "x". The minimum of three characters keeps "//" out.
  if (g_utf8_strlen(rule.data(), static_cast<gssize>(rule.size())) >= 3 && rule.front() == '/' && rule.back() == '/')
    return std::string(rule.substr(1, rule.size() - 2));
  const auto separator = rule.find("://");
  if (separator != std::string_view::npos) {
    const auto slash = rule.find('/', separator + 3);
    if (slash != std::string_view::npos) {
      const auto scheme = rule.substr(0, separator);
      const auto host = rule.substr(separator + 3, slash - separator - 3);
      const auto path = rule.substr(slash);
      std::string out = "^";
      out += scheme == "*" ? std::string("https?") : globPattern(scheme);
      out += "://";
      // A lone star needs at least one character and stops at the slash. A leading "*." is
      // optional, so "*.foo" covers "foo" itself as well as "a.foo".
      if (host == "*") out += "[^/]+";
      else if (host.starts_with("*.")) out += "(?:[^/]+\\.)?" + escapedPattern(host.substr(2));
      else out += globPattern(host);
      out += globPattern(path);
      out += "$";
      return out;
    }
  }
  // A rule lacking "://" or a slash after the host is matched against the whole address: "*foo*"
  // gives "^.*foo.*$".
  return "^" + globPattern(rule) + "$";
}

// Drops the marker lines along with what lies between them, for every block in the text. Kept
// lines are joined with "\n" whatever break they had before. If the closing marker is absent,
// everything after the opening one is dropped.
std::string UserScriptRecord::codeWithoutMetadataBlock(std::string_view code) {
  std::string out;
  bool inBlock = false;
  bool first = true;
  for (const auto line : userScriptLines(code)) {
    if (!inBlock && line.find("==UserScript==") != std::string_view::npos) {
      inBlock = true;
      continue;
    }
    if (inBlock) {
      if (line.find("==/UserScript==") != std::string_view::npos) inBlock = false;
      continue;
    }
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

// Writes compact JSON with non-ASCII characters left as they are. Invalid UTF-8 is replaced, where
// the library's default would throw.
std::string UserScriptRecord::jsonLiteral(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Combines the template with this script's data. Each scope tells whether this script's ID is
// among those enabled for the domain.
std::string UserScriptRecord::wrappedSource(const EnabledScopes& enabledScopes, bool defaultEnabled) const {
  nlohmann::json scopes = nlohmann::json::array();
  for (const auto& [domain, ids] : enabledScopes)
    scopes.push_back(nlohmann::json{{"domain", domain}, {"enabled", ids.contains(id)}});
  const auto patterns = [](const std::vector<std::string>& rules) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& rule : rules)
      if (auto pattern = matchRegex(rule)) list.push_back(std::move(*pattern));
    return list;
  };
  // Values go in as JSON literals, which keeps quotes and line breaks in a name from ending the
  // string. BODY is the exception: it is inserted as code. The names here must equal the markers
  // in the template.
  return fillTemplate(wrapperTemplate(), {
                                             {"SCOPES", jsonLiteral(scopes)},
                                             {"DEFAULT", std::string(defaultEnabled ? "true" : "false")},
                                             {"INCLUDES", jsonLiteral(patterns(matchRules))},
                                             {"EXCLUDES", jsonLiteral(patterns(excludeRules))},
                                             {"NAME", jsonLiteral(name)},
                                             {"VERSION", jsonLiteral(version)},
                                             {"PREFIX", jsonLiteral("talvo:user-script:" + id + ":")},
                                             {"BODY", codeWithoutMetadataBlock(code)},
                                         });
}
