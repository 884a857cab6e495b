#pragma once
// What the window hands the touch address toolbar (and the desktop
// toolbar's configured buttons): values, the selected page and the window's
// toolbar actions. A disabled or missing action stands for a screen the
// window cannot show yet: its button shows disabled.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "chrome/addresstoolbar/AddressToolbarCommand.h"
#include "chrome/addresstoolbar/TalvoToolbarAction.h"
#include "runtime/GLibOwnership.h"

namespace nembra {
class WebPageModel;
}

// The card of a neighbouring tab beside the capsule during a swipe.
struct AddressToolbarTabPreview {
  std::string addressText;
  bool isPrivate = false;
  bool showsDataButton = false;
  bool operator==(const AddressToolbarTabPreview&) const = default;
};

struct AddressToolbarValues {
  std::string addressText;
  bool isAddressFocused = false;
  bool isInternalHomePage = false;
  TalvoToolbarActions actions;
  std::int64_t tabCount = 0;
  bool isPrivate = false;
  bool isDarkScheme = false;
  bool hasDownloadChanges = false;
  bool canSwipeTabs = false;
  std::optional<AddressToolbarTabPreview> previousTabPreview;
  std::optional<AddressToolbarTabPreview> nextTabPreview;
  bool isSavingPage = false;
  bool isTouchPagingEnabled = false;
  bool isTouchPagingDirectionSwitched = false;
  std::int64_t webFontScale = 100;
  bool isReadAloudActive = false;
  bool operator==(const AddressToolbarValues&) const = default;
};

// The window's side of the toolbar: the command groups the buttons run, and
// what the capsule's tab swipe reports as it goes.
struct AddressToolbarActions {
  WindowCommandGroups<AddressToolbarCommand> commands;
  std::function<void(double)> downloadAnchorChanged;
  std::function<bool(bool towardsNext)> beginAddressSwipe;
  std::function<void(double)> updateAddressSwipe;
  std::function<void(bool committed)> endAddressSwipe;
  std::function<void()> showPreviousTab;
  std::function<void()> showNextTab;

  // Runs a command when the window offers it now.
  bool run(ToolbarCommand command) const { return commands.run(command); }
  bool offers(ToolbarCommand command) const { return commands.offers(command); }
};

// What the slots read of the selected page.
struct AddressToolbarPageState {
  bool isLoading = false;
  double loadingProgress = 0;
  bool canGoForward = false;
  bool hasURL = false;
  bool isReaderModeTransitioning = false;
  bool isReaderModeEnabled = false;
  bool isVerticalReaderModeEnabled = false;
  bool isAudioOnlyModeEnabled = false;
  std::string pageInfo;
  bool operator==(const AddressToolbarPageState&) const = default;
};
AddressToolbarPageState addressToolbarPageState(const nembra::WebPageModel* page);
