// Bookmarks, folders and history clearing.
#include "browser-model/UnicodeText.h"
#include "workspace/BrowserWorkspace.h"

#include <glib.h>

namespace {

std::string lowerASCII(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool sameTitleIgnoringCase(std::string_view a, std::string_view b) {
  gchar* fa = g_utf8_casefold(a.data(), static_cast<gssize>(a.size()));
  gchar* fb = g_utf8_casefold(b.data(), static_cast<gssize>(b.size()));
  const bool same = fa && fb && std::string_view(fa) == std::string_view(fb);
  g_free(fa);
  g_free(fb);
  return same;
}

} // namespace

std::string_view toRaw(BrowserHistoryClearRange range) {
  switch (range) {
    case BrowserHistoryClearRange::lastHour: return "collection.historyLastHour";
    case BrowserHistoryClearRange::lastDay: return "collection.historyLastDay";
    case BrowserHistoryClearRange::lastWeek: return "collection.historyLastWeek";
    case BrowserHistoryClearRange::lastMonth: return "collection.historyLastMonth";
    case BrowserHistoryClearRange::all: return "collection.historyAll";
  }
  return "collection.historyAll";
}

std::optional<BrowserHistoryClearRange> browserHistoryClearRangeFromRaw(std::string_view raw) {
  for (auto range : allHistoryClearRanges)
    if (toRaw(range) == raw) return range;
  return std::nullopt;
}

std::optional<double> interval(BrowserHistoryClearRange range) {
  switch (range) {
    case BrowserHistoryClearRange::lastHour: return 3600.0;
    case BrowserHistoryClearRange::lastDay: return 86400.0;
    case BrowserHistoryClearRange::lastWeek: return 604800.0;
    case BrowserHistoryClearRange::lastMonth: return 2592000.0;
    case BrowserHistoryClearRange::all: return std::nullopt;
  }
  return std::nullopt;
}

std::int64_t BrowserWorkspace::nextBookmarkSortOrder(const std::optional<foundation::UUID>& parentID,
                                                     const std::optional<foundation::UUID>& excluding) const {
  std::optional<std::int64_t> highest;
  for (const auto& b : bookmarks_)
    if (b.parentFolderID == parentID && (!excluding || b.id != *excluding))
      highest = std::max(highest.value_or(b.sortOrder), b.sortOrder);
  for (const auto& f : bookmarkFolders_)
    if (f.parentID == parentID) highest = std::max(highest.value_or(f.sortOrder), f.sortOrder);
  return highest ? *highest + 1 : 0;
}

std::optional<foundation::UUID> BrowserWorkspace::existingFolderID(const std::optional<foundation::UUID>& id) const {
  if (!id) return std::nullopt;
  for (const auto& f : bookmarkFolders_)
    if (f.id == *id) return id;
  return std::nullopt;
}

void BrowserWorkspace::updateBookmark(const foundation::UUID& id, std::string_view title,
                                      const std::optional<foundation::UUID>& folderID) {
  const auto it = std::find_if(bookmarks_.begin(), bookmarks_.end(), [&](const auto& b) { return b.id == id; });
  if (it == bookmarks_.end()) return;
  const auto trimmed = ostrel::text::trimmingWhiteSpace(title);
  if (trimmed.empty()) return;
  const auto target = existingFolderID(folderID);
  it->title = std::string(trimmed);
  if (it->parentFolderID != target) it->sortOrder = nextBookmarkSortOrder(target, it->id);
  it->parentFolderID = target;
  it->folder.clear();
  for (const auto& f : bookmarkFolders_)
    if (target && f.id == *target) it->folder = f.title;
  it->updatedAt = foundation::Date::now();
  bookmarksChanged.emit();
  saveLibrary();
}

std::optional<foundation::UUID> BrowserWorkspace::createBookmarkFolder(std::string_view title,
                                                                      const std::optional<foundation::UUID>& parentID) {
  const auto trimmed = ostrel::text::trimmingWhiteSpace(title);
  if (trimmed.empty()) return std::nullopt;
  const auto parent = existingFolderID(parentID);
  for (const auto& f : bookmarkFolders_)
    if (f.parentID == parent && sameTitleIgnoringCase(f.title, trimmed)) return f.id;
  const auto now = foundation::Date::now();
  ostrel::BrowserBookmarkFolder folder(foundation::UUID(), std::string(trimmed), parent,
                                       nextBookmarkSortOrder(parent, std::nullopt), now, now);
  const auto id = folder.id;
  bookmarkFolders_.push_back(std::move(folder));
  bookmarkFoldersChanged.emit();
  saveLibrary();
  return id;
}

void BrowserWorkspace::deleteBookmark(const foundation::UUID& id) {
  std::erase_if(bookmarks_, [&](const auto& b) { return b.id == id; });
  bookmarksChanged.emit();
  saveLibrary();
}

void BrowserWorkspace::deleteBookmarkFolder(const foundation::UUID& id) {
  const auto it = std::find_if(bookmarkFolders_.begin(), bookmarkFolders_.end(), [&](const auto& f) { return f.id == id; });
  if (it == bookmarkFolders_.end()) return;
  const auto parent = it->parentID;
  const auto now = foundation::Date::now();
  bookmarkFolders_.erase(it);
  std::string parentTitle;
  for (const auto& f : bookmarkFolders_)
    if (parent && f.id == *parent) parentTitle = f.title;
  // Children move up to the end of the parent's order, folders then bookmarks in their old order.
  auto next = nextBookmarkSortOrder(parent, std::nullopt);
  std::vector<std::size_t> childFolders;
  for (std::size_t i = 0; i < bookmarkFolders_.size(); ++i)
    if (bookmarkFolders_[i].parentID == id) childFolders.push_back(i);
  std::vector<std::size_t> childBookmarks;
  for (std::size_t i = 0; i < bookmarks_.size(); ++i)
    if (bookmarks_[i].parentFolderID == id) childBookmarks.push_back(i);
  std::vector<std::pair<std::int64_t, std::pair<bool, std::size_t>>> children;
  for (auto i : childFolders) children.push_back({bookmarkFolders_[i].sortOrder, {true, i}});
  for (auto i : childBookmarks) children.push_back({bookmarks_[i].sortOrder, {false, i}});
  std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [order, child] : children) {
    if (child.first) {
      auto& folder = bookmarkFolders_[child.second];
      folder.parentID = parent;
      folder.sortOrder = next++;
      folder.updatedAt = now;
    } else {
      auto& bookmark = bookmarks_[child.second];
      bookmark.parentFolderID = parent;
      bookmark.folder = parentTitle;
      bookmark.sortOrder = next++;
      bookmark.updatedAt = now;
    }
  }
  bookmarkFoldersChanged.emit();
  if (!childBookmarks.empty()) bookmarksChanged.emit();
  saveLibrary();
}

