#pragma once
// Base64 with the standard alphabet, for bytes kept in text.
#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

inline std::string base64Encode(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string encoded(text);
  g_free(text);
  return encoded;
}

// Strict: the standard alphabet, padded to a multiple of four, "=" only at the
// end. (GLib's decoder skips anything it does not know.)
inline std::optional<std::string> strictBase64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet = g_ascii_isalnum(c) || c == '+' || c == '/';
    if (c == '=') {
      ++padding;
      if (i + 2 < text.size() || padding > 2) return std::nullopt;
    } else if (!alphabet || padding > 0) {
      return std::nullopt;
    }
  }
  if (text.empty()) return std::string();
  const std::string terminated(text);
  gsize length = 0;
  guchar* data = g_base64_decode(terminated.c_str(), &length);
  std::string bytes(reinterpret_cast<const char*>(data), length);
  g_free(data);
  return bytes;
}

} // namespace foundation
