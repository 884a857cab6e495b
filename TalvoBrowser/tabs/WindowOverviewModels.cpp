/*
 * Wraps a configuration's actions so that a follow-up runs after them, and derives counts, ids and
 * dates from tabs and books. An item holds either a tab or a book, so where tab() is null, book()
 * is not.
 */
#include "tabs/WindowOverviewModels.h"

WindowOverviewConfiguration WindowOverviewConfiguration::dismissing(Action action) const {
  WindowOverviewConfiguration copy = *this;
  // The closures hold this copy by value, so they keep working after the original configuration is
  // gone.
  const WindowOverviewConfiguration receiver = *this;
  copy.selectTab = [receiver, action](const foundation::UUID& id) {
    receiver.selectTab(id);
    action();
  };
  copy.closeReader = [receiver, action](const foundation::UUID& id) {
    receiver.closeReader(id);
    // Closing some other reader leaves the presented one in place, so the follow-up is skipped.
    if (receiver.selectedReaderBookID && *receiver.selectedReaderBookID == id) action();
  };
  copy.newTab = [receiver, action] {
    receiver.newTab();
    action();
  };
  copy.newPrivateTab = [receiver, action] {
    receiver.newPrivateTab();
    action();
  };
  copy.closeAllWindows = [receiver, action] {
    receiver.closeAllWindows();
    action();
  };
  return copy;
}

int WindowOverviewConfiguration::windowCount() const {
  int count = 0;
  for (const auto& tab : tabs) {
    if (tab.url) ++count;
  }
  return count + static_cast<int>(readerWindows.size());
}

bool WindowOverviewConfiguration::selectedTabIsPrivate() const {
  for (const auto& tab : tabs) {
    if (tab.id == selectedTabID) return tab.isPrivate();
  }
  return false;
}

std::string WindowOverviewItem::id() const {
  if (const auto* t = tab()) return "browser-" + t->id.uuidString();
  return "reader-" + book()->id.uuidString();
}

foundation::Date WindowOverviewItem::lastAccessedAt() const {
  if (const auto* t = tab()) return t->lastAccessedAt;
  const auto* b = book();
  // Falls back step by step: a book opened at 10:00 and never brought to the front gives 10:00,
  // one without either date gives addedAt.
  return b->windowLastAccessedAt.value_or(b->windowOpenedAt.value_or(b->addedAt));
}

foundation::Date WindowOverviewItem::openedAt() const {
  if (const auto* t = tab()) return t->createdAt;
  const auto* b = book();
  return b->windowOpenedAt.value_or(b->addedAt);
}
