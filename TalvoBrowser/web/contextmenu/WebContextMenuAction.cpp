/*
 * Maps menu actions to their stable names and title keys, and decides which rows an element gets.
 * The names sit in a table indexed by the enum's numeric value, which both directions of the
 * conversion rely on. The rows depend on the element's kind and on whether contextImageURL finds
 * an image address.
 */
#include "web/contextmenu/WebContextMenuAction.h"

namespace {

// The order must match the enum's values: a name in another place would give actions the wrong
// name and title.
constexpr std::array<std::string_view, 8> rawValues{"openInTab", "copyLinkText", "copyLink",    "share",
                                                    "viewImage", "saveImage",    "searchImage", "scanQRCode"};

} // namespace

std::string_view toRaw(WebContextMenuAction action) { return rawValues[static_cast<std::size_t>(action)]; }

// The match is exact, including case; "viewImage" is found at index 4 and cast back to the action
// with that value.
std::optional<WebContextMenuAction> webContextMenuActionFromRaw(std::string_view raw) {
  for (std::size_t index = 0; index < rawValues.size(); ++index) {
    if (rawValues[index] == raw) return static_cast<WebContextMenuAction>(index);
  }
  return std::nullopt;
}

// openInTab gives "contextMenu.openInTab", so changing a raw name also changes the localisation
// key looked up.
std::string titleKey(WebContextMenuAction action) { return "contextMenu." + std::string(toRaw(action)); }

const std::array<WebContextMenuAction, 8>& allWebContextMenuActions() {
  static const std::array<WebContextMenuAction, 8> all{
      WebContextMenuAction::openInTab, WebContextMenuAction::copyLinkText, WebContextMenuAction::copyLink,
      WebContextMenuAction::share,     WebContextMenuAction::viewImage,    WebContextMenuAction::saveImage,
      WebContextMenuAction::searchImage, WebContextMenuAction::scanQRCode};
  return all;
}

bool isImageElement(const nembra::WebPageContextElement& element) {
  return element.kind == nembra::WebPageContextElement::Kind::image;
}

std::optional<foundation::URL> contextImageURL(const nembra::WebPageContextElement& element) {
  using Kind = nembra::WebPageContextElement::Kind;
  // A plain image falls back to the element's own address when it has no separate image address.
  if (element.kind == Kind::image) return element.imageURL ? element.imageURL : element.url;
  // No fallback here: without an image address a linked image counts as having none, and its menu
  // leaves out the image rows.
  if (element.kind == Kind::linkedImage) return element.imageURL;
  return std::nullopt;
}

std::vector<WebContextMenuAction> webContextMenuRows(const nembra::WebPageContextElement& element) {
  const std::vector<WebContextMenuAction> imageRows{WebContextMenuAction::viewImage, WebContextMenuAction::saveImage,
                                                    WebContextMenuAction::searchImage};
  if (isImageElement(element)) return imageRows;
  std::vector<WebContextMenuAction> rows{WebContextMenuAction::openInTab, WebContextMenuAction::copyLinkText,
                                         WebContextMenuAction::copyLink, WebContextMenuAction::share};
  // A linked image with an address gets seven rows, the four link rows first and then the three
  // for the image.
  if (contextImageURL(element)) rows.insert(rows.end(), imageRows.begin(), imageRows.end());
  return rows;
}
