/*
 * Ties the panel's actions to their raw texts, title keys and widget names, and picks the actions
 * a tile offers. The names and the parser both go through toRaw, so a raw text is changed in one
 * place.
 */
#include "home/ShortcutContextAction.h"

std::string_view toRaw(ShortcutContextAction action) {
  switch (action) {
  case ShortcutContextAction::edit: return "edit";
  case ShortcutContextAction::del: return "delete";
  case ShortcutContextAction::share: return "share";
  }
  return "";
}

std::optional<ShortcutContextAction> shortcutContextActionFromRaw(std::string_view raw) {
  // Compares with toRaw's output, case included: "delete" gives del, while "del" and "Delete" give
  // nullopt. A new action must be added to this list too.
  for (auto action : {ShortcutContextAction::edit, ShortcutContextAction::del, ShortcutContextAction::share})
    if (toRaw(action) == raw) return action;
  return std::nullopt;
}

std::string_view titleKey(ShortcutContextAction action) {
  switch (action) {
  case ShortcutContextAction::edit: return "common.edit";
  case ShortcutContextAction::del: return "common.delete";
  case ShortcutContextAction::share: return "contextMenu.share";
  }
  return "";
}

std::string rowIdentifier(ShortcutContextAction action) {
  return "home.shortcutAction." + std::string(toRaw(action));
}

std::vector<ShortcutContextAction> shortcutContextActions(const HomeShortcutPreviewItem& item) {
  if (item.isSponsored) return {ShortcutContextAction::del, ShortcutContextAction::share};
  return {ShortcutContextAction::edit, ShortcutContextAction::del, ShortcutContextAction::share};
}
