/*
 * Keeps one table row per toolbar action, indexed by the enum's numeric value, and reads an
 * action's stored name, icon and title key from it. The reverse lookup scans the same table.
 * Stored text is split at commas and reduced to a list the toolbar can show, and encoding passes
 * its list through that same decoder, so both directions follow one set of rules.
 */
#include "chrome/addresstoolbar/TalvoToolbarAction.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using A = TalvoToolbarAction;
using I = TalvoIconAsset;

// The icon is empty for actions without an asset, so callers need a drawing of their own for
// those.
struct Entry {
  A action;
  std::string_view raw;
  std::optional<I> icon;
};

// A row's position must equal its action's enum value, because entry() indexes by that value.
// Raising the size without adding a row leaves a zeroed row whose action reads as address, which
// the check below rejects.
constexpr std::array<Entry, 51> catalogue{{
    {A::address, "address", I::customSearch},
    {A::back, "back", I::back},
    {A::refresh, "refresh", I::refresh},
    {A::downloads, "downloads", I::download},
    {A::home, "home", I::home},
    {A::homeSettings, "homeSettings", I::homeSettings},
    {A::forward, "forward", I::forward},
    {A::siteControls, "siteControls", I::data},
    {A::bookmarks, "bookmarks", I::bookmark},
    {A::saveBookmark, "saveBookmark", I::addBookmark},
    {A::screenshot, "screenshot", I::screenshot},
    {A::savePage, "savePage", I::save},
    {A::newTab, "newTab", I::plus},
    {A::closeTab, "closeTab", I::closeTab},
    {A::tabs, "tabs", std::nullopt},
    {A::scan, "scan", I::scan},
    {A::bookshelf, "bookshelf", I::bookshelf},
    {A::findPage, "findPage", I::findPage},
    {A::fullscreen, "fullscreen", I::fullscreen},
    {A::touch, "touch", I::touchDisabled},
    {A::touchDirectionUpDown, "touchDirectionUpDown", I::touchDirectionDown},
    {A::touchDirectionLeftRight, "touchDirectionLeftRight", I::touchDirectionRight},
    {A::time, "time", std::nullopt},
    {A::spacer1, "spacer1", std::nullopt},
    {A::spacer2, "spacer2", std::nullopt},
    {A::pageUp, "pageUp", I::pageUp},
    {A::pageDown, "pageDown", I::pageDown},
    {A::share, "share", I::share},
    {A::saveEPUB, "saveEPUB", I::article},
    {A::font, "font", I::fontSize},
    {A::verticalLayout, "verticalLayout", I::viewColumn},
    {A::readerMode, "readerMode", I::readerMode},
    {A::increaseFont, "increaseFont", I::textIncrease},
    {A::decreaseFont, "decreaseFont", I::textDecrease},
    {A::rotateScreen, "rotateScreen", I::rotateRight},
    {A::duplicateTab, "duplicateTab", I::folderCopy},
    {A::desktop, "desktop", I::desktopToolbar},
    {A::inputURL, "inputURL", I::modeEdit},
    {A::invertColor, "invertColor", I::invertColors},
    {A::chatWithWeb, "chatWithWeb", I::chat},
    {A::pageAI, "pageAI", I::robot},
    {A::tasks, "tasks", I::robot},
    {A::toolbarSettings, "toolbarSettings", I::straighten},
    {A::boldFont, "boldFont", I::boldFont},
    {A::translation, "translation", I::translate},
    {A::googleInPlace, "googleInPlace", I::gTranslate},
    {A::translateByParagraph, "translateByParagraph", I::segment},
    {A::tts, "tts", I::readAloudAddress},
    {A::audioOnly, "audioOnly", I::audioOnlyOff},
    {A::pageInfo, "pageInfo", I::pageCount},
    {A::more, "more", I::menu},
}};

// With the back and refresh rows swapped, position 1 would hold value 2 and the build would stop
// here.
static_assert(
    [] {
      for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (static_cast<std::size_t>(catalogue[i].action) != i) return false;
      return true;
    }(),
    "the catalogue lists every case in declaration order");

constexpr auto allActions = [] {
  std::array<A, catalogue.size()> all{};
  for (std::size_t i = 0; i < catalogue.size(); ++i) all[i] = catalogue[i].action;
  return all;
}();

// There is no range check, so the value must be a declared case: downloads has value 3 and reads
// row 3.
const Entry& entry(A action) { return catalogue[static_cast<std::size_t>(action)]; }

} // namespace

std::string_view toRaw(TalvoToolbarAction action) { return entry(action).raw; }

std::optional<TalvoToolbarAction> talvoToolbarActionFromRaw(std::string_view raw) {
  for (const auto& candidate : catalogue)
    if (candidate.raw == raw) return candidate.action;
  return std::nullopt;
}

std::span<const TalvoToolbarAction> allTalvoToolbarActions() { return allActions; }

std::string toolbarActionTitleKey(TalvoToolbarAction action) { return "toolbar.action." + std::string(toRaw(action)); }

std::optional<TalvoIconAsset> toolbarActionIcon(TalvoToolbarAction action) { return entry(action).icon; }

bool isToolbarSpacer(TalvoToolbarAction action) { return action == A::spacer1 || action == A::spacer2; }

const TalvoToolbarActionList& defaultToolbarActions() {
  static const TalvoToolbarActionList defaults{A::address, A::downloads, A::tabs, A::more};
  return defaults;
}

// Keeps the first occurrence of each known name, in stored order: "back,,foo,back,tabs" gives back
// and tabs, and then more is added at the end.
TalvoToolbarActionList decodeStoredToolbarActions(std::string_view stored) {
  TalvoToolbarActionList actions;
  std::size_t start = 0;
  while (start <= stored.size()) {
    // Without a comma find() returns npos. Capping it at the text's length ends the last piece
    // there and keeps comma + 1 from wrapping to 0, which would restart the loop.
    const auto comma = std::min(stored.find(',', start), stored.size());
    const auto piece = stored.substr(start, comma - start);
    if (const auto action = talvoToolbarActionFromRaw(piece);
        action && *action != A::savePage && std::ranges::find(actions, *action) == actions.end())
      actions.push_back(*action);
    start = comma + 1;
  }
  // This test comes before more is added, so text with no usable name gives the four defaults
  // rather than a lone more.
  if (actions.empty()) return defaultToolbarActions();
  if (std::ranges::find(actions, A::more) == actions.end()) actions.push_back(A::more);
  return actions;
}

namespace {

// The separator test relies on raw names being non-empty, and decoding relies on their holding no
// comma.
std::string joined(const TalvoToolbarActionList& actions) {
  std::string text;
  for (const auto action : actions) {
    if (!text.empty()) text += ',';
    text += toRaw(action);
  }
  return text;
}

} // namespace

// A list of back twice becomes "back,back", decodes to back and more, and is returned as
// "back,more". An empty list comes out as the defaults.
std::string encodeStoredToolbarActions(const TalvoToolbarActionList& actions) {
  return joined(decodeStoredToolbarActions(joined(actions)));
}
