#pragma once
// Makes the program the desktop's handler of web addresses and pages, through
// GIO's default applications (the user's "mimeapps.list"), by the program's
// own .desktop file.
#include <array>
#include <expected>
#include <string>
#include <string_view>

inline constexpr const char* programDesktopFileID = "org.talvobrowser.TalvoBrowser.desktop";
inline constexpr std::array<const char*, 3> webContentTypes{"x-scheme-handler/http", "x-scheme-handler/https",
                                                            "text/html"};

enum class DefaultBrowserError {
  applicationNotFound, // no installed .desktop file of that name
  notStored,           // GIO refused or could not write the choice
};

std::string_view toRaw(DefaultBrowserError error);

std::expected<void, DefaultBrowserError> makeDefaultBrowser(const std::string& desktopFileID = programDesktopFileID);
