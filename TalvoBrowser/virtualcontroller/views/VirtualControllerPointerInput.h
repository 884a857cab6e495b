#pragma once
// Raw pointer input of one control: every press, move and release with its
// sequence (the mouse is sequence 0, each finger of a touchscreen its own), in
// the widget's coordinates. The press's implicit grab keeps moves and the
// release coming to the widget after the pointer has left it.
#include <gtkmm.h>

#include <functional>

#include "virtualcontroller/views/VirtualControllerPressOwnership.h"

enum class VirtualControllerPointerPhase { began, moved, ended, cancelled };

struct VirtualControllerPointerEvent {
  VirtualControllerPointerPhase phase = VirtualControllerPointerPhase::began;
  VirtualControllerSequence sequence = 0;
  double x = 0;
  double y = 0;
  bool secondary = false; // a right-button press: the context menu, never a press
};

// The handler returns whether it took the event (then nothing beneath sees it).
void attachPointerInput(Gtk::Widget& widget, std::function<bool(const VirtualControllerPointerEvent&)> handler);

// The point of a widget in another widget's coordinates (through turns); nullopt when unrelated.
std::optional<graphene_point_t> pointIn(Gtk::Widget& from, Gtk::Widget& to, double x, double y);
