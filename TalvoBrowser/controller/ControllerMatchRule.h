#pragma once
// The pages a browser profile is chosen for: one origin, optionally narrowed
// to a path prefix.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/JsonCoding.h"
#include "foundation/URL.h"

struct ControllerPageContext {
  std::optional<std::string> origin;
  std::optional<std::string> path;
  bool operator==(const ControllerPageContext&) const = default;
};

struct ControllerMatchRule {
  // Lower-case "http" or "https", "://", lower-case host, ":port" unless default.
  std::string origin;
  // Starts with "/", no trailing "/" unless it is exactly "/".
  std::optional<std::string> pathPrefix;

  static constexpr std::size_t maximumOriginBytes = 256;
  static constexpr std::size_t maximumPathPrefixBytes = 512;

  bool operator==(const ControllerMatchRule&) const = default;

  static std::optional<std::string> normalizedOrigin(const foundation::URL& url);
  static std::optional<std::string> normalizedOrigin(std::string_view urlText);
  static std::string normalizedPathPrefix(std::string_view path);
  // The page's origin, and its normalized path when asked and the origin exists.
  static ControllerPageContext pageContext(const foundation::URL& url, bool includesPath);

  bool isValid() const;
  bool matches(const foundation::URL& page) const;
  // Whether a page's normalized path falls under this rule's prefix.
  bool pathMatches(std::string_view normalizedPath) const;
};

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ControllerMatchRule& rule);
ControllerMatchRule jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ControllerMatchRule>);
