#pragma once
// The toolbar editor's working list: adding in the middle, removing, moving
// by drag over the preview, and the width of the preview's spacers. The
// editor keeps its own copy; only Done hands it on.
#include <optional>

#include "chrome/addresstoolbar/TalvoToolbarAction.h"

class ToolbarEditorList {
public:
  static constexpr double previewSlotWidth = 46;
  static constexpr double previewTimeWidth = 55;
  static constexpr double minimumFreeSpacerWidth = 5;

  explicit ToolbarEditorList(TalvoToolbarActionList actions) : actions_(std::move(actions)) {}

  const TalvoToolbarActionList& actions() const { return actions_; }
  bool contains(TalvoToolbarAction action) const;
  // The catalogue less savePage and what the toolbar holds, in catalogue order.
  TalvoToolbarActionList availableActions() const;

  // Inserts at half the count, rounded down; false for savePage or one already present.
  bool add(TalvoToolbarAction action);
  // Removes every occurrence; false for more.
  bool remove(TalvoToolbarAction action);
  // A drag over target moves the dragged action into its place.
  bool dragEntered(TalvoToolbarAction dragged, TalvoToolbarAction target);
  // The width of each spacer in a preview bar of the given width.
  double spacerWidth(double barWidth) const;

private:
  TalvoToolbarActionList actions_;
};
