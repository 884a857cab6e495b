#pragma once
// A URL that keeps its text exactly as given. Parsing is a strict RFC 3986
// check: a space, a raw non-ASCII character or a "%" without two hex digits
// make the text not parse. Scheme and host keep their letter case.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URLParser.h"

namespace foundation {

struct URLQueryItem {
  std::string name;
  std::optional<std::string> value; // none for an item written without "="

  bool operator==(const URLQueryItem&) const = default;
};

class URL {
public:
  // The empty relative reference "".
  URL() = default;
  // Any RFC 3986 URI-reference, absolute or relative.
  static std::optional<URL> parse(std::string_view text);
  // A reference resolved against a base (RFC 3986 section 5.2); the URL keeps
  // both its own text and the base.
  static std::optional<URL> parse(std::string_view text, const URL& base);
  // "file://" and the percent-encoded absolute path.
  static URL fileURL(std::string_view absolutePath);

  // The absolute text: the text as given when there is no base.
  const std::string& string() const { return base_ ? absolute_ : text_; }
  // The text as given.
  const std::string& relativeString() const { return text_; }
  const URL* baseURL() const { return base_.get(); }
  URL absoluteURL() const;

  // Components of the absolute URL, as written (still percent-encoded).
  std::optional<std::string> scheme() const;
  bool hasAuthority() const { return parts_.authority.present; }
  std::optional<std::string> user() const;
  std::optional<std::string> password() const;
  std::optional<std::string> host() const; // none without an authority; may be empty
  std::optional<std::int64_t> port() const; // none when absent, empty or too large
  std::string path() const;
  std::optional<std::string> query() const;
  std::optional<std::string> fragment() const;

  // Scheme and host lower-cased (ASCII only, locale-free).
  std::optional<std::string> lowercasedScheme() const;
  std::optional<std::string> lowercasedHost() const;

  // Query split at "&" and at the first "=" of each item, names and values
  // percent-decoded; "+" stays "+". Empty when there is no or an empty query.
  std::vector<URLQueryItem> queryItems() const;

  // Path percent-decoded; none when it does not decode to UTF-8.
  std::optional<std::string> decodedPath() const;
  // Last non-empty path segment, percent-decoded (as written when it does not decode).
  std::string lastPathComponent() const;
  bool isFileURL() const;
  // Decoded path of a "file" URL; none for other URLs.
  std::optional<std::string> filePath() const;

  // Same text and same base.
  bool operator==(const URL& other) const;

private:
  std::optional<std::string> component(const detail::Span& span) const;

  std::string text_;
  std::string absolute_; // only with a base
  std::shared_ptr<const URL> base_;
  detail::ReferenceParts parts_; // over string()
};

} // namespace foundation

template <>
struct std::hash<foundation::URL> {
  std::size_t operator()(const foundation::URL& url) const noexcept { return std::hash<std::string>{}(url.string()); }
};
