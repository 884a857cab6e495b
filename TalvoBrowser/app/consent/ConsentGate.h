#pragma once
// Whether a window shows the first-run privacy consent: only while consent was
// never given and the system's first preferred language, completed with the
// current region, is Chinese ("zh", any script) for mainland China ("CN").
// The program's own language setting plays no part.
#include <string>
#include <string_view>
#include <vector>

// The identifier the gate decides on: the first preferred language (the
// current locale's identifier when the list is empty), followed by "-" and the
// current region when it names no region of its own.
std::string preferredLocaleIdentifier(const std::vector<std::string>& preferredLanguages,
                                      std::string_view currentLocaleIdentifier, std::string_view currentRegion);

bool shouldShowPrivacyConsent(bool hasAcceptedPrivacyConsent, std::string_view localeIdentifier);

// User-default key of the consent flag.
inline constexpr std::string_view privacyConsentAcceptedKey = "talvo.privacy-consent.accepted.v1";
