/*
 * Drives the real pointer in widget tests by running xdotool on the X11 window that holds a
 * widget. moveTo turns a widget point into command words, run joins several word lists into one
 * command, and xdotool starts the process and keeps the main loop turning until it exits. A drag
 * is pressAt, dragTo and release in that order, with the button held between the calls. A false
 * result means that the point could not be mapped or that the command failed.
 */
#pragma once
// Real pointer input through the X server with xdotool, at points of a widget.
#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/MainLoopWait.h"

namespace pointerdriving {

inline bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Glib::Pid pid = 0;
  try {
    // DO_NOT_REAP_CHILD leaves the exit status for the child watch below, which needs it.
    Glib::spawn_async("", argv, Glib::SpawnFlags::SEARCH_PATH | Glib::SpawnFlags::DO_NOT_REAP_CHILD, {}, &pid);
  } catch (const Glib::Error& error) {
    ADD_FAILURE() << "xdotool: " << error.what();
    return false;
  }
  // Shared with the handler, which can still run after this function has returned if the wait
  // gives up.
  auto status = std::make_shared<std::optional<int>>();
  Glib::signal_child_watch().connect(
      [status](Glib::Pid child, int result) {
        Glib::spawn_close_pid(child);
        *status = result;
      },
      pid);
  // Spinning the loop lets the child watch fire and the widgets handle their input meanwhile. The
  // status is read only after it has been set.
  return testsupport::spinUntil([&] { return status->has_value(); }) && g_spawn_check_wait_status(**status, nullptr);
}

// The xdotool words that put the pointer on a point of the widget.
inline std::optional<std::vector<std::string>> moveTo(Gtk::Widget& widget, double x, double y) {
  auto* native = widget.get_native();
  if (!native) return std::nullopt;
  const graphene_point_t point{static_cast<float>(x), static_cast<float>(y)};
  graphene_point_t inNative{};
  if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native->gobj()), &point, &inNative)) return std::nullopt;
  double surfaceX = 0, surfaceY = 0;
  // The widget tree can sit inset in its surface, for example by a shadow, while xdotool counts
  // from the window's corner, so the offset is added.
  gtk_native_get_surface_transform(native->gobj(), &surfaceX, &surfaceY);
  const auto window = std::to_string(gdk_x11_surface_get_xid(native->get_surface()->gobj()));
  // With --sync xdotool waits for the pointer to arrive before it goes on to a click or press in
  // the same command.
  return std::vector<std::string>{"mousemove", "--sync", "--window", window, std::to_string(int(inNative.x + surfaceX)),
                                  std::to_string(int(inNative.y + surfaceY))};
}

inline bool run(std::vector<std::vector<std::string>> steps) {
  std::vector<std::string> words;
  for (auto& step : steps) words.insert(words.end(), step.begin(), step.end());
  return xdotool(words);
}

inline bool clickAt(Gtk::Widget& widget, double x, double y, int button = 1) {
  auto move = moveTo(widget, x, y);
  if (!move) return false;
  return run({*move, {"click", std::to_string(button)}});
}

inline bool clickOn(Gtk::Widget& widget) { return clickAt(widget, widget.get_width() / 2.0, widget.get_height() / 2.0); }

inline bool pressAt(Gtk::Widget& widget, double x, double y) {
  auto move = moveTo(widget, x, y);
  if (!move) return false;
  return run({*move, {"mousedown", "1"}});
}

// Moves with the button held, in a few steps so the motion is seen on the way.
inline bool dragTo(Gtk::Widget& widget, double fromX, double fromY, double toX, double toY) {
  constexpr int steps = 4;
  // Starts at 1 because the pointer is already at the start point: a drag from 0 to 100 visits 25,
  // 50, 75 and 100.
  for (int step = 1; step <= steps; ++step) {
    auto move = moveTo(widget, fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
    // On failure the button stays down, and release is left to the caller.
    if (!move || !run({*move})) return false;
    // Lets the widget handle this motion before the next one. Each point is mapped anew, so it
    // follows a widget that moves during the drag.
    testsupport::runQueuedWork();
  }
  return true;
}

inline bool release() { return xdotool({"mouseup", "1"}); }

} // namespace pointerdriving
