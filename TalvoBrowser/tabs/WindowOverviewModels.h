#pragma once
// What the tab and window overview shows and the actions it may take, handed
// over as one value that the window rebuilds whenever its tabs or reader
// windows change. Main thread only: the closures touch the window's state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "browser-model/BrowserTab.h"
#include "foundation/Date.h"
#include "foundation/UUID.h"

// The fields of a reader-library book that the overview reads. The reader
// library fills one per book whose reader window is open.
struct OverviewReaderBook {
  foundation::UUID id;
  std::string title;
  foundation::Date addedAt;
  std::optional<foundation::Date> windowOpenedAt;       // none while the book has no reader window
  std::optional<foundation::Date> windowLastAccessedAt; // when that window last came to the front

  bool operator==(const OverviewReaderBook&) const = default;
};

struct WindowOverviewConfiguration {
  using IDAction = std::function<void(const foundation::UUID&)>;
  using Action = std::function<void()>;

  std::vector<ostrel::BrowserTab> tabs; // session order
  foundation::UUID selectedTabID;
  std::vector<OverviewReaderBook> readerWindows;
  // The book of the reader in front of the window; none in the window's own overview.
  std::optional<foundation::UUID> selectedReaderBookID;
  // Position of a book in the reader library (0 when it is not there).
  std::function<std::int64_t(const foundation::UUID&)> readerCoverIndex = [](const foundation::UUID&) {
    return std::int64_t{0};
  };
  IDAction selectTab = [](const foundation::UUID&) {};
  IDAction closeTab = [](const foundation::UUID&) {};
  IDAction selectReader = [](const foundation::UUID&) {};
  IDAction closeReader = [](const foundation::UUID&) {};
  Action newTab = [] {};
  Action newPrivateTab = [] {};
  Action closeAllWindows = [] {};

  // A copy whose actions that leave a presented reader also run `action`
  // afterwards: selectTab, newTab, newPrivateTab, closeAllWindows, and
  // closeReader of the selected reader book. The receiver is unchanged.
  WindowOverviewConfiguration dismissing(Action action) const;

  // Tabs that show a page plus reader windows; home-page tabs are not counted.
  int windowCount() const;

  // Whether the first tab with selectedTabID is private (false when none has it).
  bool selectedTabIsPrivate() const;
};

// One entry of the overview: a tab or a reader window's book.
class WindowOverviewItem {
public:
  static WindowOverviewItem browser(ostrel::BrowserTab tab) { return WindowOverviewItem(std::move(tab)); }
  static WindowOverviewItem reader(OverviewReaderBook book) { return WindowOverviewItem(std::move(book)); }

  const ostrel::BrowserTab* tab() const { return std::get_if<ostrel::BrowserTab>(&payload); }
  const OverviewReaderBook* book() const { return std::get_if<OverviewReaderBook>(&payload); }

  // "browser-<UUID>" or "reader-<UUID>", upper-case UUID text.
  std::string id() const;
  foundation::Date lastAccessedAt() const;
  foundation::Date openedAt() const;

  bool operator==(const WindowOverviewItem&) const = default;

private:
  explicit WindowOverviewItem(ostrel::BrowserTab tab) : payload(std::move(tab)) {}
  explicit WindowOverviewItem(OverviewReaderBook book) : payload(std::move(book)) {}

  std::variant<ostrel::BrowserTab, OverviewReaderBook> payload;
};
