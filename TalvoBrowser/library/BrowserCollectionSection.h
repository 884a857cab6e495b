#pragma once
// The section the library sheet shows. A section is one entry of the list
// below; the sheet's picker and content follow it.
#include <array>
#include <optional>
#include <string_view>

enum class BrowserCollectionSection { bookmarks, history, downloads };

inline constexpr std::array allBrowserCollectionSections{
    BrowserCollectionSection::bookmarks, BrowserCollectionSection::history, BrowserCollectionSection::downloads};

std::string_view toRaw(BrowserCollectionSection section);
std::optional<BrowserCollectionSection> browserCollectionSectionFromRaw(std::string_view raw);
// "collection.bookmarks", ...
std::string_view titleKey(BrowserCollectionSection section);
