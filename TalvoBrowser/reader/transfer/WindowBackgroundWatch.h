#pragma once
// Tells once when the window that holds a widget goes to the background:
// minimised or hidden. Focus moving to another window is not that.
#include <gtkmm.h>

#include <functional>

#include "runtime/GLibOwnership.h"

#include "runtime/ScopedConnection.h"

class WindowBackgroundWatch {
public:
  explicit WindowBackgroundWatch(std::function<void()> enteredBackground);
  ~WindowBackgroundWatch();
  WindowBackgroundWatch(const WindowBackgroundWatch&) = delete;
  WindowBackgroundWatch& operator=(const WindowBackgroundWatch&) = delete;

  // Watches the widget's window from now on (call once the widget is mapped).
  void watch(Gtk::Widget& widget);
  void stop();

  static bool isBackground(GdkToplevelState state, bool windowVisible);

private:
  void changed();

  std::function<void()> enteredBackground;
  Gtk::Window* window = nullptr;
  runtime::GObjectRef<GdkToplevel> toplevel;
  gulong toplevelHandler = 0;
  bool inBackground = false;
  runtime::ScopedConnection visibility;
};
