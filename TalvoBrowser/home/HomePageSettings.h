#pragma once
// The configured home page address ("talvo.home.page-url.v1").
#include <optional>
#include <string>
#include <string_view>

struct HomePageSettings {
  static constexpr const char* defaultsKey = "talvo.home.page-url.v1";
  // The maker's start page, used while nothing valid is stored.
  static constexpr const char* defaultURLString = "https://talvobrowser.example/start";

  // Trimmed of white space, then of "/" at both ends.
  static std::string comparisonKey(std::string_view text);
  // The trimmed text (withTypedScheme when it has no "://") when it
  // is an http(s) address with a host and no white space; nothing otherwise.
  static std::optional<std::string> normalizedURLString(std::string_view text);
  // The stored address when it normalises, else the default.
  static std::string currentURLString();
  // Stores only text that normalises.
  static void save(std::string_view text);
};
