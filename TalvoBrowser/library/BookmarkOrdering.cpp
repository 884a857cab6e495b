/*
 * Compares names with a locale collator and uses that order when a folder is dissolved into its
 * parent. deleteFolder works on a copy of the folder list and finishes the checks that can refuse
 * before it changes the caller's data. promotedItems names what has to move by index, so the lists
 * given to it must keep their order until the moves are done.
 */
#include "library/BookmarkOrdering.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace {

struct CollatorClose {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// Tries the default locale, then the root order, and returns null when neither opens.
std::unique_ptr<UCollator, CollatorClose> makeCollator() {
  UErrorCode status = U_ZERO_ERROR;
  // The C locale's tailoring orders by code point, upper case first: use the root order there.
  const std::string_view locale = uloc_getDefault();
  // The view spans a whole C string, so its data still ends in the null that ucol_open needs.
  UCollator* collator = ucol_open(locale.starts_with("en_US_POSIX") ? "" : locale.data(), &status);
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator = ucol_open("", &status);
  }
  if (!collator) return nullptr;
  status = U_ZERO_ERROR;
  ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);  // letter case ignored
  // With this, "Part 9" sorts before "Part 10".
  ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  return std::unique_ptr<UCollator, CollatorClose>(collator);
}

} // namespace

int BookmarkOrdering::localizedStandardCompare(std::string_view a, std::string_view b) {
  // Each thread makes its own collator on first use, so no lock is needed. A later change of the
  // default locale does not reach one already made.
  thread_local const auto collator = makeCollator();
  // Without a collator, names compare byte by byte, which still gives the sorts a consistent
  // order.
  if (!collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const auto result = ucol_strcollUTF8(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// An index counts within the list of the item's own kind, so a folder and a bookmark can carry the
// same one. Folders are gathered first and therefore win full ties.
std::vector<PromotedBookmarkItem> BookmarkOrdering::promotedItems(
    const foundation::UUID& id, const std::vector<ostrel::BrowserBookmarkFolder>& folders,
    const std::vector<ostrel::BrowserBookmark>& bookmarks) {
  std::vector<PromotedBookmarkItem> items;
  for (std::size_t i = 0; i < folders.size(); ++i)
    if (folders[i].parentID == id)
      items.push_back({PromotedBookmarkItem::Kind::folder, static_cast<std::int64_t>(i), folders[i].sortOrder,
                       folders[i].title});
  for (std::size_t i = 0; i < bookmarks.size(); ++i)
    if (bookmarks[i].parentFolderID == id)
      items.push_back({PromotedBookmarkItem::Kind::bookmark, static_cast<std::int64_t>(i), bookmarks[i].sortOrder,
                       bookmarks[i].title});
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return localizedStandardCompare(a.title, b.title) < 0;
  });
  return items;
}

bool BookmarkOrdering::deleteFolder(const foundation::UUID& id, std::vector<ostrel::BrowserBookmarkFolder>& folders,
                                    std::vector<ostrel::BrowserBookmark>& bookmarks, foundation::Date at) {
  const auto found = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.id == id; });
  if (found == folders.end()) return false;
  const auto parent = found->parentID;
  // Stays empty at the top level, or when no folder in the list has the parent's id.
  std::string parentTitle;
  if (parent) {
    const auto holder = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.id == *parent; });
    if (holder != folders.end()) parentTitle = holder->title;
  }

  auto remaining = folders;
  // With the folder gone from the copy, its own sort order no longer counts among the parent's
  // children below.
  std::erase_if(remaining, [&](const auto& f) { return f.id == id; });
  // Unset means the parent holds nothing else, and the moved children then start at 0.
  std::optional<std::int64_t> largest;
  for (const auto& f : remaining)
    if (f.parentID == parent) largest = std::max(largest.value_or(f.sortOrder), f.sortOrder);
  for (const auto& b : bookmarks)
    if (b.parentFolderID == parent) largest = std::max(largest.value_or(b.sortOrder), b.sortOrder);

  const auto items = promotedItems(id, remaining, bookmarks);
  // An empty folder moves nothing, so a sibling at the largest value is no obstacle.
  std::int64_t first = 0;
  if (largest && !items.empty()) {
    // Subtracting from the maximum avoids an overflow in the check itself. Three items pass with a
    // largest order of max - 3 and take max - 2 to max; with max - 2 they are refused.
    if (*largest > std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(items.size())) return false;
    first = *largest + 1;
  }

  // Counted from the first order, so the last child may take the largest value itself.
  for (std::size_t position = 0; position < items.size(); ++position) {
    const auto& item = items[position];
    // If the parent's largest order is 7, three children get 8, 9 and 10.
    const std::int64_t next = first + static_cast<std::int64_t>(position);
    const auto index = static_cast<std::size_t>(item.index);
    if (item.kind == PromotedBookmarkItem::Kind::folder) {
      auto& folder = remaining[index];
      folder.parentID = parent;
      folder.sortOrder = next;
      // Only direct children get the new time; deeper folders keep their parent and are left
      // alone.
      folder.updatedAt = at;
    } else {
      auto& bookmark = bookmarks[index];
      // A bookmark carries its folder's title as well as the id, so both have to change together.
      bookmark.folder = parentTitle;
      bookmark.parentFolderID = parent;
      bookmark.sortOrder = next;
      bookmark.updatedAt = at;
    }
  }
  folders = std::move(remaining);
  return true;
}
