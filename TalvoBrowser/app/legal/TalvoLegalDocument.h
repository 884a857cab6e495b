#pragma once
// The two legal documents, which file shows each in which app language, and
// the filling of the page's placeholders.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/compat/TextSize.h"
#include "palvik/Rgba.h"

enum class TalvoLegalDocument { privacy, terms };

std::string_view toRaw(TalvoLegalDocument document);
std::optional<TalvoLegalDocument> talvoLegalDocumentFromRaw(std::string_view raw);
// "menu.privacy" / "menu.terms".
std::string_view titleKey(TalvoLegalDocument document);

// "privacy-zh-Hans" for the resolved tag "zh-Hans", "privacy-en" for every other.
std::string resourceName(TalvoLegalDocument document, std::string_view storedTag,
                         const std::vector<std::string>& preferredLanguages);

// The governing-law paragraph: mainland-China text when the system locale is
// language "zh" with region "CN" (any case); Chinese when the resolved tag is "zh-Hans".
std::string applicableLawText(std::string_view resolvedTag, std::string_view systemLocaleIdentifier);

// The page with "{{THEME}}" and "{{APPLICABLE_LAW}}" filled; "" when the file is missing.
std::string documentHTML(TalvoLegalDocument document, std::string_view storedTag,
                         const std::vector<std::string>& preferredLanguages, palvik::ColorScheme scheme,
                         std::string_view systemLocaleIdentifier);

// Fills the placeholders of a page (plain, case-sensitive text replacement).
std::string fillLegalPlaceholders(std::string page, palvik::ColorScheme scheme, std::string_view lawText);

// Page zoom for the text-size category.
double documentTextScale(DynamicTypeSize size);
