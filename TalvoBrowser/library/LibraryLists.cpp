/*
 * Selects and orders the bookmark items of one folder, and limits, searches and groups history
 * entries. A search folds the query and the entry's text to UTF-16 and looks for one inside the
 * other. Grouping turns each visit time into a day key through one open calendar and gathers
 * entries under equal keys. The list functions return new vectors and leave their inputs
 * unchanged.
 */
#include "library/LibraryLists.h"

#include <fmt/format.h>
#include <glib.h>
#include <unicode/ucal.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <map>
#include <memory>

#include "browser-model/UnicodeText.h"
#include "library/BookmarkOrdering.h"

namespace {

bool sameParent(const std::optional<foundation::UUID>& a, const std::optional<foundation::UUID>& b) { return a == b; }

// UTF-8 to UTF-16 under default (locale-free) case folding.
void foldInto(std::string_view text, std::u16string& out) {
  // Cleared first, so a failed conversion leaves an empty result and not the text of an earlier
  // call.
  out.clear();
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  thread_local std::u16string plain;
  // UTF-16 needs no more units than UTF-8 needs bytes, so the byte count is enough, with one more
  // for the terminator. The buffer is kept per thread to reuse its memory.
  plain.resize(text.size() + 1);
  u_strFromUTF8Lenient(reinterpret_cast<UChar*>(plain.data()), static_cast<int32_t>(plain.size()), &length,
                       text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return;
  plain.resize(static_cast<std::size_t>(length));
  // Folding may grow a string up to three times (ß to ss and the like).
  out.resize(plain.size() * 3 + 1);
  status = U_ZERO_ERROR;
  const int32_t folded =
      u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                    reinterpret_cast<const UChar*>(plain.data()), length, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) {
    out.clear();
    return;
  }
  // Cuts the buffer to the length written. For "ß" it has 1 * 3 + 1 = 4 units, of which "ss" uses
  // 2.
  out.resize(static_cast<std::size_t>(folded));
}

// The caller owns the scratch string, so a loop over many entries can reuse its memory.
bool foldedContains(std::string_view text, const std::u16string& foldedQuery, std::u16string& scratch) {
  foldInto(text, scratch);
  // An empty folded query is found at position 0 of any text and so matches everything.
  return scratch.find(foldedQuery) != std::u16string::npos;
}

struct CalendarClose {
  void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};

std::string localTimeZoneIdentifier() {
  GTimeZone* zone = g_time_zone_new_local();
  // The identifier belongs to the zone, so it is copied into a string before the zone is released.
  std::string identifier = g_time_zone_get_identifier(zone);
  g_time_zone_unref(zone);
  // GLib answers "Local" for an unnamed zone: let ICU find the host's.
  return identifier == "Local" ? std::string() : identifier;
}

} // namespace

std::string BookmarkListItem::id() const {
  // The prefix keeps a folder and a bookmark apart even if their UUIDs were equal.
  return isFolder() ? "folder-" + folder().id.uuidString() : "bookmark-" + bookmark().id.uuidString();
}

std::int64_t BookmarkListItem::sortOrder() const { return isFolder() ? folder().sortOrder : bookmark().sortOrder; }

const std::string& BookmarkListItem::title() const { return isFolder() ? folder().title : bookmark().title; }

std::vector<BookmarkListItem> visibleBookmarkItems(const std::vector<ostrel::BrowserBookmark>& bookmarks,
                                                   const std::vector<ostrel::BrowserBookmarkFolder>& folders,
                                                   const std::optional<foundation::UUID>& currentFolderID) {
  std::vector<BookmarkListItem> items;
  // Folders are added before bookmarks because the stable sort below keeps this order for ties.
  for (const auto& folder : folders)
    if (sameParent(folder.parentID, currentFolderID)) items.push_back({folder});
  for (const auto& bookmark : bookmarks)
    if (sameParent(bookmark.parentFolderID, currentFolderID)) items.push_back({bookmark});
  std::stable_sort(items.begin(), items.end(), [](const BookmarkListItem& a, const BookmarkListItem& b) {
    // The title matters only between equal sort orders. The comparison must stay a strict
    // ordering, as the sort requires.
    if (a.sortOrder() != b.sortOrder()) return a.sortOrder() < b.sortOrder();
    return BookmarkOrdering::localizedStandardCompare(a.title(), b.title()) < 0;
  });
  return items;
}

