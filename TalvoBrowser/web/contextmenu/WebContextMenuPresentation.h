#pragma once
// What the window hands the context menu card, and what it hands the share
// sheet. Plain values: the window state keeps them.
#include <optional>
#include <string>

#include "foundation/UUID.h"
#include "nembra/WebPageValues.h"

struct WebContextMenuPresentation {
  // One opening of the menu: a later copy with the same id is the same menu
  // with the image data filled in.
  foundation::UUID id;
  nembra::WebPageContextElement element;
  std::optional<std::string> imageData; // bytes of the image, loaded after the menu opened
  std::optional<std::string> qrText;    // a QR code found in those bytes

  bool operator==(const WebContextMenuPresentation&) const = default;
};

struct WebContextSharePayload {
  foundation::UUID id;
  std::string text;

  bool operator==(const WebContextSharePayload&) const = default;
};

// The text shared for an element: its text, a line feed and its address, or
// the address alone when the element has no text.
std::string contextShareText(const nembra::WebPageContextElement& element);
