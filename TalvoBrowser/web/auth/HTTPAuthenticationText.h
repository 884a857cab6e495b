#pragma once
// Texts of the sign-in sheet that are not plain lookups in the app language.
#include <optional>
#include <string>
#include <string_view>

// The realm as the sheet shows it: control and format characters (Cc, Cf)
// removed, space separators (Zs, Zl, Zp) trimmed from both ends, then cut to
// its first 200 user-perceived characters. nullopt when there is no realm or
// nothing is left. A server chooses the realm, so it must not smuggle in
// invisible or direction-changing characters or push the sheet off screen.
std::optional<std::string> httpAuthenticationDisplayRealm(const std::optional<std::string>& realm);

inline constexpr std::size_t httpAuthenticationRealmCharacterLimit = 200;

// A key looked up in the program's own table for the system's language (not the
// language chosen inside the program), or the fallback when that table lacks it.
std::string systemLanguageText(std::string_view key, std::string_view fallback);
