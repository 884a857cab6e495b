/*
 * Keeps the icon set in one constant table and answers lookups from it. A case's numeric value is
 * its row's position, so going from a case to its names is plain indexing, and compile-time checks
 * after the table guard that layout. The reverse lookup, from a name to a case, scans the rows
 * instead. Icons without a theme name get a path to the program's own drawing, put together for
 * the whole table the first time one of them is asked for. The views and the span handed out point
 * into static data, so callers need not copy them.
 */
#include "app/icons/TalvoIconAsset.h"

#include <array>
#include <string>

namespace {

// One icon's entry. Both names are views of string literals, so a row owns no memory and the whole
// table can be built at compile time.
struct Row {
  // Repeats the row's own index; the order check below compares the two, so a row put in the wrong
  // place stops the build.
  TalvoIconAsset asset;
  // Serves both as the key talvoIconAssetFromRaw looks for and as the file name of an own drawing.
  // After a rename, the old name in a stored layout is no longer found.
  std::string_view raw;
  // When set, it wins and no own path is built for the row. Names may repeat: findNext, nextDown
  // and pageDown share "go-down", so an icon cannot be told from its theme name.
  std::string_view theme;
};

// Rows stand in the enum's declaration order because rowFor uses the case's number as the index:
// accelerate is 0, back is 7, viewColumn is 122. A new case needs its row at the same position and
// the count raised here and in the check below. With fewer rows than the count, the remaining
// places would be filled with case 0 and fail the order check.
constexpr std::array<Row, 123> rows{{
    {TalvoIconAsset::accelerate, "tq_ic_accelerate", "power-profile-performance"},
    {TalvoIconAsset::addBookmark, "tq_ic_add_bookmark", "bookmark-new"},
    {TalvoIconAsset::addDesktop, "tq_ic_add_desktop", ""},
    {TalvoIconAsset::adBlock, "tq_ic_ad_block", ""},
    {TalvoIconAsset::article, "material_ic_article", "x-office-document"},
    {TalvoIconAsset::audioOnlyOff, "ic_audio_only_off", "audio-volume-muted"},
    {TalvoIconAsset::audioOnlyOn, "ic_audio_only_on", "audio-headphones"},
    {TalvoIconAsset::back, "tq_ic_back", "go-previous"},
    {TalvoIconAsset::bookmark, "tq_ic_bookmark", "user-bookmarks"},
    {TalvoIconAsset::bookshelf, "tq_ic_bookshelf", ""},
    {TalvoIconAsset::book, "ic_book", ""},
    {TalvoIconAsset::boldFont, "ic_bold_font", "format-text-bold"},
    {TalvoIconAsset::boldFontActive, "ic_bold_font_active", ""},
    {TalvoIconAsset::chat, "material_ic_chat", ""},
    {TalvoIconAsset::clearData, "tq_ic_clear_data", "edit-clear-all"},
    {TalvoIconAsset::circleMenu, "tq_ic_circle_menu", ""},
    {TalvoIconAsset::close, "tq_ic_close", "window-close"},
    {TalvoIconAsset::closeTab, "material_ic_cancel_presentation", ""},
    {TalvoIconAsset::copy, "ic_copy", "edit-copy"},
    {TalvoIconAsset::customAgent, "tq_ic_custom_agent", ""},
    {TalvoIconAsset::customMenu, "tq_ic_custom_menu", "open-menu"},
    {TalvoIconAsset::customSearch, "tq_ic_custom_search", "system-search"},
    {TalvoIconAsset::data, "tq_ic_data", "drive-harddisk"},
    {TalvoIconAsset::delete_, "tq_ic_delete", "user-trash"},
    {TalvoIconAsset::download, "tq_ic_download", "folder-download"},
    {TalvoIconAsset::done, "tq_ic_done", "object-select"},
    {TalvoIconAsset::desktopMode, "tq_ic_desktop_mode", "video-display"},
    {TalvoIconAsset::desktopToolbar, "icon_desktop", ""},
    {TalvoIconAsset::desktopToolbarActive, "icon_desktop_activate", ""},
    {TalvoIconAsset::earth, "icon_earth", "web-browser"},
    {TalvoIconAsset::email, "tq_ic_email", "mail-unread"},
    {TalvoIconAsset::exitFullscreen, "tq_ic_exit_fullscreen", "view-restore"},
    {TalvoIconAsset::findNext, "tq_ic_find_next", "go-down"},
    {TalvoIconAsset::forward, "tq_ic_forward", "go-next"},
    {TalvoIconAsset::fontSize, "tq_ic_font_size", "preferences-desktop-font"},
    {TalvoIconAsset::folderCopy, "material_ic_folder_copy", ""},
    {TalvoIconAsset::gTranslate, "material_ic_g_translate", "preferences-desktop-locale"},
    {TalvoIconAsset::findPage, "tq_ic_find_page", "edit-find"},
    {TalvoIconAsset::findPrevious, "tq_ic_find_previous", "go-up"},
    {TalvoIconAsset::flashlight, "tq_ic_flashlight", ""},
    {TalvoIconAsset::fullscreen, "tq_ic_fullscreen", "view-fullscreen"},
    {TalvoIconAsset::gallery, "tq_ic_gallery", "image-x-generic"},
    {TalvoIconAsset::gestureTap, "gesture_tap", ""},
    {TalvoIconAsset::httpsPage, "tq_ic_https_page", "channel-secure"},
    {TalvoIconAsset::hide, "tq_ic_hide", "view-conceal"},
    {TalvoIconAsset::history, "tq_ic_history", "document-open-recent"},
    {TalvoIconAsset::home, "tq_ic_home", "go-home"},
    {TalvoIconAsset::homeSettings, "tq_ic_home_settings", ""},
    {TalvoIconAsset::touchDisabled, "ic_touch_disabled", "touch-disabled"},
    {TalvoIconAsset::touchDirectionDown, "ic_touch_direction_down", "pan-down"},
    {TalvoIconAsset::touchDirectionLeft, "ic_touch_direction_left", "pan-start"},
    {TalvoIconAsset::touchDirectionRight, "ic_touch_direction_right", "pan-end"},
    {TalvoIconAsset::touchDirectionUp, "ic_touch_direction_up", "pan-up"},
    {TalvoIconAsset::touchEbook, "ic_touch_ebook", ""},
    {TalvoIconAsset::touchEnabled, "ic_touch_enabled", "input-touchpad"},
    {TalvoIconAsset::touchLeft, "ic_touch_left", ""},
    {TalvoIconAsset::touchLeftRight, "ic_touch_left_right", ""},
    {TalvoIconAsset::touchLong, "ic_touch_long", ""},
    {TalvoIconAsset::touchMiddleLeftRight, "ic_touch_middle_left_right", ""},
    {TalvoIconAsset::touchRight, "ic_touch_right", ""},
    {TalvoIconAsset::invertColors, "material_ic_invert_colors", ""},
    {TalvoIconAsset::robot, "ic_robot", ""},
    {TalvoIconAsset::language, "tq_ic_language", "preferences-desktop-locale"},
    {TalvoIconAsset::materialDelete, "icon_delete", "edit-delete"},
    {TalvoIconAsset::menu, "tq_ic_menu", "open-menu"},
    {TalvoIconAsset::modeEdit, "material_ic_mode_edit", "document-edit"},
    {TalvoIconAsset::nextDown, "tq_ic_next_down", "go-down"},
    {TalvoIconAsset::nightMode, "tq_ic_night_mode", "weather-clear-night"},
    {TalvoIconAsset::orientation, "tq_ic_orientation", "orientation-portrait-left"},
    {TalvoIconAsset::orientationAuto, "tq_ic_orientation_auto", "rotation-allowed"},
    {TalvoIconAsset::orientationLandscape, "tq_ic_orientation_landscape", "orientation-landscape"},
    {TalvoIconAsset::orientationPortrait, "tq_ic_orientation_portrait", "orientation-portrait-right"},
    {TalvoIconAsset::pageCount, "ic_page_count", "view-paged"},
    {TalvoIconAsset::pageDown, "tq_ic_page_down", "go-down"},
    {TalvoIconAsset::pageUp, "tq_ic_page_up", "go-up"},
    {TalvoIconAsset::pause, "tq_ic_pause", "media-playback-pause"},
    {TalvoIconAsset::play, "tq_ic_play", "media-playback-start"},
    {TalvoIconAsset::phone, "tq_ic_phone", "phone"},
    {TalvoIconAsset::plus, "tq_ic_plus", "list-add"},
    {TalvoIconAsset::scan, "tq_ic_scan", ""},
    {TalvoIconAsset::segment, "material_ic_segment", "view-dual"},
    {TalvoIconAsset::schemeURL, "tq_ic_scheme_url", "insert-link"},
    {TalvoIconAsset::share, "tq_ic_share", "emblem-shared"},
    {TalvoIconAsset::readAloudAddress, "tq_ic_read_aloud_address", ""},
    {TalvoIconAsset::readAloud, "tq_ic_read_aloud", "audio-speakers"},
    {TalvoIconAsset::readerPageCover, "tq_ic_reader_page_cover", ""},
    {TalvoIconAsset::readerPageCurl, "tq_ic_reader_page_curl", ""},
    {TalvoIconAsset::readerPageMarginLarge, "tq_ic_reader_page_margin_large", ""},
    {TalvoIconAsset::readerPageMarginSmall, "tq_ic_reader_page_margin_small", ""},
    {TalvoIconAsset::readerPagePan, "tq_ic_reader_page_pan", ""},
    {TalvoIconAsset::readerPageVertical, "tq_ic_reader_page_vertical", ""},
    {TalvoIconAsset::readerListenHeadphones, "tq_ic_reader_listen_headphones", "audio-headphones"},
    {TalvoIconAsset::readerLocalImport, "tq_ic_reader_local_import", "document-open"},
    {TalvoIconAsset::readerMode, "ic_reader", "format-justify-left"},
    {TalvoIconAsset::readerSunHigh, "tq_ic_reader_sun_high", "display-brightness"},
    {TalvoIconAsset::readerSunLow, "tq_ic_reader_sun_low", ""},
    {TalvoIconAsset::readerWifiTransfer, "tq_ic_reader_wifi_transfer", "network-wireless"},
    {TalvoIconAsset::refresh, "tq_ic_refresh", "view-refresh"},
    {TalvoIconAsset::rotateRight, "material_ic_rotate_right", "object-rotate-right"},
    {TalvoIconAsset::settings, "tq_ic_settings", "emblem-system"},
    {TalvoIconAsset::screenshot, "tq_ic_screenshot", "applets-screenshooter"},
    {TalvoIconAsset::save, "tq_ic_save", "document-save"},
    {TalvoIconAsset::scripts, "tq_ic_scripts", ""},
    {TalvoIconAsset::splitScreen, "tq_ic_split_screen", ""},
    {TalvoIconAsset::splitScreenVertical, "tq_ic_split_screen_vertical", ""},
    {TalvoIconAsset::straighten, "material_ic_straighten", ""},
    {TalvoIconAsset::stop, "material_ic_stop", "process-stop"},
    {TalvoIconAsset::statusBarHide, "tq_ic_status_bar_hide", ""},
    {TalvoIconAsset::statusBarShow, "tq_ic_status_bar_show", ""},
    {TalvoIconAsset::textDecrease, "material_ic_text_decrease", "zoom-out"},
    {TalvoIconAsset::textIncrease, "material_ic_text_increase", "zoom-in"},
    {TalvoIconAsset::translate, "tq_ic_translate", ""},
    {TalvoIconAsset::ttsActive, "ic_tts", "audio-volume-high"},
    {TalvoIconAsset::ttsInactive, "ic_voice_off", "audio-volume-muted"},
    {TalvoIconAsset::ttsNext, "tq_ic_tts_next", "media-skip-forward"},
    {TalvoIconAsset::ttsPrevious, "tq_ic_tts_previous", "media-skip-backward"},
    {TalvoIconAsset::ttsSpeedUp, "tq_ic_tts_speed_up", "media-seek-forward"},
    {TalvoIconAsset::skipBack15, "tq_ic_skip_back_15", ""},
    {TalvoIconAsset::skipForward15, "tq_ic_skip_forward_15", ""},
    {TalvoIconAsset::userAgent, "tq_ic_user_agent", "avatar-default"},
    {TalvoIconAsset::vConsole, "tq_ic_vconsole", "utilities-terminal"},
    {TalvoIconAsset::virtualController, "tq_ic_virtual_controller", ""},
    {TalvoIconAsset::viewColumn, "material_ic_view_column", ""},
}};

// Copies the cases into an array of their own, since a span needs them side by side and the rows
// keep names in between. It has static storage, so the span stays valid after the call that
// returns it.
constexpr auto assets = [] {
  std::array<TalvoIconAsset, rows.size()> list{};
  for (size_t i = 0; i < rows.size(); ++i) list[i] = rows[i].asset;
  return list;
}();

// Does no range check, so the value must be a declared case. For close, number 16, this gives
// rows[16].
const Row& rowFor(TalvoIconAsset asset) { return rows[static_cast<size_t>(asset)]; }

// Own drawings live under a fixed folder; the paths are built once.
const std::array<std::string, rows.size()>& ownPaths() {
  // The first call runs the lambda, once even when several threads arrive together. iconSource
  // hands out views into these strings, so they must not change afterwards.
  static const auto paths = [] {
    std::array<std::string, rows.size()> list;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Themed rows keep an empty string, which lets the list be indexed by the same case number
      // as the rows.
      if (rows[i].theme.empty()) list[i] = "icons/talvo/" + std::string(rows[i].raw) + ".svg";
    }
    return list;
  }();
  return paths;
}

} // namespace

