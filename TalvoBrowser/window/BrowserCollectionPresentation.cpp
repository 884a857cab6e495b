/*
 * Gives a collection its key text and equality: history limited to 50 is "history-50", unlimited
 * "history-all", while a limit on bookmarks or downloads affects neither.
 */
#include "window/BrowserCollectionPresentation.h"

#include <fmt/format.h>

std::string BrowserCollectionPresentation::id() const {
  switch (kind) {
  case Kind::history: return limit ? fmt::format("history-{}", *limit) : std::string("history-all");
  case Kind::bookmarks: return "bookmarks";
  case Kind::downloads: return "downloads";
  }
  return {};
}

bool BrowserCollectionPresentation::operator==(const BrowserCollectionPresentation& other) const {
  if (kind != other.kind) return false;
  return kind != Kind::history || limit == other.limit;
}
