#pragma once
// The program's icon set: one name per icon, mapped to its asset name.
// "delete" is a C++ keyword, so that case is spelled delete_.
#include <optional>
#include <span>
#include <string_view>

enum class TalvoIconAsset {
  accelerate,
  addBookmark,
  addDesktop,
  adBlock,
  article,
  audioOnlyOff,
  audioOnlyOn,
  back,
  bookmark,
  bookshelf,
  book,
  boldFont,
  boldFontActive,
  chat,
  clearData,
  circleMenu,
  close,
  closeTab,
  copy,
  customAgent,
  customMenu,
  customSearch,
  data,
  delete_,
  download,
  done,
  desktopMode,
  desktopToolbar,
  desktopToolbarActive,
  earth,
  email,
  exitFullscreen,
  findNext,
  forward,
  fontSize,
  folderCopy,
  gTranslate,
  findPage,
  findPrevious,
  flashlight,
  fullscreen,
  gallery,
  gestureTap,
  httpsPage,
  hide,
  history,
  home,
  homeSettings,
  touchDisabled,
  touchDirectionDown,
  touchDirectionLeft,
  touchDirectionRight,
  touchDirectionUp,
  touchEbook,
  touchEnabled,
  touchLeft,
  touchLeftRight,
  touchLong,
  touchMiddleLeftRight,
  touchRight,
  invertColors,
  robot,
  language,
  materialDelete,
  menu,
  modeEdit,
  nextDown,
  nightMode,
  orientation,
  orientationAuto,
  orientationLandscape,
  orientationPortrait,
  pageCount,
  pageDown,
  pageUp,
  pause,
  play,
  phone,
  plus,
  scan,
  segment,
  schemeURL,
  share,
  readAloudAddress,
  readAloud,
  readerPageCover,
  readerPageCurl,
  readerPageMarginLarge,
  readerPageMarginSmall,
  readerPagePan,
  readerPageVertical,
  readerListenHeadphones,
  readerLocalImport,
  readerMode,
  readerSunHigh,
  readerSunLow,
  readerWifiTransfer,
  refresh,
  rotateRight,
  settings,
  screenshot,
  save,
  scripts,
  splitScreen,
  splitScreenVertical,
  straighten,
  stop,
  statusBarHide,
  statusBarShow,
  textDecrease,
  textIncrease,
  translate,
  ttsActive,
  ttsInactive,
  ttsNext,
  ttsPrevious,
  ttsSpeedUp,
  skipBack15,
  skipForward15,
  userAgent,
  vConsole,
  virtualController,
  viewColumn
};

// The asset name ("tq_ic_close"); also what stored toolbar layouts keep.
std::string_view toRaw(TalvoIconAsset asset);
// The case whose asset name is exactly the text, or nullopt.
std::optional<TalvoIconAsset> talvoIconAssetFromRaw(std::string_view raw);
// Every case, in declaration order.
std::span<const TalvoIconAsset> allTalvoIconAssets();

// Where the drawing of an icon comes from: a symbolic icon of the desktop's
// icon theme when one fits, otherwise the program's own drawing
// (resources/icons/talvo/<raw>.svg).
struct TalvoIconSource {
  std::string_view themeIconName; // without "-symbolic"; empty when the icon is ours
  std::string_view ownDrawing;    // "icons/talvo/<raw>.svg" when ours; empty otherwise

  bool operator==(const TalvoIconSource&) const = default;
};
TalvoIconSource iconSource(TalvoIconAsset asset);

// Back and forward point along the writing: right to left, they are drawn mirrored.
bool pointsAlongWritingDirection(TalvoIconAsset asset);
