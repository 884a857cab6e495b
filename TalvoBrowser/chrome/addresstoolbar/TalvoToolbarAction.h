#pragma once
// The catalogue of toolbar actions and the text form in which the chosen
// toolbar is stored: one definition for the touch toolbar, the desktop
// toolbar's extra buttons and the toolbar editor.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/icons/TalvoIconAsset.h"

enum class TalvoToolbarAction {
  address,
  back,
  refresh,
  downloads,
  home,
  homeSettings,
  forward,
  siteControls,
  bookmarks,
  saveBookmark,
  screenshot,
  savePage,
  newTab,
  closeTab,
  tabs,
  scan,
  bookshelf,
  findPage,
  fullscreen,
  touch,
  touchDirectionUpDown,
  touchDirectionLeftRight,
  time,
  spacer1,
  spacer2,
  pageUp,
  pageDown,
  share,
  saveEPUB,
  font,
  verticalLayout,
  readerMode,
  increaseFont,
  decreaseFont,
  rotateScreen,
  duplicateTab,
  desktop,
  inputURL,
  invertColor,
  chatWithWeb,
  pageAI,
  tasks,
  toolbarSettings,
  boldFont,
  translation,
  googleInPlace,
  translateByParagraph,
  tts,
  audioOnly,
  pageInfo,
  more,
};

using TalvoToolbarActionList = std::vector<TalvoToolbarAction>;

// The stored toolbar: a text setting of the user defaults.
struct TalvoToolbarSetting {
  static constexpr const char* defaultsKey = "talvo.toolbar.actions.v1";
};

// The case name, which is also what a stored list keeps.
std::string_view toRaw(TalvoToolbarAction action);
// The case whose raw value is exactly the text (case-sensitive, untrimmed).
std::optional<TalvoToolbarAction> talvoToolbarActionFromRaw(std::string_view raw);
// Every case in catalogue order: the order the editor offers them in.
std::span<const TalvoToolbarAction> allTalvoToolbarActions();

// "toolbar.action." followed by the raw value.
std::string toolbarActionTitleKey(TalvoToolbarAction action);
// None for the actions drawn by views of their own (tabs, time, spacers).
std::optional<TalvoIconAsset> toolbarActionIcon(TalvoToolbarAction action);
bool isToolbarSpacer(TalvoToolbarAction action);

// address, downloads, tabs, more.
const TalvoToolbarActionList& defaultToolbarActions();

// Any stored text to a usable list: never empty, without savePage or
// repeats, always holding more.
TalvoToolbarActionList decodeStoredToolbarActions(std::string_view stored);
// The stored text of the list's normalised form.
std::string encodeStoredToolbarActions(const TalvoToolbarActionList& actions);
