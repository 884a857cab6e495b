/*
 * Splits a URI reference from left to right into scheme, authority, path, query and fragment,
 * checking each part against its character set as soon as it is cut out. An index moves past each
 * accepted part, so the order of the steps is the grammar. The authority is split further into
 * user, password, host and port by a helper that writes into the same ReferenceParts. Dot segment
 * removal is a separate text rewrite that works on a path alone.
 */
#include "foundation/URLParser.h"

#include "foundation/PercentEncoding.h"

namespace foundation::detail {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Every character allowed by the set or part of a valid "%XY".
bool validComponent(std::string_view s, URLCharacterSet set) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      // Both digits must exist before they are read: in "a%2" the "%" is at 1 and the size is 3,
      // so the bounds test rejects it.
      if (i + 2 >= s.size() || !isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2])) return false;
      i += 2;
    } else if (!isAllowed(c, set)) {
      return false;
    }
  }
  return true;
}

// Needs exactly four numbers from 0 to 255 without leading zeros. Reading stops after three
// digits, so "1234" fails at its fourth digit, which is not a dot; "1.2.3." fails because the last
// number has no digits.
bool validIPv4(std::string_view s) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    int value = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < 3) value = value * 10 + (s[i++] - '0');
    const std::size_t digits = i - start;
    if (digits == 0 || value > 255 || (digits > 1 && s[start] == '0')) return false;
    ++parts;
    if (i == s.size()) break;
    if (s[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4;
}

// Takes the address without brackets and counts its 16-bit groups, walking from colon to colon.
// One "::" may stand for the missing groups; a second is rejected because the split would be
// ambiguous.
bool validIPv6(std::string_view s) {
  int groups = 0;
  bool compressed = false;
  std::size_t i = 0;
  if (s.starts_with("::")) {
    compressed = true;
    i = 2;
    if (i == s.size()) return true;
  } else if (s.starts_with(":")) {
    return false;
  }
  while (i < s.size()) {
    // A dotted quad may end the address and counts as two groups.
    const std::size_t nextColon = s.find(':', i);
    const std::string_view rest = s.substr(i, nextColon == std::string_view::npos ? std::string_view::npos : nextColon - i);
    if (nextColon == std::string_view::npos && rest.find('.') != std::string_view::npos) {
      if (!validIPv4(rest)) return false;
      groups += 2;
      i = s.size();
      break;
    }
    // An empty piece here means a colon too many, as in ":::", where the walk starts behind the
    // leading "::" and meets another colon.
    if (rest.empty() || rest.size() > 4) return false;
    for (char c : rest) if (!isHexDigit(c)) return false;
    ++groups;
    i += rest.size();
    if (i == s.size()) break;
    // at a ':'
    if (i + 1 < s.size() && s[i + 1] == ':') {
      if (compressed) return false;
      compressed = true;
      i += 2;
      if (i == s.size()) break;
    } else {
      ++i;
      if (i == s.size()) return false; // trailing single ':'
    }
  }
  return compressed ? groups <= 7 : groups == 8;
}

bool validIPvFuture(std::string_view s) {
  // "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
  if (s.size() < 4 || (s[0] != 'v' && s[0] != 'V')) return false;
  std::size_t i = 1;
  while (i < s.size() && isHexDigit(s[i])) ++i;
  if (i == 1 || i >= s.size() || s[i] != '.') return false;
  ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (!isUnreserved(c) && !isSubDelimiter(c) && c != ':') return false;
  }
  return true;
}

