#pragma once
// Who holds an on-screen control, as plain state fed with pointer sequence ids:
// a mouse is one sequence, a touchscreen gives one per finger. A button owns up
// to 10 presses, each under a source id of its own, and a press that leaves the
// circle is released for good; the stick owns one drive and turns its position
// into axes. Each call returns the reports it causes, in order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controller/ControllerDirection.h"
#include "controller/ControllerProfile.h"

using VirtualControllerSequence = std::uintptr_t;

struct VirtualControllerPressReport {
  std::string sourceID;
  bool isPressed = false;
  bool operator==(const VirtualControllerPressReport&) const = default;
};

// Makes the fresh part of a source id (a UUID's text); tests give their own.
using VirtualControllerIDMaker = std::function<std::string()>;

class VirtualControllerButtonPresses {
public:
  static constexpr std::size_t maximumPresses = 10;

  explicit VirtualControllerButtonPresses(std::string controlID, VirtualControllerIDMaker newID = {});

  const std::string& controlID() const { return controlID_; }
  // A sequence that began on the button (inside its circle, input enabled).
  std::vector<VirtualControllerPressReport> begin(VirtualControllerSequence sequence);
  // The sequence moved; outside the circle its press ends and never comes back.
  std::vector<VirtualControllerPressReport> move(VirtualControllerSequence sequence, bool inside);
  // The sequence ended or was cancelled.
  std::vector<VirtualControllerPressReport> end(VirtualControllerSequence sequence);
  // Every press ends, the accessibility press last.
  std::vector<VirtualControllerPressReport> releaseAll();
  // A short press not made by a pointer; none while anything holds the button.
  std::optional<VirtualControllerPressReport> beginAccessibilityPress();

  bool hasActivePress() const;
  std::size_t ownedCount() const { return owned.size(); }
  bool owns(VirtualControllerSequence sequence) const;

private:
  struct OwnedPress {
    VirtualControllerSequence sequence;
    std::string sourceID;
    bool isPressed = true;
    bool hasExited = false;
  };

  std::string controlID_;
  VirtualControllerIDMaker newID;
  std::vector<OwnedPress> owned;
  std::optional<std::string> accessibilitySourceID;
};

struct VirtualControllerAxesReport {
  std::string sourceID;
  double x = 0;
  double y = 0;
  bool operator==(const VirtualControllerAxesReport&) const = default;
};

struct VirtualControllerStickShape {
  double width = 0;
  double height = 0;
  bool verticalOnly = true;
  ControllerDirectionMode mode = ControllerDirectionMode::joystick;
};

// The axes of a point in the stick's box (y grows downward).
ControllerAxes virtualControllerStickAxes(const VirtualControllerStickShape& shape, double x, double y);

class VirtualControllerStickDrive {
public:
  explicit VirtualControllerStickDrive(VirtualControllerIDMaker newID = {});

  // Only a sequence that begins while nothing drives the stick takes it.
  std::optional<VirtualControllerAxesReport> begin(VirtualControllerSequence sequence,
                                                   const VirtualControllerStickShape& shape, double x, double y);
  std::optional<VirtualControllerAxesReport> move(VirtualControllerSequence sequence,
                                                  const VirtualControllerStickShape& shape, double x, double y);
  // The owning sequence ended: back to the centre.
  std::optional<VirtualControllerAxesReport> end(VirtualControllerSequence sequence);
  // Reports (0, 0) for a held source, even when the axes already were zero.
  std::optional<VirtualControllerAxesReport> resetToCenter();
  // A full push in one direction without a pointer; none when a vertical-only
  // stick is asked for another direction or anything drives it.
  std::optional<VirtualControllerAxesReport> accessibilityPush(ControllerDirection direction, bool verticalOnly);

  ControllerAxes axes() const { return axes_; }
  bool isDriven() const { return sourceID.has_value(); }
  std::optional<VirtualControllerSequence> ownedSequence() const { return owned; }

private:
  std::optional<VirtualControllerAxesReport> update(const VirtualControllerStickShape& shape, double x, double y);

  VirtualControllerIDMaker newID;
  std::optional<VirtualControllerSequence> owned;
  std::optional<std::string> sourceID;
  ControllerAxes axes_{};
};