// The array's type already fixes the size; this makes a change of the count in one place alone
// stop the build.
static_assert(rows.size() == 123);
// Compares each row's case with its index at compile time. Swapping back and bookmark, for
// example, would put number 8 at index 7 and stop the build; without the check, rowFor would
// return another icon's names with no error.
static_assert([] {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<size_t>(rows[i].asset) != i) return false;
  }
  return true;
}(), "rows must follow the declaration order of TalvoIconAsset");

std::string_view toRaw(TalvoIconAsset asset) { return rowFor(asset).raw; }

// Compares whole names, upper and lower case included, and returns the first match: "tq_ic_close"
// gives close, while "close" gives nullopt. Empty text matches no row.
std::optional<TalvoIconAsset> talvoIconAssetFromRaw(std::string_view raw) {
  for (const auto& row : rows) {
    if (row.raw == raw) return row.asset;
  }
  return std::nullopt;
}

std::span<const TalvoIconAsset> allTalvoIconAssets() { return assets; }

// Fills one of the two fields and leaves the other empty: back gives the theme name "go-previous"
// and no drawing path.
TalvoIconSource iconSource(TalvoIconAsset asset) {
  const Row& row = rowFor(asset);
  if (!row.theme.empty()) return TalvoIconSource{row.theme, {}};
  // The view refers to the string kept by ownPaths; a path built locally here would be gone once
  // the function returned.
  return TalvoIconSource{{}, ownPaths()[static_cast<size_t>(asset)]};
}

// Other cases that have a direction, such as ttsNext or touchDirectionLeft, answer false.
bool pointsAlongWritingDirection(TalvoIconAsset asset) {
  return asset == TalvoIconAsset::back || asset == TalvoIconAsset::forward;
}
