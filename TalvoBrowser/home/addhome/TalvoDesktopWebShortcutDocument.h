#pragma once
// A website shortcut for the desktop: a freedesktop Link entry (".desktop",
// Type=Link) that the file manager opens in the default browser. Written with
// GKeyFile; read back strictly.
#include <expected>
#include <string>
#include <string_view>

#include "foundation/URL.h"

enum class DesktopWebShortcutReadError {
  unreadable,  // not a key file at all
  corruptFile, // no "Desktop Entry", not a Link, or no usable URL
};

std::string_view toRaw(DesktopWebShortcutReadError error);

struct TalvoDesktopWebShortcutDocument {
  static constexpr const char* fileExtension = ".desktop";

  foundation::URL url;
  std::string name;
  bool operator==(const TalvoDesktopWebShortcutDocument&) const = default;

  std::string contents() const;
  static std::expected<TalvoDesktopWebShortcutDocument, DesktopWebShortcutReadError> read(std::string_view bytes);
};

// The address without user name and password; the address itself when
// taking them out leaves no address.
foundation::URL shortcutDocumentURL(const foundation::URL& url);

// The title with "/", "\" and ":" as "-", trimmed, "Website" when empty, at
// most 100 characters, then ".desktop".
std::string shortcutFileName(std::string_view title);
