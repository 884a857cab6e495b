/*
 * Joins an element's text and address for sharing, a missing address counting as empty.
 */
#include "web/contextmenu/WebContextMenuPresentation.h"

std::string contextShareText(const nembra::WebPageContextElement& element) {
  const std::string address = element.url ? element.url->string() : std::string();
  if (element.text.empty()) return address;
  return element.text + "\n" + address;
}
