/*
 * Maps each library section to its raw name and title key. The way back from a raw name tries each
 * section's own name, so the two directions share one table.
 */
#include "library/BrowserCollectionSection.h"

std::string_view toRaw(BrowserCollectionSection section) {
  switch (section) {
  case BrowserCollectionSection::bookmarks: return "bookmarks";
  case BrowserCollectionSection::history: return "history";
  case BrowserCollectionSection::downloads: return "downloads";
  }
  // Reached only by a value outside the enumeration.
  return "bookmarks";
}

std::optional<BrowserCollectionSection> browserCollectionSectionFromRaw(std::string_view raw) {
  for (const auto section : allBrowserCollectionSections)
    if (toRaw(section) == raw) return section;
  // The match is exact, so a name in other letter case gives none.
  return std::nullopt;
}

std::string_view titleKey(BrowserCollectionSection section) {
  switch (section) {
  case BrowserCollectionSection::bookmarks: return "collection.bookmarks";
  case BrowserCollectionSection::history: return "collection.history";
  case BrowserCollectionSection::downloads: return "collection.downloads";
  }
  return "collection.bookmarks";
}
