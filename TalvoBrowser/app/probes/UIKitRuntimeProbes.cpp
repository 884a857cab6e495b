#include "app/probes/UIKitRuntimeProbes.h"

// No Linux desktop reports a hinge or reserved regions, so each probe gives
// its neutral answer without looking further.

std::shared_ptr<HingeInteraction> UIKitRuntimeProbeMakeHingeInteraction(HingeUpdateHandler) { return nullptr; }

void UIKitRuntimeProbeSetHingeInteractionEnabled(const std::shared_ptr<HingeInteraction>&, bool) {}

std::optional<std::vector<ReservedRegion>> UIKitRuntimeProbeReservedRegions(Gtk::Widget&, bool, unsigned int) {
  return std::nullopt;
}
