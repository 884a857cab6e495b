#pragma once
// The command contexts that browser windows publish, and which window is key.
// The menu bar acts on the key window's context only. Main thread only.
#include <map>

#include <sigc++/signal.h>

#include "chrome/commands/DesktopBrowserCommandContext.h"

class DesktopCommandFocus {
public:
  static DesktopCommandFocus& shared();

  // A window replaces its context whenever its state changes, and withdraws
  // it when it closes. window identifies the window (its address).
  void publish(const void* window, DesktopBrowserCommandContext context);
  void withdraw(const void* window);

  void setKeyWindow(const void* window);

  // The key window's context; null when no key window publishes one.
  const DesktopBrowserCommandContext* keyContext() const;

  // Emitted after the key context changed or was replaced.
  sigc::signal<void()> changed;

private:
  std::map<const void*, DesktopBrowserCommandContext> contexts;
  const void* keyWindow = nullptr;
};
