#pragma once
// What a row of the page's context menu card does. The card only reports the
// chosen action; the window carries it out.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nembra/WebPageValues.h"

enum class WebContextMenuAction {
  openInTab,
  copyLinkText,
  copyLink,
  share,
  viewImage,
  saveImage,
  searchImage,
  scanQRCode,
};

std::string_view toRaw(WebContextMenuAction action);
std::optional<WebContextMenuAction> webContextMenuActionFromRaw(std::string_view raw);

// "contextMenu." followed by the raw value.
std::string titleKey(WebContextMenuAction action);

// Every action, in declaration order.
const std::array<WebContextMenuAction, 8>& allWebContextMenuActions();

// Image elements get the image rows; links and linked images the link rows.
// scanQRCode is in neither list.
bool isImageElement(const nembra::WebPageContextElement& element);
std::vector<WebContextMenuAction> webContextMenuRows(const nembra::WebPageContextElement& element);