std::optional<ostrel::BrowserBookmark> BrowserWorkspace::bookmarkSelectedPage() {
  const auto tab = session_.selectedTab();
  if (!tab || !tab->url) return std::nullopt;
  const auto now = foundation::Date::now();
  const auto it = std::find_if(bookmarks_.begin(), bookmarks_.end(), [&](const auto& b) { return b.url == *tab->url; });
  if (it != bookmarks_.end()) {
    it->title = tab->title;
    it->updatedAt = now;
    auto result = *it;
    bookmarksChanged.emit();
    saveLibrary();
    return result;
  }
  ostrel::BrowserBookmark bookmark(foundation::UUID(), tab->title, *tab->url, "", std::nullopt,
                                   nextBookmarkSortOrder(std::nullopt, std::nullopt), now, now);
  bookmarks_.insert(bookmarks_.begin(), bookmark);
  bookmarksChanged.emit();
  saveLibrary();
  return bookmark;
}

void BrowserWorkspace::deleteHistoryEntry(const foundation::UUID& id) {
  std::erase_if(history_, [&](const auto& e) { return e.id == id; });
  historyChanged.emit();
  saveLibrary();
}

void BrowserWorkspace::clearAllHistory() {
  history_.clear();
  historyChanged.emit();
  saveLibrary();
}

void BrowserWorkspace::clearHistory(BrowserHistoryClearRange range) {
  const auto seconds = interval(range);
  if (!seconds) {
    clearAllHistory();
    return;
  }
  const auto cutoff = foundation::Date::now().addingTimeInterval(-*seconds);
  std::erase_if(history_, [&](const auto& e) { return e.lastVisitedAt >= cutoff; });
  historyChanged.emit();
  saveLibrary();
}

void BrowserWorkspace::clearHistory(const std::optional<std::string>& host) {
  if (!host) {
    clearAllHistory();
    return;
  }
  // Host names have no letter case; typed URLs keep theirs.
  const auto wanted = lowerASCII(*host);
  std::erase_if(history_, [&](const auto& e) {
    const auto entryHost = e.url.lowercasedHost();
    if (!entryHost) return false;
    return *entryHost == wanted || entryHost->ends_with("." + wanted);
  });
  historyChanged.emit();
  saveLibrary();
}

void BrowserWorkspace::clearWebsiteData(const std::optional<std::string>& host, bool cache, bool siteData,
                                        std::function<void()> completion) {
  sorvane::StandardWebsiteDataSelection selection;
  if (cache) selection = selection.unionWith(sorvane::StandardWebsiteDataSelection::cache);
  if (siteData) selection = selection.unionWith(sorvane::StandardWebsiteDataSelection::siteData);
  dataStorePolicy_->clearStandardData(host, selection, std::move(completion));
}
