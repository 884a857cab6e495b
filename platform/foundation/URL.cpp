/*
 * Keeps a URL as text plus offsets into it, and answers component queries by cutting substrings.
 * Both parse overloads use detail::parseReference; the one with a base first joins reference and
 * base into one absolute text and parses that again. The accessors apply the spans to string(), so
 * parts_ must come from the very text string() returns. Decoding follows splitting, so an encoded
 * delimiter does not separate query items or path segments.
 */
#include "foundation/URL.h"

#include <charconv>

#include "foundation/AsciiText.h"
#include "foundation/PercentEncoding.h"

namespace foundation {
namespace {

std::string recompose(std::optional<std::string_view> scheme, std::optional<std::string_view> authority,
                      std::string_view path, std::optional<std::string_view> query,
                      std::optional<std::string_view> fragment) {
  std::string out;
  if (scheme) out.append(*scheme).push_back(':');
  if (authority) out.append("//").append(*authority);
  out.append(path);
  if (query) out.append("?").append(*query);
  if (fragment) out.append("#").append(*fragment);
  return out;
}

std::optional<std::string_view> view(const detail::Span& span, std::string_view text) {
  if (!span.present) return std::nullopt;
  return span.in(text);
}

// RFC 3986 section 5.2.2.
std::string resolve(std::string_view ref, const detail::ReferenceParts& r, std::string_view base,
                    const detail::ReferenceParts& b) {
  using detail::removeDotSegments;
  const auto rPath = r.path.in(ref);
  if (r.scheme.present) {
    return recompose(view(r.scheme, ref), view(r.authority, ref), removeDotSegments(rPath), view(r.query, ref),
                     view(r.fragment, ref));
  }
  if (r.authority.present) {
    return recompose(view(b.scheme, base), view(r.authority, ref), removeDotSegments(rPath), view(r.query, ref),
                     view(r.fragment, ref));
  }
  std::string path;
  std::optional<std::string_view> query = view(r.query, ref);
  if (rPath.empty()) {
    path = b.path.in(base);
    if (!query) query = view(b.query, base);
  } else if (rPath.starts_with("/")) {
    path = removeDotSegments(rPath);
  } else {
    std::string merged;
    const auto bPath = b.path.in(base);
    if (b.authority.present && bPath.empty()) {
      merged = "/";
    } else {
      // Everything after the last slash of the base is replaced: "/a/b" and "../c" merge to
      // "/a/../c", which removeDotSegments turns into "/c".
      const auto slash = bPath.rfind('/');
      if (slash != std::string_view::npos) merged = bPath.substr(0, slash + 1);
    }
    merged.append(rPath);
    path = removeDotSegments(merged);
  }
  return recompose(view(b.scheme, base), view(b.authority, base), path, query, view(r.fragment, ref));
}

} // namespace

std::optional<URL> URL::parse(std::string_view text) {
  auto parts = detail::parseReference(text);
  if (!parts) return std::nullopt;
  URL url;
  url.text_ = std::string(text);
  url.parts_ = *parts;
  return url;
}

std::optional<URL> URL::parse(std::string_view text, const URL& base) {
  auto relative = detail::parseReference(text);
  if (!relative) return std::nullopt;
  std::string absolute = resolve(text, *relative, base.string(), base.parts_);
  // The spans in relative index the reference text, so the joined text is parsed again to get
  // offsets that fit absolute_.
  auto parts = detail::parseReference(absolute);
  if (!parts) return std::nullopt;
  URL url;
  url.text_ = std::string(text);
  url.absolute_ = std::move(absolute);
  url.base_ = std::make_shared<const URL>(base);
  url.parts_ = *parts;
  return url;
}

URL URL::fileURL(std::string_view absolutePath) {
  std::string text = "file://";
  if (!absolutePath.starts_with("/")) text.push_back('/');
  text += percentEncode(absolutePath, URLCharacterSet::path);
  auto url = parse(text);
  return url ? std::move(*url) : *parse("file:///");
}

URL URL::absoluteURL() const {
  if (!base_) return *this;
  URL url;
  url.text_ = absolute_;
  // parts_ already indexes absolute_, which is now the text, so no new parse is needed. The result
  // has no base and so compares unequal to a URL that has one.
  url.parts_ = parts_;
  return url;
}

std::optional<std::string> URL::component(const detail::Span& span) const {
  if (!span.present) return std::nullopt;
  return std::string(span.in(string()));
}

std::optional<std::string> URL::scheme() const { return component(parts_.scheme); }
std::optional<std::string> URL::user() const { return component(parts_.user); }
std::optional<std::string> URL::password() const { return component(parts_.password); }
std::optional<std::string> URL::host() const { return component(parts_.host); }
std::string URL::path() const { return std::string(parts_.path.in(string())); }
std::optional<std::string> URL::query() const { return component(parts_.query); }
std::optional<std::string> URL::fragment() const { return component(parts_.fragment); }

std::optional<std::int64_t> URL::port() const {
  if (!parts_.port.present || parts_.port.length == 0) return std::nullopt;
  const auto text = parts_.port.in(string());
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow shows up in ec, so a digit run too long for 64 bits yields none just as 65536 does.
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return value;
}

std::optional<std::string> URL::lowercasedScheme() const {
  if (!parts_.scheme.present) return std::nullopt;
  return asciiLowercased(parts_.scheme.in(string()));
}

std::optional<std::string> URL::lowercasedHost() const {
  if (!parts_.host.present) return std::nullopt;
  return asciiLowercased(parts_.host.in(string()));
}

std::vector<URLQueryItem> URL::queryItems() const {
  std::vector<URLQueryItem> items;
  if (!parts_.query.present || parts_.query.length == 0) return items;
  std::string_view query = parts_.query.in(string());
  auto decode = [](std::string_view s) {
    auto decoded = percentDecode(s);
    return decoded ? std::move(*decoded) : std::string(s);
  };
  // For "a=1%262&b&c=" this yields "a" with "1&2", "b" with no value and "c" with an empty value.
  // Two "&" in a row yield an item with an empty name.
  while (true) {
    const auto amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      items.push_back({decode(item), std::nullopt});
    } else {
      items.push_back({decode(item.substr(0, eq)), decode(item.substr(eq + 1))});
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return items;
}

std::optional<std::string> URL::decodedPath() const { return percentDecode(parts_.path.in(string())); }

std::string URL::lastPathComponent() const {
  std::string_view path = parts_.path.in(string());
  while (path.size() > 1 && path.ends_with("/")) path.remove_suffix(1);
  // With trailing slashes gone, "/a/b//" yields "b"; the root stays "/" and an empty path stays
  // empty.
  const auto slash = path.rfind('/');
  std::string_view last = (slash == std::string_view::npos || path == "/") ? path : path.substr(slash + 1);
  auto decoded = percentDecode(last);
  return decoded ? std::move(*decoded) : std::string(last);
}

bool URL::isFileURL() const { return lowercasedScheme() == "file"; }

std::optional<std::string> URL::filePath() const {
  if (!isFileURL()) return std::nullopt;
  return decodedPath();
}

// Compares whole base chains by recursion. Equal URLs therefore have the same string(), which
// keeps std::hash consistent with this operator.
bool URL::operator==(const URL& other) const {
  if (text_ != other.text_) return false;
  if (!base_ || !other.base_) return !base_ && !other.base_;
  return *base_ == *other.base_;
}

} // namespace foundation