bool parseAuthority(std::string_view text, ReferenceParts& parts) {
  const std::string_view authority = parts.authority.in(text);
  const std::size_t base = parts.authority.begin;
  std::size_t hostStart = 0;
  if (const auto at = authority.find('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    // userinfo: unreserved, pct-encoded, sub-delims and ':'
    if (!validComponent(userinfo, URLCharacterSet::path) || userinfo.find('/') != std::string_view::npos) return false;
    // Only the first colon separates user and password, so later ones belong to the password.
    const auto colon = userinfo.find(':');
    parts.user = {base, colon == std::string_view::npos ? userinfo.size() : colon, true};
    if (colon != std::string_view::npos) parts.password = {base + colon + 1, userinfo.size() - colon - 1, true};
    hostStart = at + 1;
  }
  const std::string_view hostAndPort = authority.substr(hostStart);
  std::size_t hostLength = 0;
  if (hostAndPort.starts_with("[")) {
    const auto close = hostAndPort.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view literal = hostAndPort.substr(1, close - 1);
    if (!validIPv6(literal) && !validIPvFuture(literal)) return false;
    // The host span keeps its brackets, so colons inside the address are not taken for the port
    // separator; after "]" only a colon or the end may follow.
    hostLength = close + 1;
    if (hostLength < hostAndPort.size() && hostAndPort[hostLength] != ':') return false;
  } else {
    // A second colon, as in "h:1:2", ends up in the port text and fails the digit check.
    const auto colon = hostAndPort.find(':');
    hostLength = colon == std::string_view::npos ? hostAndPort.size() : colon;
    if (!validComponent(hostAndPort.substr(0, hostLength), URLCharacterSet::host)) return false;
  }
  parts.host = {base + hostStart, hostLength, true};
  if (hostLength < hostAndPort.size()) {
    const std::string_view port = hostAndPort.substr(hostLength + 1);
    for (char c : port) if (!isDigit(c)) return false;
    // "h:" gives a port that is present with length 0, which callers can tell from no port at all.
    // The numeric range is not checked here.
    parts.port = {base + hostStart + hostLength + 1, port.size(), true};
  }
  return true;
}

} // namespace

std::optional<ReferenceParts> parseReference(std::string_view text) {
  ReferenceParts parts;
  std::size_t i = 0;

  // A scheme is the text before the first ':' when no '/', '?' or '#' comes earlier.
  const auto firstDelimiter = text.find_first_of(":/?#");
  // In "a/b:c" the slash comes first, so there is no scheme and the colon is left to the path.
  if (firstDelimiter != std::string_view::npos && text[firstDelimiter] == ':' && firstDelimiter > 0) {
    const std::string_view scheme = text.substr(0, firstDelimiter);
    bool valid = isAlpha(scheme[0]);
    for (char c : scheme) valid = valid && (isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.');
    if (!valid) return std::nullopt; // a relative path may not hold ':' in its first segment
    parts.scheme = {0, firstDelimiter, true};
    i = firstDelimiter + 1;
  } else if (firstDelimiter == 0 && text[0] == ':') {
    return std::nullopt;
  }

  if (text.substr(i).starts_with("//")) {
    i += 2;
    const auto end = text.find_first_of("/?#", i);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    parts.authority = {i, stop - i, true};
    if (!parseAuthority(text, parts)) return std::nullopt;
    i = stop;
  }

  const auto pathEnd = text.find_first_of("?#", i);
  const std::size_t pathStop = pathEnd == std::string_view::npos ? text.size() : pathEnd;
  parts.path = {i, pathStop - i, true};
  if (!validComponent(parts.path.in(text), URLCharacterSet::path)) return std::nullopt;
  i = pathStop;

  if (i < text.size() && text[i] == '?') {
    // Only "#" ends the query; a further "?" is part of it.
    const auto end = text.find('#', i + 1);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    parts.query = {i + 1, stop - i - 1, true};
    if (!validComponent(parts.query.in(text), URLCharacterSet::query)) return std::nullopt;
    i = stop;
  }
  if (i < text.size() && text[i] == '#') {
    // The fragment runs to the end of the text, and a second "#" fails because its set does not
    // contain that character.
    parts.fragment = {i + 1, text.size() - i - 1, true};
    if (!validComponent(parts.fragment.in(text), URLCharacterSet::fragment)) return std::nullopt;
  }
  return parts;
}

// Each pass shortens the input or moves one segment to the output, so the loop ends. "/a/b/../c"
// outputs "/a" and "/b", drops "/b" at "/..", then adds "/c" to give "/a/c".
std::string removeDotSegments(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  std::string_view in = input;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      // Removes two characters of three, because the second slash must start the next segment.
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // Drops the last output segment with its slash. With nothing left to drop, the ".." is
      // ignored, so "/../a" becomes "/a".
      const auto slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // A segment is moved together with its leading slash but without the next one, which is what
      // lets ".." cut the output at its last slash.
      const auto next = in.find('/', in.starts_with("/") ? 1 : 0);
      const std::size_t take = next == std::string_view::npos ? in.size() : next;
      output.append(in.substr(0, take));
      in.remove_prefix(take);
    }
  }
  return output;
}

} // namespace foundation::detail
