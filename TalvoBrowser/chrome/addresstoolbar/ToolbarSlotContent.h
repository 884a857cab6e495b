#pragma once
// What one configured action's slot shows and does: its kind, icon, enabled
// state, texts and the closures for a tap and a held press. Computed afresh
// from the toolbar's inputs; the slot widgets only draw it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/icons/TalvoIconAsset.h"
#include "chrome/addresstoolbar/AddressToolbarInputs.h"

enum class ToolbarSlotKind {
  dualAction, // tap and held press
  plain,      // tap only
  tabs,       // dual action drawing the tab count
  address,    // the capsule
  pageInfo,   // the page's "page/total", held press only
  clock,
  spacer,
  empty,      // nothing to show (no icon or no handler)
};

struct ToolbarSlotContent {
  ToolbarSlotKind kind = ToolbarSlotKind::empty;
  std::optional<TalvoIconAsset> icon;
  bool enabled = false;
  std::string labelKey;
  std::optional<std::string> hintKey;
  std::optional<std::string> valueKey; // an accessibility value that is a key ("common.on")
  bool showsBadge = false;
  std::function<void()> tap;
  std::function<void()> longPress;
  // The commands its presses run, each named in its group (offered now or not).
  std::vector<ToolbarCommand> namedCommands;
};

// page: the selected page the toolbar shows (may be null); page up and down
// and stopping a load act on it directly.
ToolbarSlotContent toolbarSlotContent(TalvoToolbarAction action, const AddressToolbarValues& values,
                                      const AddressToolbarPageState& pageState, const AddressToolbarHost& actions,
                                      nembra::WebPageModel* page);
