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
  // Back leaves the bookshelf or the open book.
  bool canLeaveWithBack = false;
  TalvoToolbarActionList actions;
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

// What the capsule's tab swipe and the downloads button report to the window as they go.
class AddressToolbarOwner {
public:
  virtual ~AddressToolbarOwner() = default;
  // Where the downloads button stands across the window.
  virtual void downloadAnchorChanged(double x) = 0;
  // False refuses the direction.
  virtual bool beginAddressSwipe(bool towardsNext) = 0;
  virtual void updateAddressSwipe(double offset) = 0;
  virtual void endAddressSwipe(bool committed) = 0;
  // A committed swipe: the neighbouring tab comes in.
  virtual void finishAddressSwipe(bool towardsNext) = 0;
};

// The window's side of the toolbar: the command groups the buttons run, and
// whom the capsule's tab swipe reports to (none: the capsule does not swipe).
struct AddressToolbarHost {
  WindowCommandGroups<AddressToolbarCommand> commands;
  AddressToolbarOwner* owner = nullptr;

  // Runs a command when the window offers it now.
  bool run(ToolbarCommand command) const { return commands.run(command); }
  bool offers(ToolbarCommand command) const { return commands.offers(command); }
};

// What the slots read of the selected page.
struct AddressToolbarPageState {
  bool isLoading = false;
  double loadingProgress = 0;
  bool canGoBack = false;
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
