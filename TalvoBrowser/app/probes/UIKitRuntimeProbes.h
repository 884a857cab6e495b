#pragma once
// Probes for a device hinge and for screen regions the system reserves. Linux
// desktops offer neither: every probe answers "not available" and callers run
// their fallback (a single page area without a hinge).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtkmm.h>

// Called with (isActive, angle, status) when the hinge changes; never called here.
using HingeUpdateHandler = std::function<void(bool isActive, double angle, long long status)>;

struct HingeInteraction; // no hinge interaction exists on this platform

struct ReservedRegion {
  Gdk::Rectangle frame;
  bool operator==(const ReservedRegion& other) const { return frame == other.frame; }
};

// nullptr: no hinge interaction on this system.
std::shared_ptr<HingeInteraction> UIKitRuntimeProbeMakeHingeInteraction(HingeUpdateHandler handler);
// Does nothing when the object is not a hinge interaction (always here).
void UIKitRuntimeProbeSetHingeInteractionEnabled(const std::shared_ptr<HingeInteraction>& interaction, bool enabled);
// nullopt: the system has no reserved regions to report.
std::optional<std::vector<ReservedRegion>> UIKitRuntimeProbeReservedRegions(Gtk::Widget& view, bool divisionRegions,
                                                                            unsigned int options);
