#pragma once
// The actions of a home tile's panel and the request that opens the panel.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/UUID.h"
#include "home/HomeLayout.h"
#include "home/HomeShortcutPreviewItem.h"

enum class ShortcutContextAction { edit, del, share };

std::string_view toRaw(ShortcutContextAction action);
// Exactly "edit", "delete" or "share".
std::optional<ShortcutContextAction> shortcutContextActionFromRaw(std::string_view raw);
std::string_view titleKey(ShortcutContextAction action);
// "home.shortcutAction." and the raw value.
std::string rowIdentifier(ShortcutContextAction action);
// Sponsored entries cannot be edited.
std::vector<ShortcutContextAction> shortcutContextActions(const HomeShortcutPreviewItem& item);

struct ShortcutContextPresentation {
  foundation::UUID id;
  HomeShortcutPreviewItem item;
  // The tile's frame in the home view's coordinates.
  HomeRect anchorFrame;
};
