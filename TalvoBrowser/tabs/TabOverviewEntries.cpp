/*
 * Turns the window configuration into what the tab overview shows and does. overviewEntries()
 * filters and sorts the items, presentation() derives the texts, icon and selection of one item,
 * and selectEntry() and closeEntry() pass the user's choice back to the configuration's handlers.
 * The functions keep no state, so a caller asks again after the configuration changes.
 */
#include "tabs/TabOverviewEntries.h"

#include <algorithm>

#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"

std::vector<WindowOverviewItem> overviewEntries(const WindowOverviewConfiguration& configuration,
                                                bool showsPrivateTabs) {
  std::vector<WindowOverviewItem> entries;
  for (const auto& tab : configuration.tabs) {
    // A tab on the home page is not a window of its own.
    if (tab.isPrivate() == showsPrivateTabs && tab.url) entries.push_back(WindowOverviewItem::browser(tab));
  }
  if (!showsPrivateTabs) {
    for (const auto& book : configuration.readerWindows) entries.push_back(WindowOverviewItem::reader(book));
  }
  // Equal access times fall back to the later opening, then to the smaller id, so entries with
  // distinct ids keep one order however the configuration lists them.
  std::stable_sort(entries.begin(), entries.end(), [](const WindowOverviewItem& a, const WindowOverviewItem& b) {
    if (a.lastAccessedAt() != b.lastAccessedAt()) return a.lastAccessedAt() > b.lastAccessedAt();
    if (a.openedAt() != b.openedAt()) return a.openedAt() > b.openedAt();
    return a.id() < b.id();
  });
  return entries;
}

OverviewEntryPresentation presentation(const WindowOverviewItem& item,
                                       const WindowOverviewConfiguration& configuration) {
  OverviewEntryPresentation result;
  if (const auto* tab = item.tab()) {
    const std::string address = tab->url ? tab->url->string() : std::string();
    const std::string_view trimmed = ostrel::text::trimmingWhiteSpace(tab->title);
    result.icon = tab->isPrivate() ? OverviewEntryIcon::lock : OverviewEntryIcon::globe;
    // A title that is empty or just white space gives way to the address, which then appears as
    // both title and subtitle.
    result.title = trimmed.empty() ? address : std::string(trimmed);
    result.subtitle = address;
    result.accessibilityLabel =
        tab->isPrivate() ? AppLanguage::localized("tabs.privateTabLabel", result.title) : result.title;
    // While a reader is in front, its entry is the selected one.
    result.isSelected = !configuration.selectedReaderBookID && tab->id == configuration.selectedTabID;
    return result;
  }
  // An item without a tab must hold a book; the pointer is used unchecked.
  const auto* book = item.book();
  result.icon = OverviewEntryIcon::book;
  result.title = book->title;
  result.subtitle = AppLanguage::localized("reader.windowSubtitle", book->title);
  result.accessibilityLabel = AppLanguage::localized("reader.windowAccessibilityLabel", book->title);
  // With no reader in front the optional is empty and equals no id, so no book is marked.
  result.isSelected = configuration.selectedReaderBookID == book->id;
  return result;
}

void selectEntry(const WindowOverviewItem& item, const WindowOverviewConfiguration& configuration,
                 const std::function<void()>& closePanel) {
  if (const auto* tab = item.tab()) {
    configuration.selectTab(tab->id);
  } else if (configuration.selectedReaderBookID != item.book()->id) {
    configuration.selectReader(item.book()->id);
  }
  // Comes last, after the selection has been passed on, and also runs when the reader was already
  // in front.
  closePanel();
}

void closeEntry(const WindowOverviewItem& item, const WindowOverviewConfiguration& configuration) {
  if (const auto* tab = item.tab()) {
    configuration.closeTab(tab->id);
  } else {
    configuration.closeReader(item.book()->id);
  }
}

// An area of 1000 × 600 gives 760 × 560; one of 40 or less in a direction gives 0 there.
OverviewPanelSize tabOverviewPanelSize(int areaWidth, int areaHeight) {
  return OverviewPanelSize{std::max(0, std::min(areaWidth - 40, 760)), std::max(0, std::min(areaHeight - 40, 640))};
}

// The left and top edges belong to the panel, the right and bottom ones to the backdrop: in a 1000
// × 600 area x = 120 is on the panel and x = 880 is not. A panel of size 0 leaves the whole area
// as backdrop.
bool isOnOverviewBackdrop(int areaWidth, int areaHeight, double x, double y) {
  const OverviewPanelSize panel = tabOverviewPanelSize(areaWidth, areaHeight);
  const double left = (areaWidth - panel.width) / 2.0;
  const double top = (areaHeight - panel.height) / 2.0;
  return x < left || x >= left + panel.width || y < top || y >= top + panel.height;
}

double overviewBackdropOpacity(bool darkColorScheme) { return darkColorScheme ? 0.62 : 0.42; }
