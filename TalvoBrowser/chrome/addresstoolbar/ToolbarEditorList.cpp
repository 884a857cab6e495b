/*
 * Edits an ordered list of toolbar actions and works out how wide spacers are in its preview. Each
 * editing method reports whether it acted, and a refused call leaves the list untouched.
 */
#include "chrome/addresstoolbar/ToolbarEditorList.h"

#include <algorithm>
#include <cmath>

using A = TalvoToolbarAction;

bool ToolbarEditorList::contains(TalvoToolbarAction action) const {
  return std::ranges::find(actions_, action) != actions_.end();
}

TalvoToolbarActionList ToolbarEditorList::availableActions() const {
  TalvoToolbarActionList available;
  for (const auto action : allTalvoToolbarActions())
    if (action != A::savePage && !contains(action)) available.push_back(action);
  return available;
}

// With five actions the new one goes in at index 2, with an empty list at index 0.
bool ToolbarEditorList::add(TalvoToolbarAction action) {
  if (action == A::savePage || contains(action)) return false;
  actions_.insert(actions_.begin() + static_cast<std::ptrdiff_t>(actions_.size() / 2), action);
  return true;
}

bool ToolbarEditorList::remove(TalvoToolbarAction action) {
  if (action == A::more || !contains(action)) return false;
  std::erase(actions_, action);
  return true;
}

bool ToolbarEditorList::dragEntered(TalvoToolbarAction dragged, TalvoToolbarAction target) {
  if (dragged == target) return false;
  const auto from = std::ranges::find(actions_, dragged);
  const auto to = std::ranges::find(actions_, target);
  if (from == actions_.end() || to == actions_.end()) return false;
  // The index is taken before the erase, which invalidates both iterators. In a, b, c, d, dragging
  // a onto c gives b, c, a, d, and dragging d onto b gives a, d, b, c.
  const auto toIndex = to - actions_.begin();
  actions_.erase(from);
  // Moving right lands after the target, moving left before it: either way in its place.
  actions_.insert(actions_.begin() + toIndex, dragged);
  return true;
}

double ToolbarEditorList::spacerWidth(double barWidth) const {
  // With the address present, spacers count as ordinary slots.
  if (contains(A::address)) return previewSlotWidth;
  const auto spacers = std::ranges::count_if(actions_, isToolbarSpacer);
  if (spacers == 0) return 0;
  double used = 0;
  for (const auto action : actions_)
    if (!isToolbarSpacer(action)) used += action == A::time ? previewTimeWidth : previewSlotWidth;
  // A bar of 360 with four slots, the clock and two spacers leaves 360 - 239 = 121, so 60.5 for
  // each spacer.
  double free = barWidth - used;
  // NaN fails every comparison and needs its own test.
  if (std::isnan(free) || free < minimumFreeSpacerWidth) free = minimumFreeSpacerWidth;
  return free / static_cast<double>(spacers);
}
