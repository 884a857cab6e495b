/*
 * Holds one context per window address and emits changed only when the key window's entry is
 * stored or removed, or when the key window itself changes. keyContext points into that map, so
 * publishing again overwrites what its caller sees.
 */
#include "chrome/menu/DesktopCommandFocus.h"

DesktopCommandFocus& DesktopCommandFocus::shared() {
  static DesktopCommandFocus instance;
  return instance;
}

void DesktopCommandFocus::publish(const void* window, DesktopBrowserCommandContext context) {
  contexts.insert_or_assign(window, std::move(context));
  if (window == keyWindow) changed.emit();
}

void DesktopCommandFocus::withdraw(const void* window) {
  if (contexts.erase(window) > 0 && window == keyWindow) changed.emit();
}

void DesktopCommandFocus::setKeyWindow(const void* window) {
  if (window == keyWindow) return;
  keyWindow = window;
  changed.emit();
}

const DesktopBrowserCommandContext* DesktopCommandFocus::keyContext() const {
  if (!keyWindow) return nullptr;
  auto found = contexts.find(keyWindow);
  return found == contexts.end() ? nullptr : &found->second;
}
