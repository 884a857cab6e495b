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

// Image elements get the image rows, links the link rows, and a picture inside
// a link both (so it can be saved). scanQRCode is in none of the lists.
bool isImageElement(const nembra::WebPageContextElement& element);
// The picture's own address: the image of an image or of a linked image; none for a link.
std::optional<foundation::URL> contextImageURL(const nembra::WebPageContextElement& element);
std::vector<WebContextMenuAction> webContextMenuRows(const nembra::WebPageContextElement& element);