std::vector<ostrel::BrowserHistoryEntry> visibleHistory(const std::vector<ostrel::BrowserHistoryEntry>& history,
                                                        std::optional<std::int64_t> limit) {
  if (!limit) return history;
  // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge count. A
  // limit of -1 thus gives an empty list.
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(*limit, 0));
  // Returning here keeps the end iterator below within the vector.
  if (count >= history.size()) return history;
  return {history.begin(), history.begin() + static_cast<std::ptrdiff_t>(count)};
}

bool caseInsensitiveContains(std::string_view text, std::string_view query) {
  std::u16string foldedQuery, scratch;
  foldInto(query, foldedQuery);
  return foldedContains(text, foldedQuery, scratch);
}

std::vector<ostrel::BrowserHistoryEntry> filteredHistory(const std::vector<ostrel::BrowserHistoryEntry>& history,
                                                         std::string_view searchText) {
  const auto query = ostrel::text::trimmingWhiteSpace(searchText);
  if (query.empty()) return history;
  std::u16string foldedQuery, scratch;
  // The query is folded once, outside the loop, and then compared with the title and address of
  // the entries.
  foldInto(query, foldedQuery);
  std::vector<ostrel::BrowserHistoryEntry> result;
  for (const auto& entry : history)
    if (foldedContains(entry.title, foldedQuery, scratch) || foldedContains(entry.url.string(), foldedQuery, scratch))
      result.push_back(entry);
  return result;
}

DayKeyCalendar DayKeyCalendar::current() { return DayKeyCalendar{uloc_getDefault(), localTimeZoneIdentifier()}; }

namespace {

// One calendar opened for many keys.
class DayKeyReader {
public:
  explicit DayKeyReader(const DayKeyCalendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    // Widens byte by byte, which is right for ASCII ids such as Olson names.
    const std::u16string zone(calendar.timeZone.begin(), calendar.timeZone.end());
    // A null zone or locale makes ICU use its default. UCAL_DEFAULT lets the locale decide the
    // calendar system.
    opened.reset(ucal_open(zone.empty() ? nullptr : reinterpret_cast<const UChar*>(zone.data()),
                           static_cast<int32_t>(zone.size()),
                           calendar.locale.empty() ? nullptr : calendar.locale.c_str(), UCAL_DEFAULT, &status));
    // Without a calendar key() still answers, with "0000-00-00" for any date, so the entries would
    // all fall into one group.
    if (U_FAILURE(status)) opened.reset();
  }

  std::string key(foundation::Date date) {
    int year = 0, month = 0, day = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds and the date in seconds: 1.5 becomes 1500.
    if (opened) ucal_setMillis(opened.get(), date.timeIntervalSince1970() * 1000.0, &status);
    if (opened && U_SUCCESS(status)) {
      // The offset is added only to a field that was read, so a failed month stays 0 and does not
      // become 1.
      auto field = [&](UCalendarDateFields which, int offset) {
        UErrorCode fieldStatus = U_ZERO_ERROR;
        const int value = ucal_get(opened.get(), which, &fieldStatus);
        return U_SUCCESS(fieldStatus) ? value + offset : 0;
      };
      year = field(UCAL_YEAR, 0);
      month = field(UCAL_MONTH, 1); // ICU counts months from 0
      day = field(UCAL_DATE, 0);
    }
    return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
  }

private:
  std::unique_ptr<UCalendar, CalendarClose> opened;
};

} // namespace

// Opens a calendar for this one key; for many dates keep one reader, as groupedHistory does.
std::string dayKey(foundation::Date date, const DayKeyCalendar& calendar) { return DayKeyReader(calendar).key(date); }

std::vector<HistoryGroup> groupedHistory(const std::vector<ostrel::BrowserHistoryEntry>& filtered,
                                         const DayKeyCalendar& calendar) {
  std::vector<HistoryGroup> groups;
  std::map<std::string, std::size_t> groupOfKey;
  DayKeyReader reader(calendar);
  for (const auto& entry : filtered) {
    auto key = reader.key(entry.lastVisitedAt);
    // For a new key, groups.size() is the index its group is about to get; for a known key emplace
    // keeps the stored index. The map copies the key, so it can still be moved into the group
    // afterwards.
    const auto [at, added] = groupOfKey.emplace(key, groups.size());
    if (added) groups.push_back(HistoryGroup{std::move(key), {}});
    groups[at->second].entries.push_back(entry);
  }
  // A group receives an entry in the same pass that creates it, so front() always exists. The
  // first entry need not be the latest of its day, since entries keep the order given.
  std::stable_sort(groups.begin(), groups.end(), [](const HistoryGroup& a, const HistoryGroup& b) {
    return a.entries.front().lastVisitedAt > b.entries.front().lastVisitedAt;
  });
  return groups;
}
